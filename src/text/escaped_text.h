#pragma once

#include <string>
#include <string_view>

namespace notavo {

// Text from a file (a card name, a column name, a file name) as a terminal or
// a message may show it: each control character (bytes 0x00-0x1F and 0x7F)
// is written out, tab, line feed and carriage return as \t, \n and \r, any
// other as \xHH with capital hex digits, so that such text can neither break
// a line apart nor send the terminal a command. Every other byte is kept.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace notavo
