#include "text/search_form.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/utf8.h"

namespace notavo {
namespace {

std::vector<char32_t> CharactersKeptToThemselves() {
  std::vector<char32_t> kept;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (SearchFormsKeptToThemselves::Table().Of(c) != 0) kept.push_back(c);
  }
  return kept;
}

// A text of such characters, in any order, has for its search form theirs
// one by one: what the quick way of a search relies on.
TEST(SearchFormTest, CharactersKeptToThemselvesGiveTheSearchFormOneByOne) {
  const std::vector<char32_t> kept = CharactersKeptToThemselves();
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    std::string expected;
    const size_t length = 1 + random() % 6;
    for (size_t k = 0; k < length; ++k) {
      const char32_t c = kept[random() % kept.size()];
      AppendCodePoint(c, text);
      AppendCodePoint(SearchFormsKeptToThemselves::Table().Of(c), expected);
    }
    ASSERT_EQ(ToSearchForm(text), expected) << text;
  }
}

struct KeptCase {
  char32_t character;
  char32_t form;  // 0: not kept to itself
};

TEST(SearchFormTest, WhichCharactersKeepToThemselves) {
  const KeptCase cases[] = {
      {U'A', U'a'},       {U'\u0413', U'\u0433'},  // Г
      {U'\u03A3', U'\u03C3'},                         // Σ
      {U'\u4E2D', U'\u4E2D'},                         // 中
      {U'\u0142', U'\u0142'},                         // ł, which has no decomposition
      {U'\u0104', U'\u0105'},                         // Ą, which decomposes
      {U'\u0419', U'\u0439'},                         // Й
      {U'\u212A', U'k'},                              // the Kelvin sign
      {U'\u0301', 0},                                 // a combining accent joins the one before
      {U'\u00DF', 0},                                 // ß folds to two characters
      {U'\u1161', 0},                                 // a Hangul vowel joins the consonant before
      {U'\U0001F600', 0},                             // beyond the first 64K
  };
  for (const KeptCase& each : cases) {
    EXPECT_EQ(SearchFormsKeptToThemselves::Table().Of(each.character), each.form)
        << std::hex << static_cast<uint32_t>(each.character);
  }
}

}  // namespace
}  // namespace notavo
