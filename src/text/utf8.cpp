/*
 * Validates, counts, slices and converts UTF-8 and UTF-16 text. Each scan first jumps over ASCII
 * with SkipAscii, which tests 64 bytes at once (SSE2 when compiled in, else eight 64-bit words),
 * then 8, then one. Only the byte where it stops goes to SequenceLength, which decodes one
 * sequence or reports how long its ill-formed part is. Ill-formed input becomes one replacement
 * character for each maximal ill-formed part, never an error.
 */
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

// SSE2 is part of every x86-64 processor.
#if defined(__SSE2__)
#include <emmintrin.h>
#define NOTAVO_SSE2 1
#endif

namespace notavo {

namespace {

// One high bit per byte: a word ANDed with this is nonzero exactly when some byte is 0x80 or
// above.
constexpr uint64_t kHighBits = 0x8080808080808080;

unsigned char ByteAt(std::string_view text, size_t position) {
  return static_cast<unsigned char>(text[position]);
}

// The length of the well-formed sequence at `position`, or 0 when the bytes
// there are ill-formed; `ill_formed_length` then receives the length of the
// maximal ill-formed part (at least 1). The bounds of the second byte exclude
// overlong forms, surrogates and code points above U+10FFFF.
size_t SequenceLength(std::string_view text, size_t position, char32_t& code_point,
                      size_t& ill_formed_length) {
  const unsigned char lead = ByteAt(text, position);
  size_t continuation_count;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // ASCII needs no continuation checks.
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall to the ill-formed branch
  // along with 0x80-0xBF and 0xF5-0xFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation_count = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation_count = 2;
    code_point = lead & 0x0F;
    // E0 needs A0-BF as its second byte to rule out overlong forms; ED takes only 80-9F, so the
    // surrogates D800-DFFF never decode.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation_count = 3;
    code_point = lead & 0x07;
    // F0 needs 90-BF to rule out overlong forms; F4 stops at 8F, so nothing decodes above
    // U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ill_formed_length = 1;
    return 0;
  }
  for (size_t i = 1; i <= continuation_count; ++i) {
    // A missing or out-of-range byte ends the ill-formed part just before it: for E2 82 41 the
    // length is 2, so 41 is read again as ASCII.
    if (position + i >= text.size() || ByteAt(text, position + i) < low ||
        ByteAt(text, position + i) > high) {
      ill_formed_length = i;
      return 0;
    }
    code_point = (code_point << 6) | (ByteAt(text, position + i) & 0x3F);
    // Only the second byte has the narrowed range; later bytes take the full 80-BF.
    low = 0x80;
    high = 0xBF;
  }
  return continuation_count + 1;
}

uint64_t WordAt(const char* bytes) {
  uint64_t word;
  // memcpy reads the eight bytes whatever their alignment without breaking aliasing rules.
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether any of the 64 bytes from `bytes` is 0x80 or above, in one test for
// the lot.
bool HighBitIn64(const char* bytes) {
#ifdef NOTAVO_SSE2
  const auto at = [bytes](size_t offset) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
  };
  // ORing four 16-byte loads keeps any set top bit, and movemask gathers the 16 top bits into an
  // int.
  const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(16)), _mm_or_si128(at(32), at(48)));
  return _mm_movemask_epi8(any) != 0;
#else
  uint64_t any = 0;
  for (size_t offset = 0; offset < 64; offset += 8) any |= WordAt(bytes + offset);
  return (any & kHighBits) != 0;
#endif
}

}  // namespace

// Texts are mostly ASCII and every load and every search reads all of them,
// so the bytes are looked at 64 at a time.
size_t SkipAscii(std::string_view text, size_t position) {
  // Position never exceeds the size, so the subtraction cannot wrap; each loop stops at the block
  // holding the first high byte, leaving it for the narrower loop to find.
  for (; text.size() - position >= 64; position += 64) {
    if (HighBitIn64(text.data() + position)) break;
  }
  for (; text.size() - position >= 8; position += 8) {
    if (WordAt(text.data() + position) & kHighBits) break;
  }
  while (position < text.size() && ByteAt(text, position) < 0x80) ++position;
  return position;
}

// An empty text counts as ASCII.
bool IsAscii(std::string_view bytes) {
  return SkipAscii(bytes, 0) == bytes.size();
}

bool IsValidUtf8(std::string_view text) {
  size_t position = SkipAscii(text, 0);
  while (position < text.size()) {
    char32_t code_point;
    size_t ill_formed_length;
    const size_t length = SequenceLength(text, position, code_point, ill_formed_length);
    if (length == 0) return false;
    // After each multi-byte sequence, the ASCII that follows is skipped in bulk again.
    position = SkipAscii(text, position + length);
  }
  return true;
}

