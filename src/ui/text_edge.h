#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace notavo {

// The engine holds UTF-8 text; the window holds QString. Both hold every
// character, so nothing is lost either way; an ill-formed part of the UTF-8
// shows as U+FFFD, and a lone surrogate in a QString goes in as U+FFFD.
QString ToQString(std::string_view utf8);
std::string FromQString(const QString& text);

// Paths are neither: they hold the file system's own bytes (UTF-8).
QString PathToQString(std::string_view path);
std::string PathFromQString(const QString& path);

}  // namespace notavo
