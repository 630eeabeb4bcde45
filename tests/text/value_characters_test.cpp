#include "text/value_characters.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace notavo {
namespace {

// A load learns a text's characters in the pass that checks its UTF-8: it
// must tell valid from ill-formed as IsValidUtf8 does (a U+FFFD written out
// is valid, one standing for a stray byte is not) and, when valid, what
// CharactersOf tells.
TEST(ValueCharactersTest, ReadingTellsValidityAndCharactersAsTheyAreToldApart) {
  const std::vector<std::string> pieces = {
      "a", " ", "г", "Ж", "ł", "ß", "\u212a", "\u0301", "\u20dd", "中", "😀", "\xEF\xBF\xBD",
      "\x80", "\xC3", "\xE2\x84", "\xED\xA0\x80", "\xF5", "\xC0\xAF", std::string(1, '\0')};
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (size_t i = random() % 7; i > 0; --i) text += pieces[random() % pieces.size()];
    const std::optional<ValueCharacters> read = CharactersOfValidUtf8(text);
    ASSERT_EQ(read.has_value(), IsValidUtf8(text)) << text;
    if (read) {
      EXPECT_EQ(*read, CharactersOf(text)) << text;
    }
  }
}

}  // namespace
}  // namespace notavo
