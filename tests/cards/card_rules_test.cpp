/*
 * Tests the card-name rules, trimming and checking with their messages, and CardCommands on an
 * in-memory card table: adding cards and finding them by id, testing names, refusing a search that
 * is too complex, and searching names, contents or both. The last test types searches step by step
 * and checks that each search made on from the last lists the same cards as the same search made
 * from every card. Each test builds its own tables, so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "cards/card_commands.h"
#include "cards/card_name.h"
#include "cards/card_table.h"
#include "query/mem_table.h"
#include "query/query_errors.h"
#include "query/search_pattern.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

// typed is the raw input, old_name is the card's current name ("" for a new card), and kept is the
// name once trimmed; operator<< gives readable parameters in gtest failure messages.
struct NameCase {
  std::string typed;
  std::string old_name;
  std::string kept;
  CardNameProblem problem;
  friend std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << '"' << c.typed << "\" (was \"" << c.old_name << "\")";
  }
};

class CardNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CardNames, AreTrimmedAndChecked) {
  const NameCase& c = GetParam();
  // std::less<> makes the set transparent, so count takes the string_view without building a
  // std::string.
  const std::set<std::string, std::less<>> taken{"Bob", "Carl"};
  const std::string name = TrimCardName(c.typed);
  EXPECT_EQ(name, c.kept);
  // The lookup passed in is case-sensitive, which is why "bob" is free while "Bob" is taken.
  EXPECT_EQ(CheckCardName(name, c.old_name,
                          [&taken](std::string_view candidate) { return taken.count(candidate); }),
            c.problem);
}

// Control characters and whitespace are stripped only at the ends; inside a name they are refused,
// and a name may hold at most 49 characters, so 50 is too long.
INSTANTIATE_TEST_SUITE_P(
    Rules, CardNames,
    ::testing::Values(
        NameCase{"  Anna\t", "", "Anna", CardNameProblem::kNone},
        NameCase{"\x01"
                 "Anna\x1f",
                 "", "Anna", CardNameProblem::kNone},
        NameCase{"   ", "", "", CardNameProblem::kEmpty},
        NameCase{"Bob", "", "Bob", CardNameProblem::kTaken},
        NameCase{"bob", "", "bob", CardNameProblem::kNone},
        // a card keeps its own name, but not another's
        NameCase{"Bob", "Bob", "Bob", CardNameProblem::kNone},
        NameCase{"Carl", "Bob", "Carl", CardNameProblem::kTaken},
        NameCase{std::string(49, 'x'), "", std::string(49, 'x'), CardNameProblem::kNone},
        NameCase{std::string(50, 'x'), "", std::string(50, 'x'), CardNameProblem::kTooLong},
        // inside a name, control characters are refused
        NameCase{"Alpha\tone", "", "Alpha\tone", CardNameProblem::kControlCharacter},
        NameCase{"Alpha\r\none", "", "Alpha\r\none", CardNameProblem::kControlCharacter},
        NameCase{std::string("Alpha\0one", 9), "", std::string("Alpha\0one", 9),
                 CardNameProblem::kControlCharacter},
        NameCase{"Alpha\x1b[1m", "", "Alpha\x1b[1m", CardNameProblem::kControlCharacter},
        NameCase{"Alpha\x7f", "", "Alpha\x7f", CardNameProblem::kControlCharacter}));

TEST(CardNames, ProblemsHaveTheirMessages) {
  EXPECT_EQ(CardNameMessage(CardNameProblem::kEmpty), "You must type a Card Name.");
  EXPECT_EQ(CardNameMessage(CardNameProblem::kTaken),
            "A card with the name you specified already exists. Specify a different name.");
  EXPECT_EQ(CardNameMessage(CardNameProblem::kTooLong), "A card name has at most 49 characters.");
  EXPECT_EQ(CardNameMessage(CardNameProblem::kControlCharacter),
            "A card name cannot hold control characters such as tabs or line breaks.");
  EXPECT_TRUE(CardNameMessage(CardNameProblem::kNone).empty());
}

class CardCommandsTest : public ::testing::Test {
 protected:
  std::unique_ptr<TzebMemTable> cards = CreateCardTable();
  // commands keeps a reference to the table, so cards must be declared first and is built before
  // it.
  CardCommands commands{*cards};
};

TEST_F(CardCommandsTest, CardsAreAddedAndFoundByTheirIds) {
  // Ids count up from 1 in the order cards are added.
  EXPECT_EQ(commands.AddCard("Anna", 46000.5), 1);
  EXPECT_EQ(commands.AddCard("Bert", 46000.5, std::string("Milk")), 2);
  EXPECT_FALSE(cards->FieldByName(kCardText).IsNull());
  ASSERT_TRUE(commands.LocateCardById(1));
  EXPECT_EQ(commands.CurrentName(), "Anna");
  // A card added without a body has a null text field, while a given body, even a short one, is
  // not null.
  EXPECT_TRUE(cards->FieldByName(kCardText).IsNull());
  EXPECT_FALSE(commands.LocateCardById(7));
  // A failed locate leaves the card that was current before.
  EXPECT_EQ(commands.CurrentName(), "Anna");
}

TEST_F(CardCommandsTest, NameTestKeepsTheCurrentCard) {
  commands.AddCard("Anna", 46000.5);
  commands.AddCard("Bert", 46000.5);
  // The name test is case-sensitive and leaves the last added card current.
  EXPECT_TRUE(commands.CardNameExists("Anna"));
  EXPECT_FALSE(commands.CardNameExists("anna"));
  EXPECT_EQ(commands.CurrentName(), "Bert");
}

TEST_F(CardCommandsTest, ARefusedSearchLeavesTheSearchBeforeInForce) {
  commands.AddCard("Anna", 46000.5);
  commands.AddCard("Bert", 46000.5);
  commands.Search("ann", SearchField::kNames);
  const std::shared_ptr<const SearchPattern> before = commands.SearchInForce();
  std::string stars = "a";
  // Thirty letters joined by 29 stars are refused as too complex, and the search before stays: the
  // same pattern object and the single card it matched.
  for (int i = 0; i < 29; ++i) stars += "*a";
  EXPECT_THROW(commands.Search(stars, SearchField::kContents), ESearchTextTooComplex);
  EXPECT_EQ(commands.SearchInForce(), before);
  EXPECT_EQ(cards->RecordCount(), 1);
  EXPECT_EQ(commands.CurrentName(), "Anna");
}

TEST_F(CardCommandsTest, NamesAndContentsFindEither) {
  commands.AddCard("Anna", 46000.5, std::string("pears"));
  commands.AddCard("Pearl", 46000.5, std::string("apples"));
  commands.AddCard("Bert", 46000.5, std::string("figs"));
  // Searches ignore letter case: "PEAR" finds one name and one body, and the two together list
  // both cards.
  const std::pair<SearchField, int> counts[] = {{SearchField::kNames, 1},
                                                {SearchField::kContents, 1},
                                                {SearchField::kNamesAndContents, 2}};
  for (const auto& [field, count] : counts) {
    commands.Search("PEAR", field);
    EXPECT_EQ(cards->RecordCount(), count);
  }
  commands.Search("", SearchField::kNamesAndContents);
  EXPECT_EQ(cards->RecordCount(), 3);
  // An empty search lists every card and leaves no search in force.
  EXPECT_EQ(commands.SearchInForce(), nullptr);
}

class CardSearchTest : public CardCommandsTest {
 protected:
  void SetUp() override {
    // The two spellings of the name differ, one with the accented letter whole and one with a
    // combining accent; the Cyrillic bodies test case and matching in another script.
    const std::pair<const char*, std::string> cards_and_bodies[] = {
        {"Anna", "apples and pears"}, {"Hanna", "Bob's apple"}, {"Bob", "banana bread"},
        {"Smith", "a blacksmith"},    {"Carl", "BOB and anna"}, {"Zed", std::string(300, 'a')},
        {"Éclair", "Анна"},           {"e\u0301clair", "ванна"}};
    for (const auto& [name, body] : cards_and_bodies) {
      commands.AddCard(name, 46000.5, body);
      from_nothing.AddCard(name, 46000.5, body);
    }
  }

  static std::vector<std::string> ListedNames(TzebMemTable& table) {
    std::vector<std::string> names;
    for (table.First(); !table.Eof(); table.Next())
      names.push_back(table.FieldByName(kCardName).AsString());
    return names;
  }

  // The same cards, each search made there from every card shown.
  std::unique_ptr<TzebMemTable> reference = CreateCardTable();
  // reference is declared before from_nothing, which holds a reference to it.
  CardCommands from_nothing{*reference};
};

struct Keystroke {
  std::string text;
  SearchField field;
};

// Each step searches on from the last, narrowing where it may, and must list
// what a search from nothing lists: the rows a narrowing leaves untested are
// exactly the ones that could not match.
TEST_F(CardSearchTest, SearchingOnListsWhatASearchFromNothingLists) {
  constexpr SearchField kNames = SearchField::kNames;
  constexpr SearchField kContents = SearchField::kContents;
  constexpr SearchField kBoth = SearchField::kNamesAndContents;
  const std::vector<Keystroke> typings[] = {
      {{"a", kNames}, {"an", kNames}, {"ann", kNames}, {"Anna", kNames}},
      {{"app", kContents}, {"apple", kContents}, {"apples", kContents}, {"apples ", kContents}},
      {{"mit", kContents}, {"smit", kContents}, {"ksmith", kContents}},
      // a pattern holding the last text may still match more cards
      {{"b", kNames}, {"[ab]", kNames}, {"[ab]n", kNames}},
      // another field
      {{"bob", kNames}, {"bob", kContents}},
      // a shorter text
      {{"hanna", kNames}, {"anna", kNames}},
      // a long text holds the last one whole
      {{"aaa", kContents}, {std::string(300, 'a'), kContents}, {std::string(301, 'a'), kContents}},
      // letter case and spelling of other scripts
      {{"É", kNames}, {"éc", kNames}, {"e\u0301cl", kNames}, {"ÉCLAIR", kNames}},
      {{"а", kBoth}, {"ан", kBoth}, {"АНН", kBoth}},
      // a quote is a character
      {{"'", kContents}, {"b's", kContents}, {"B'S A", kContents}},
  };
  for (const std::vector<Keystroke>& typing : typings) {
    for (const Keystroke& key : typing) {
      SCOPED_TRACE(key.text.substr(0, 12));
      commands.Search(key.text, key.field);
      // Clearing the search first means the reference never narrows a search already in force.
      from_nothing.Search("", key.field);
      from_nothing.Search(key.text, key.field);
      // Names are compared in listed order, so narrowing must keep the cards' order too.
      EXPECT_EQ(ListedNames(*cards), ListedNames(*reference));
    }
    // An empty search between typings lets each typing start from every card.
    commands.Search("", SearchField::kNames);
  }
}

}  // namespace
}  // namespace notavo::testing
