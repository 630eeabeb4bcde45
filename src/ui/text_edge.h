#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace notavo {

// The engine holds Windows-1252 text; the window holds QString. A character
// the code page cannot hold becomes '?'.
QString ToQString(std::string_view windows_1252);
std::string FromQString(const QString& text);

}  // namespace notavo
