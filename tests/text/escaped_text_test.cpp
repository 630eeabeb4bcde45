/*
 * Tests EscapeControlCharacters: tab, newline and CR become \t, \n and \r. Other bytes below 0x20,
 * and 0x7F, become \x with two uppercase hex digits. Bytes from 0x80 up, even a lone one, and
 * backslash stay as they are.
 */
#include "text/escaped_text.h"

#include <gtest/gtest.h>

namespace notavo {
namespace {

TEST(EscapedTextTest, ControlCharactersAreWrittenOutAndAllElseKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {"tab\there", "tab\\there"},
      {"two\nlines\r", "two\\nlines\\r"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[2Jcleared", "\\x1B[2Jcleared"},
      {"del\x7f", "del\\x7F"},
      {"\x1f unit separator", "\\x1F unit separator"},
      {"Caf\xC3\xA9 \xF0\x9F\x98\x80 \xE9", "Caf\xC3\xA9 \xF0\x9F\x98\x80 \xE9"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(EscapeControlCharacters(text), shown) << shown;
}

}  // namespace
}  // namespace notavo
