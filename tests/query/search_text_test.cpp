#include <gtest/gtest.h>

#include "cards/card_commands.h"
#include "fake_card.h"

namespace notavo::testing {
namespace {

// The filter texts the search bar builds around what the user types.
std::string NameSearch(std::string_view typed) {
  return CardCommands::SearchFilterText(typed, SearchField::kNames);
}
std::string ContentsSearch(std::string_view typed) {
  return CardCommands::SearchFilterText(typed, SearchField::kContents);
}

struct SearchCase {
  std::string typed;
  std::string card_text;  // the name for a name search, the body for a contents search
  bool found;
  friend std::ostream& operator<<(std::ostream& out, const SearchCase& c) {
    return out << c.typed << " in " << c.card_text;
  }
};

class Searches : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Searches, FindByNameAndByContents) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(Accepts(NameSearch(c.typed), Named(c.card_text)), c.found);
  EXPECT_EQ(Accepts(ContentsSearch(c.typed), WithText(c.card_text)), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    SearchBar, Searches,
    ::testing::Values(SearchCase{"ab", "Table", true}, SearchCase{"ab", "CAB", true},
                      SearchCase{"ab", "Acme", false}, SearchCase{"a", "A", true},
                      SearchCase{"\xE4", "\xC4", false}, SearchCase{"\xE4", "b\xE4r", true},
                      SearchCase{"x", "", false}, SearchCase{"?", "", true},
                      SearchCase{"?", "any", true}, SearchCase{"a?", "Ba", false},
                      SearchCase{"a?", "Bab", true}, SearchCase{"[b]", "abc", true},
                      SearchCase{"[b]", "ABC", true}, SearchCase{"[b]", "ac", false},
                      SearchCase{"50%", "50%", true}, SearchCase{"50%", "50x", false},
                      SearchCase{"O'Brien", "Pat o'brien jr", true},
                      SearchCase{"O'Brien and O'Neil", "O'BRIEN AND O'NEIL", true},
                      SearchCase{"x'and", "box'andy", true}, SearchCase{"a''b", "da'bo", true},
                      SearchCase{"a''b", "da''bo", false}, SearchCase{"abc'", "abc'd", true},
                      SearchCase{"abc'", "abcd", false}));

struct SearchErrorCase {
  std::string typed;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const SearchErrorCase& c) {
    return out << c.typed;
  }
};

class SearchParseErrors : public ::testing::TestWithParam<SearchErrorCase> {};

TEST_P(SearchParseErrors, AreRaisedWhenTheFilterIsAssigned) {
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Parse(NameSearch(GetParam().typed)); }),
            GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    SearchBar, SearchParseErrors,
    ::testing::Values(SearchErrorCase{"O'Brien's", "')' or ',' expected but 'Brien' found"},
                      SearchErrorCase{"x'and y", "zebCards: Field 'y' not found"},
                      SearchErrorCase{"a\"b", "no error"}));

TEST(SearchBar, RaisesTheMaskErrorOfAnOpenBracketOnEveryEvaluation) {
  const auto tree = Parse(NameSearch("["));
  for (const char* name : {"a", "b"}) {
    FakeRecord record(Named(name));
    EXPECT_EQ(MessageOf<EMaskException>([&] { EvaluateFilterTree(*tree, record); }),
              "'*[*' is an invalid mask at (4)");
  }
}

std::string LettersWithStars(int stars) {
  std::string typed = "A";
  for (int i = 0; i < stars; ++i) typed += "*A";
  return typed;
}

TEST(SearchBar, AcceptsAtMost28StarsBetweenLetters) {
  EXPECT_TRUE(Accepts(NameSearch(LettersWithStars(28)), Named(std::string(29, 'a'))));
  const std::string pattern = "*" + LettersWithStars(29) + "*";
  EXPECT_EQ(MessageOf<EMaskException>(
                [&] { Accepts(NameSearch(LettersWithStars(29)), Named(std::string(30, 'a'))); }),
            "'" + pattern + "' is an invalid mask at (" + std::to_string(pattern.size() + 1) + ")");
}

TEST(SearchBar, CutsALongSearchToTheConstantsLength) {
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
  const std::string kept = typed.substr(0, 254);
  // The closing star is cut off with the rest, so the body must end with the kept text.
  EXPECT_TRUE(Accepts(ContentsSearch(typed), WithText("xx" + kept)));
  EXPECT_FALSE(Accepts(ContentsSearch(typed), WithText(kept + "x")));
  EXPECT_FALSE(Accepts(ContentsSearch(typed), WithText(typed)));
}

TEST(SearchBar, MatchesContentsOnlyUpToTheFirstNul) {
  EXPECT_TRUE(Accepts(ContentsSearch("be"), WithText(std::string("a be\0c", 6))));
  EXPECT_FALSE(Accepts(ContentsSearch("c"), WithText(std::string("a be\0c", 6))));
}

}  // namespace
}  // namespace notavo::testing
