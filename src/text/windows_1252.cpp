#include "text/windows_1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace notavo {

namespace {

constexpr char kReplacement = '?';

// Code points of the bytes 0x80 to 0x9F; from 0xA0 on, byte and code point agree.
constexpr std::array<char16_t, 32> kUpperControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kUpperControlRange[byte - 0x80];
  return byte;
}

char ByteOf(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<char>(code_point);
  }
  for (size_t i = 0; i < kUpperControlRange.size(); ++i) {
    if (kUpperControlRange[i] == code_point) return static_cast<char>(0x80 + i);
  }
  return kReplacement;
}

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

constexpr char32_t kIllFormed = 0xFFFFFFFF;

// Decodes the sequence at `position` and moves past it, or past its maximal
// ill-formed part. The bounds of the second byte exclude overlong forms,
// surrogates and code points above U+10FFFF.
char32_t DecodeUtf8(const unsigned char*& position, const unsigned char* end) {
  unsigned char lead = *position++;
  int continuation_count;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t code_point;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation_count = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation_count = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation_count = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kIllFormed;
  }
  for (int i = 0; i < continuation_count; ++i) {
    if (position == end || *position < low || *position > high) return kIllFormed;
    code_point = (code_point << 6) | (*position++ & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return code_point;
}

}  // namespace

bool IsAscii(std::string_view bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  const char* position = bytes.data();
  const char* end = position + bytes.size();
  for (; end - position >= 8; position += 8) {
    uint64_t word;
    std::memcpy(&word, position, sizeof word);
    if (word & kHighBits) return false;
  }
  for (; position < end; ++position) {
    if (static_cast<unsigned char>(*position) >= 0x80) return false;
  }
  return true;
}

void AppendWindows1252AsUtf8(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size() * 2);
  const auto* position = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = position + text.size();
  while (position < end) {
    const auto* ascii_run = position;
    while (position < end && *position < 0x80) ++position;
    out.append(reinterpret_cast<const char*>(ascii_run), position - ascii_run);
    if (position < end) AppendUtf8(CodePointOf(*position++), out);
  }
}

void AppendUtf8AsWindows1252(std::string_view utf8, std::string& out) {
  out.reserve(out.size() + utf8.size());
  const auto* position = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = position + utf8.size();
  while (position < end) {
    const auto* ascii_run = position;
    while (position < end && *position < 0x80) ++position;
    out.append(reinterpret_cast<const char*>(ascii_run), position - ascii_run);
    if (position == end) break;
    char32_t code_point = DecodeUtf8(position, end);
    out += code_point == kIllFormed ? kReplacement : ByteOf(code_point);
  }
}

void AppendUtf16LeAsWindows1252(std::string_view utf16le, std::string& out) {
  out.reserve(out.size() + utf16le.size() / 2 + 1);
  const auto* position = reinterpret_cast<const unsigned char*>(utf16le.data());
  const auto* end = position + utf16le.size() / 2 * 2;
  while (position < end) {
    char16_t unit = static_cast<char16_t>(position[0] | (position[1] << 8));
    position += 2;
    bool high_surrogate = unit >= 0xD800 && unit <= 0xDBFF;
    if (high_surrogate && position < end && position[1] >= 0xDC && position[1] <= 0xDF) {
      position += 2;  // a pair always lies outside the code page
      out += kReplacement;
    } else {
      bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
      out += surrogate ? kReplacement : ByteOf(unit);
    }
  }
  if (utf16le.size() % 2 != 0) out += kReplacement;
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

std::string Utf16LeToWindows1252(std::string_view utf16le) {
  std::string out;
  AppendUtf16LeAsWindows1252(utf16le, out);
  return out;
}

}  // namespace notavo
