#pragma once

#include <string>
#include <string_view>

namespace notavo {

// Character rules for the engine's UTF-8 text: letter case as names,
// keywords, option letters, UPPER and LIKE compare it, and blanks.

// a-z to A-Z; every other value unchanged, whatever the code unit (a byte of
// UTF-8, a UTF-16 unit, a character). This is the folding of UPPER, of the
// LIKE matcher and of the ordinal comparisons, which leave accented letters
// alone; it never touches a byte of a UTF-8 sequence of more than one byte.
// '@' and '`', '[' and '{' differ only in the case bit too, so the test is
// the range, never the bit.
template <typename Code>
constexpr Code UpperAsciiCode(Code c) {
  return c >= Code{'a'} && c <= Code{'z'} ? static_cast<Code>(c - ('a' - 'A')) : c;
}
// A-Z to a-z; every other value unchanged.
template <typename Code>
constexpr Code LowerAsciiCode(Code c) {
  return c >= Code{'A'} && c <= Code{'Z'} ? static_cast<Code>(c + ('a' - 'A')) : c;
}
constexpr char UpperAscii(char c) {
  return UpperAsciiCode(c);
}
constexpr char LowerAscii(char c) {
  return LowerAsciiCode(c);
}
// Whether the character is one of a-z and A-Z.
template <typename Code>
constexpr bool IsAsciiLetter(Code c) {
  return (c >= Code{'A'} && c <= Code{'Z'}) || (c >= Code{'a'} && c <= Code{'z'});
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