char32_t NextLongerCharacter(std::string_view text, size_t& position) {
  char32_t code_point;
  size_t ill_formed_length;
  const size_t length = SequenceLength(text, position, code_point, ill_formed_length);
  if (length == 0) {
    // The whole maximal ill-formed part is skipped, so one replacement stands for it.
    position += ill_formed_length;
    return kReplacementCharacter;
  }
  position += length;
  return code_point;
}

size_t CountCharacters(std::string_view text) {
  size_t count = 0;
  size_t position = 0;
  while (position < text.size()) {
    const size_t ascii_end = SkipAscii(text, position);
    count += ascii_end - position;
    position = ascii_end;
    if (position == text.size()) break;
    // One character beyond ASCII counts once, however many bytes it takes.
    NextCharacter(text, position);
    ++count;
  }
  return count;
}

size_t OffsetOfCharacter(std::string_view text, size_t index) {
  size_t position = 0;
  // An index past the last character gives the text's byte size.
  for (size_t counted = 0; counted < index && position < text.size(); ++counted) {
    NextCharacter(text, position);
  }
  return position;
}

std::string_view FirstCharacters(std::string_view text, size_t count) {
  // Each character takes at least one byte, so a text of no more bytes than `count` holds at most
  // `count` characters.
  if (text.size() <= count) return text;  // even all one-byte characters fit
  return text.substr(0, OffsetOfCharacter(text, count));
}

// The length is chosen from the value alone: U+00E9 gives C3 A9.
void AppendCodePoint(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

void AppendValidUtf8(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  size_t position = 0;
  while (position < text.size()) {
    const size_t valid_start = position;
    char32_t code_point;
    size_t ill_formed_length = 0;
    // The inner loop extends the well-formed run as far as it goes, so that the run is appended in
    // one piece.
    while (position < text.size()) {
      position = SkipAscii(text, position);
      if (position == text.size()) break;
      const size_t length = SequenceLength(text, position, code_point, ill_formed_length);
      if (length == 0) break;
      position += length;
    }
    out.append(text.substr(valid_start, position - valid_start));
    // Stopping short of the end means an ill-formed part: one replacement, then the scan resumes
    // after it.
    if (position < text.size()) {
      AppendCodePoint(kReplacementCharacter, out);
      position += ill_formed_length;
    }
  }
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  AppendValidUtf8(text, out);
  return out;
}

namespace {

// Appends `count` UTF-16 units, read by unit_at(index), as UTF-8.
template <typename UnitAt>
void AppendUtf16UnitsAsUtf8(size_t count, const UnitAt& unit_at, std::string& out) {
  size_t index = 0;
  while (index < count) {
    const char32_t unit = unit_at(index++);
    const bool high_surrogate = unit >= 0xD800 && unit <= 0xDBFF;
    // A high surrogate pairs only with a following low one: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = U+1F600.
    if (high_surrogate && index < count && unit_at(index) >= 0xDC00 && unit_at(index) <= 0xDFFF) {
      AppendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (unit_at(index) - 0xDC00), out);
      ++index;
    } else {
      const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
      // A lone surrogate of either kind becomes the replacement character, and the next unit is
      // read on its own.
      AppendCodePoint(surrogate ? kReplacementCharacter : unit, out);
    }
  }
}

}  // namespace

void AppendUtf16LeAsUtf8(std::string_view utf16le, std::string& out) {
  out.reserve(out.size() + utf16le.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf16le.data());
  AppendUtf16UnitsAsUtf8(
      utf16le.size() / 2,
      [bytes](size_t index) {
        // The low byte comes first.
        return static_cast<char32_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
      },
      out);
  // A trailing odd byte becomes one replacement character.
  if (utf16le.size() % 2 != 0) AppendCodePoint(kReplacementCharacter, out);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  AppendUtf16UnitsAsUtf8(
      utf16.size(), [utf16](size_t index) { return static_cast<char32_t>(utf16[index]); }, out);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8, size_t max_units) {
  std::u16string utf16;
  size_t position = 0;
  while (position < utf8.size()) {
    const char32_t c = NextCharacter(utf8, position);
    if (c < 0x10000) {
      if (utf16.size() + 1 > max_units) break;
      utf16.push_back(static_cast<char16_t>(c));
    } else {
      // A pair that would not fit ends the result instead of being split: with one unit left,
      // U+1F600 is dropped along with everything after it.
      if (utf16.size() + 2 > max_units) break;
      utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return utf16;
}

}  // namespace notavo
