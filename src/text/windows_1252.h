#pragma once

#include <string>
#include <string_view>

namespace notavo {

// Windows-1252 is the 8-bit text of files written by older versions and of
// the UTF-8 of wide strings as the data file has always carried it; these
// conversions bring it into the engine's UTF-8 and back. They are exact for
// all 256 bytes: the five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the control characters U+0081 and so on, so
// any byte string survives a round trip. A character the code page cannot
// hold, and each ill-formed part of the UTF-8 (utf8.h), becomes '?'.

std::string Windows1252ToUtf8(std::string_view text);
std::string Utf8ToWindows1252(std::string_view utf8);

// The same conversions appending to `out`, for callers that reuse a buffer.
void AppendWindows1252AsUtf8(std::string_view text, std::string& out);
void AppendUtf8AsWindows1252(std::string_view utf8, std::string& out);

}  // namespace notavo
