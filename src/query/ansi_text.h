#pragma once

#include <string>
#include <string_view>

#include "table/text.h"

namespace notavo {

// Character rules for the engine's 8-bit Windows-1252 text.

// The locale's upper case for Windows-1252: a-z and the accented small
// letters (à-þ except ÷, š, œ, ž, ÿ) become capitals; ß and µ have none.
char UpperLocale(char c);

// Whether two names are equal without regard to the locale's letter case.
bool SameTextLocale(std::string_view a, std::string_view b);

// Whether two texts are equal, or the text begins with the prefix, taking only
// a-z and A-Z as the same letters; for keywords and format letters.
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);

// Bytes of code up to the blank (blanks and control characters).
constexpr bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// The text without blanks and control characters at the start, at the end
// (TrimBlanks in table/text.h takes both ends).
std::string_view TrimBlanksLeft(std::string_view text);
std::string_view TrimBlanksRight(std::string_view text);

// The text up to its first NUL byte.
std::string_view UpToNul(std::string_view text);

}  // namespace notavo
