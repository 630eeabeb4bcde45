/*
 * Implements the case comparisons and blank trimming declared alongside: ASCII-only folding for
 * names, ICU's simple upper case for locale comparisons, and trimming that returns views into the
 * caller's text.
 */
#include "text/character_rules.h"

#include <unicode/uchar.h>

#include <cstring>

#include "text/utf8.h"

namespace notavo {

char32_t UpperLocale(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(UpperAscii(static_cast<char>(c)));
  // The micro sign is returned as itself rather than passed to ICU.
  if (c == U'\u00B5') return c;
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

bool SameTextLocale(std::string_view a, std::string_view b) {
  size_t in_a = 0;
  size_t in_b = 0;
  while (in_a < a.size() && in_b < b.size()) {
    // Each side advances by its own character's byte length, so texts of different byte lengths
    // can still match.
    if (UpperLocale(NextCharacter(a, in_a)) != UpperLocale(NextCharacter(b, in_b))) return false;
  }
  // Both texts must be used up: "ab" against "abc" fails here.
  return in_a == a.size() && in_b == b.size();
}

bool SameText(std::string_view a, std::string_view b) {
  // Equal length plus an ASCII-folded prefix match is equality.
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
