// The search text as the search box and notavo-cli read it: looked for as
// typed, in any letter case and spelling, with * ? and complete sets as
// wildcards; and what it marks as found.
#include <gtest/gtest.h>

#include <random>

#include "../search_cases.h"
#include "query/query_errors.h"
#include "query/search_pattern.h"

namespace notavo::testing {
namespace {

std::vector<std::string> HitTexts(const SearchPattern& search, std::string_view value) {
  std::vector<std::string> pieces;
  for (const SearchPattern::Hit& hit : search.HitsIn(value))
    pieces.emplace_back(value.substr(hit.start, hit.end - hit.start));
  return pieces;
}

class SearchTexts : public ::testing::TestWithParam<SearchCase> {};

// What is marked is what made the card match: a card is found exactly when a
// piece of it is marked (a text of stars alone finds all and marks nothing).
TEST_P(SearchTexts, FindAndMarkAlike) {
  const SearchCase& c = GetParam();
  const SearchPattern search(c.typed);
  EXPECT_EQ(search.FoundIn(c.card_text), c.first_hit.has_value());
  const std::vector<std::string> hits = HitTexts(search, c.card_text);
  if (c.first_hit && !c.first_hit->empty()) {
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), *c.first_hit);
  } else {
    EXPECT_TRUE(hits.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Search, SearchTexts, ::testing::ValuesIn(SearchCases()));

TEST(SearchText, MarksEveryHitWhereItStandsInTheText) {
  // Decomposed, precomposed and upper case: the marks cover the text's own bytes.
  const std::string body = "Caf\u00e9, CAFE\u0301 and cafe\u0301s; cafe";
  EXPECT_EQ(HitTexts(SearchPattern("café"), body),
            (std::vector<std::string>{"Caf\u00e9", "CAFE\u0301", "cafe\u0301"}));
  EXPECT_EQ(HitTexts(SearchPattern("a*a"), "banana"), (std::vector<std::string>{"ana"}));
  EXPECT_EQ(HitTexts(SearchPattern("an"), "banana"), (std::vector<std::string>{"an", "an"}));
  EXPECT_EQ(HitTexts(SearchPattern("ss"), "Straße"), (std::vector<std::string>{"ß"}));
}

TEST(SearchText, RefusesMoreThan28StarsBetweenCharacters) {
  auto letters_with_stars = [](int stars) {
    std::string typed = "*a";
    for (int i = 0; i < stars; ++i) typed += "**a";
    return typed + "*";
  };
  EXPECT_TRUE(SearchPattern(letters_with_stars(28)).FoundIn(std::string(29, 'A')));
  EXPECT_FALSE(SearchPattern(letters_with_stars(28)).FoundIn(std::string(28, 'A')));
  try {
    SearchPattern refused(letters_with_stars(29));
    FAIL() << "29 stars were taken";
  } catch (const ESearchTextTooComplex& error) {
    EXPECT_STREQ(error.what(), "A search text can hold at most 28 stars (*) between its other characters.");
  }
}

TEST(SearchText, ValuesEndAtTheirFirstNul) {
  for (const std::string& value : {std::string("a be\0c", 6), std::string("a b\u00e9\0c", 7)}) {
    EXPECT_TRUE(SearchPattern("b").FoundIn(value));
    EXPECT_FALSE(SearchPattern("c").FoundIn(value));
    EXPECT_EQ(SearchPattern("c").HitsIn(value).size(), 0u);
  }
}

// A search narrows the one before when every card it finds, that one found.
TEST(SearchText, NarrowsOnlyAPlainTextThatHoldsTheOneBefore) {
  const struct {
    const char* before;
    const char* after;
    bool narrows;
  } cases[] = {{"an", "ann", true},    {"AN", "hann", true},    {"ann", "an", false},
               {"caf", "CAFÉ", true},  {"é", "cafe\u0301", true}, {"e", "é", false},
               {"b", "[ab]", false},   {"b", "b*c", false},     {"b*", "bc", false},
               {"[", "a[", true},      {"ß", "STRASSE", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(SearchPattern(c.after).Narrows(SearchPattern(c.before)), c.narrows)
        << c.before << " -> " << c.after;
  }
}

// Searches typed from one set of characters in values of another, each at
// most the length given (a search at least one character), the quicker ways
// held to finding what the full rule marks.
struct RandomSearches {
  std::vector<std::string> typed_characters;
  size_t longest_typed = 0;
  std::vector<std::string> value_characters;
  size_t longest_value = 0;
};

void ExpectFoundAsByTheFullRule(const RandomSearches& searches, unsigned seed, int rounds) {
  std::mt19937 random(seed);
  auto text_of = [&](const std::vector<std::string>& alphabet, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < rounds; ++round) {
    const std::string typed =
        text_of(searches.typed_characters, 1 + random() % searches.longest_typed);
    if (typed.find_first_not_of('*') == std::string::npos) continue;
    const SearchPattern search(typed);
    const std::string value =
        text_of(searches.value_characters, random() % (searches.longest_value + 1));
    EXPECT_EQ(search.FoundIn(value), !search.HitsIn(value).empty()) << typed << " in " << value;
  }
}

// Values of ASCII alone take a quicker way; it must find what the full rule
// finds, for every mix of wildcards, sets, brackets and letter case.
TEST(SearchText, AsciiValuesAreFoundAsByTheFullRule) {
  ExpectFoundAsByTheFullRule({{"a", "b", "*", "?", "[", "]", "!", "-"}, 6,
                              {"a", "b", "A", "B", "[", "]", "!", "-"}, 8},
                             19, 3000);
}

// Values of letters that keep to themselves take a quicker way too; where a
// text starts beyond ASCII only its places are read. Both must find what the
// full rule finds, with marks and joiners about the places and NULs before
// or after them.
TEST(SearchText, ValuesOfLettersKeptToThemselvesAreFoundAsByTheFullRule) {
  ExpectFoundAsByTheFullRule({{"г", "Г", "о", "О", "a", "\u200d", "*", "?"}, 4,
                              {"г", "Г", "о", "О", "A", " ", "\u200d", "\u20dd",
                               std::string(1, '\0')}, 9},
                             23, 5000);
}

}  // namespace
}  // namespace notavo::testing
