#pragma once

#include <string>
#include <string_view>

namespace notavo {

// Windows-1252 is the 8-bit character set of all text inside the engine; these
// conversions are its edge to Unicode. They are exact for all 256 bytes: the
// five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the control characters U+0081 and so on, so any byte string
// survives a round trip. A character the code page cannot hold becomes '?'.
// Malformed UTF-8 never stops a conversion: each maximal ill-formed part of it
// (a stray byte, a cut or overlong sequence, an encoded surrogate) becomes one
// '?', and the text after it converts normally. A lone surrogate in UTF-16
// becomes '?' as well.

std::string Windows1252ToUtf8(std::string_view text);
std::string Utf8ToWindows1252(std::string_view utf8);

// UTF-16 given as little-endian byte pairs; an odd last byte becomes '?'.
std::string Utf16LeToWindows1252(std::string_view utf16le);

// The same conversions appending to `out`, for callers that reuse a buffer.
void AppendWindows1252AsUtf8(std::string_view text, std::string& out);
void AppendUtf8AsWindows1252(std::string_view utf8, std::string& out);
void AppendUtf16LeAsWindows1252(std::string_view utf16le, std::string& out);

// True when every byte is below 0x80, the bytes on which all three encodings agree.
bool IsAscii(std::string_view bytes);

}  // namespace notavo
