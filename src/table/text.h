#pragma once

#include <string>
#include <string_view>

namespace notavo {

// Text inside the engine is 8-bit Windows-1252. These helpers fold only the
// letters A-Z and a-z, as names, option letters, UPPER and LIKE compare.

// a-z to A-Z; every other byte unchanged. This is the folding of UPPER and of
// the LIKE matcher, which leave accented letters alone.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// A-Z to a-z; every other byte unchanged.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool SameText(std::string_view a, std::string_view b);
// Without leading and trailing blanks and control characters (codes up to 32).
std::string_view TrimBlanks(std::string_view text);

}  // namespace notavo
