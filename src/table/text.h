#pragma once

#include <string>
#include <string_view>

namespace notavo {

// Text inside the engine is 8-bit Windows-1252. These helpers fold only the
// letters A-Z and a-z, as names and option letters are compared.
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool SameText(std::string_view a, std::string_view b);
std::string UpperCaseAscii(std::string_view text);
// Without leading and trailing blanks and control characters (codes up to 32).
std::string_view TrimBlanks(std::string_view text);

}  // namespace notavo
