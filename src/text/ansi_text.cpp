/*
 * Handles case for 8-bit text at two strengths. UpperLocale also folds an accented lower-case
 * range and a few single letters, while SameText and StartsWithText fold only a-z through
 * UpperAscii. The trim helpers cut bytes for which IsBlankOrControl holds, and UpToNul cuts at the
 * first zero byte.
 */
#include "text/ansi_text.h"

#include <cstring>

namespace notavo {

char UpperLocale(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code >= 'a' && code <= 'z') return static_cast<char>(code - 32);
  // Bytes 0xE0 to 0xFE, except 0xF7, move down by 32; for example, 0xE9 becomes 0xC9.
  if (code >= 0xE0 && code <= 0xFE && code != 0xF7) return static_cast<char>(code - 32);
  switch (code) {
    case 0x9A:  // š
    case 0x9C:  // œ
    case 0x9E:  // ž
      return static_cast<char>(code - 16);
    case 0xFF:  // ÿ
      return static_cast<char>(0x9F);
    default:
      return c;
  }
}

bool SameTextLocale(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperLocale(a[i]) != UpperLocale(b[i])) return false;
  }
  return true;
}

bool SameText(std::string_view a, std::string_view b) {
  // An equal length plus a matching prefix means the whole text matches.
  return a.size() == b.size() && StartsWithText(a, b);
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  return TrimBlanksRight(TrimBlanksLeft(text));
}

std::string_view TrimBlanksLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlankOrControl(text[start])) ++start;
  return text.substr(start);
}

std::string_view TrimBlanksRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlankOrControl(text[end - 1])) --end;
  return text.substr(0, end);
}

std::string_view UpToNul(std::string_view text) {
  // memchr is not called on an empty view, whose data pointer may be null.
  if (text.empty()) return text;
  const void* nul = std::memchr(text.data(), 0, text.size());
  if (nul == nullptr) return text;
  return text.substr(0, static_cast<const char*>(nul) - text.data());
}

}  // namespace notavo
