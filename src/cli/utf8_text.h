#pragma once

#include <string>
#include <string_view>

namespace notavo::cli {

// The tool's edge between UTF-8, which the command line, files and output
// carry, and Windows-1252, the text of the engine.

// The Windows-1252 form of a UTF-8 text. A text that is no valid UTF-8, or
// holds a character Windows-1252 cannot hold, raises CommandError naming
// `what` ("The card name"), instead of losing the character.
std::string FromUtf8(std::string_view utf8, std::string_view what);

// A message of the engine for output. Messages carry paths as the system
// gave them, which are UTF-8, so a message that is valid UTF-8 is kept as
// it is and any other is taken as Windows-1252.
std::string MessageToUtf8(std::string_view message);

bool IsValidUtf8(std::string_view text);

// The text without the UTF-8 byte order mark that some editors put at the
// start of a file.
std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace notavo::cli
