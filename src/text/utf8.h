#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notavo {

// UTF-8 is the text of the whole engine: names, bodies, filters, messages.
// These functions are its only reading of characters; everything else treats
// text as bytes, which is safe because a UTF-8 text never holds a character
// inside another (a search for the bytes of a character finds only it).
//
// "Character" means a Unicode code point. Ill-formed input is never refused
// here: each maximal ill-formed part of it (a stray byte, a cut or overlong
// sequence, an encoded surrogate, a code point above U+10FFFF) counts as one
// character, U+FFFD, as ICU and browsers decode it.

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr size_t kMaxUtf8CharacterBytes = 4;

bool IsValidUtf8(std::string_view text);

// The character at `position`, which moves past it (or past the ill-formed
// part that stands for U+FFFD). Precondition: position < text.size().
// ASCII and two-byte characters, which most text is made of, are read here
// in line; searches read every character of every card this way.
char32_t NextLongerCharacter(std::string_view text, size_t& position);
inline char32_t NextCharacter(std::string_view text, size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF && position + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[position + 1]);
    if ((next & 0xC0) == 0x80) {
      position += 2;
      return static_cast<char32_t>(lead & 0x1F) << 6 | (next & 0x3F);
    }
  }
  return NextLongerCharacter(text, position);
}

// The number of characters in the text.
size_t CountCharacters(std::string_view text);

// The first `count` characters of the text (all of it when it holds fewer);
// never ends inside a character.
std::string_view FirstCharacters(std::string_view text, size_t count);

// The byte offset at which the character numbered `index` (from 0) begins,
// or text.size() when the text holds no more than `index` characters.
size_t OffsetOfCharacter(std::string_view text, size_t index);

void AppendCodePoint(char32_t code_point, std::string& out);

// The text as valid UTF-8: each ill-formed part becomes U+FFFD.
void AppendValidUtf8(std::string_view text, std::string& out);
std::string ValidUtf8(std::string_view text);

// UTF-16 given as little-endian byte pairs. An unpaired surrogate, and an odd
// last byte, become U+FFFD.
void AppendUtf16LeAsUtf8(std::string_view utf16le, std::string& out);
// UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The text as UTF-16, each ill-formed part as U+FFFD, in at most `max_units`
// units: a character that does not fit whole is left out, and all after it,
// so the result never ends in half a surrogate pair.
std::u16string Utf8ToUtf16(std::string_view utf8, size_t max_units = SIZE_MAX);

// True when every byte is below 0x80: such a text is the same in UTF-8,
// Windows-1252 and Latin-1.
bool IsAscii(std::string_view bytes);
// The position of the first byte of 0x80 or above from `position` on; the
// text's size when there is none.
size_t SkipAscii(std::string_view text, size_t position);

}  // namespace notavo
