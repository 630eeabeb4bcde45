#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace notavo {

// The engine holds Windows-1252 text; the window holds QString. A character
// the code page cannot hold becomes '?'.
QString ToQString(std::string_view windows_1252);
std::string FromQString(const QString& text);

// Paths are neither: they hold the file system's own bytes (UTF-8).
QString PathToQString(std::string_view path);
std::string PathFromQString(const QString& path);

}  // namespace notavo
