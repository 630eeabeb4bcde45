#pragma once

#include <string>
#include <string_view>

namespace notavo {

// Character rules for the engine's UTF-8 text: letter case as names,
// keywords, option letters, UPPER and LIKE compare it, and blanks.

// a-z to A-Z; every other byte unchanged. This is the folding of UPPER and of
// the LIKE matcher, which leave accented letters alone; it never touches a
// byte of a UTF-8 sequence of more than one byte.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
// A-Z to a-z; every other byte unchanged.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
// Whether two texts are equal, or the text begins with the prefix, taking only
// a-z and A-Z as the same letters: field and index names, keywords, format
// letters.
bool SameText(std::string_view a, std::string_view b);
bool StartsWithText(std::string_view text, std::string_view prefix);

// The locale's upper case of a character: Unicode's simple upper case (one
// character for one), so a-z, à-þ except ÷, š, œ, ž, ÿ, and the small letters
// of every other script become capitals; ß has none, and µ keeps none, as it
// has never had one here.
char32_t UpperLocale(char32_t c);
// Whether two texts are equal without regard to the locale's letter case,
// character by character.
bool SameTextLocale(std::string_view a, std::string_view b);

// Bytes of code up to the blank (blanks and control characters).
constexpr bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}
// The text without blanks and control characters at both ends, at the start,
// at the end.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimBlanksLeft(std::string_view text);
std::string_view TrimBlanksRight(std::string_view text);
// The text up to its first NUL byte.
std::string_view UpToNul(std::string_view text);

}  // namespace notavo
