/*
 * Converts text between Windows-1252 bytes and UTF-8, in both directions. Reading maps each byte
 * to one code point: bytes 0x80 to 0x9F go through a 32-entry table and every other byte keeps its
 * own value. Writing decodes the UTF-8 one character at a time with NextCharacter and turns each
 * character into exactly one byte. A character with no byte in the code page, and each ill-formed
 * part (which decodes to U+FFFD), becomes '?'.
 */
#include "text/windows_1252.h"

#include <array>

#include "text/utf8.h"

namespace notavo {

namespace {

constexpr char kReplacement = '?';

// Code points of the bytes 0x80 to 0x9F; from 0xA0 on, byte and code point agree.
constexpr std::array<char16_t, 32> kUpperControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only the 32 bytes from 0x80 to 0x9F are looked up, at index byte - 0x80, so 0x85 reads entry 5;
// 0xA9 comes back as 0xA9.
char32_t CodePointOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kUpperControlRange[byte - 0x80];
  return byte;
}

// Code points from 0x80 to 0x9F fail the first test and reach the table, so each yields its own
// byte only if the table holds it.
char ByteOf(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<char>(code_point);
  }
  // A linear search of the 32 entries; a match at index i is the byte 0x80 + i.
  for (size_t i = 0; i < kUpperControlRange.size(); ++i) {
    if (kUpperControlRange[i] == code_point) return static_cast<char>(0x80 + i);
  }
  return kReplacement;
}

}  // namespace

void AppendWindows1252AsUtf8(std::string_view text, std::string& out) {
  // Allows two bytes per input byte; a table code point of 0x800 or more needs three in UTF-8, so
  // the string may still grow.
  out.reserve(out.size() + text.size() * 2);
  const auto* position = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = position + text.size();
  while (position < end) {
    const auto* ascii_run = position;
    while (position < end && *position < 0x80) ++position;
    out.append(reinterpret_cast<const char*>(ascii_run), position - ascii_run);
    // Only reached on a byte of 0x80 or above; the post-increment moves past it before the next
    // ASCII run.
    if (position < end) AppendCodePoint(CodePointOf(*position++), out);
  }
}

void AppendUtf8AsWindows1252(std::string_view utf8, std::string& out) {
  // Each character decoded, of at least one byte, writes exactly one byte, so the output is never
  // longer than the input.
  out.reserve(out.size() + utf8.size());
  size_t position = 0;
  while (position < utf8.size()) {
    const char32_t code_point = NextCharacter(utf8, position);
    out += code_point == kReplacementCharacter ? kReplacement : ByteOf(code_point);
  }
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  AppendWindows1252AsUtf8(text, out);
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  AppendUtf8AsWindows1252(utf8, out);
  return out;
}

}  // namespace notavo
