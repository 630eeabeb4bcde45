#pragma once

#include <string>
#include <string_view>

namespace notavo::cli {

// The tool's edge: the command line, files and output carry UTF-8, as the
// engine holds it.

// The text as it is, when it is valid UTF-8; any other text raises
// CommandError naming `what` ("The card name"), so that no byte of it is
// stored or lost unseen.
std::string CheckedUtf8(std::string_view text, std::string_view what);

// A message of the engine for output. Messages carry paths as the system
// gave them, which may hold any bytes; each ill-formed part shows as U+FFFD.
std::string MessageToUtf8(std::string_view message);

// The text without the UTF-8 byte order mark that some editors put at the
// start of a file.
std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace notavo::cli
