/*
 * Builds a display copy of the text byte by byte, escaping control bytes and keeping every other
 * byte, multi-byte UTF-8 included.
 */
#include "text/escaped_text.h"

namespace notavo {

std::string EscapeControlCharacters(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      shown += "\\x";
      // The high nibble comes first, then the low one: byte 0x1B gives \x1B.
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
    }
  }
  return shown;
}

}  // namespace notavo
