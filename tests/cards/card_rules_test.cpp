#include <gtest/gtest.h>

#include <set>

#include "cards/card_commands.h"
#include "cards/card_name.h"
#include "cards/card_table.h"
#include "query/mem_table.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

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
  const std::set<std::string, std::less<>> taken{"Bob", "Carl"};
  const std::string name = TrimCardName(c.typed);
  EXPECT_EQ(name, c.kept);
  EXPECT_EQ(CheckCardName(name, c.old_name,
                          [&taken](std::string_view candidate) { return taken.count(candidate); }),
            c.problem);
}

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
  CardCommands commands{*cards};
};

TEST_F(CardCommandsTest, CardsAreAddedAndFoundByTheirIds) {
  EXPECT_EQ(commands.AddCard("Anna", 46000.5), 1);
  EXPECT_EQ(commands.AddCard("Bert", 46000.5, std::string("Milk")), 2);
  EXPECT_FALSE(cards->FieldByName(kCardText).IsNull());
  ASSERT_TRUE(commands.LocateCardById(1));
  EXPECT_EQ(commands.CurrentName(), "Anna");
  EXPECT_TRUE(cards->FieldByName(kCardText).IsNull());
  EXPECT_FALSE(commands.LocateCardById(7));
  EXPECT_EQ(commands.CurrentName(), "Anna");
}

TEST_F(CardCommandsTest, NameTestKeepsTheCurrentCard) {
  commands.AddCard("Anna", 46000.5);
  commands.AddCard("Bert", 46000.5);
  EXPECT_TRUE(commands.CardNameExists("Anna"));
  EXPECT_FALSE(commands.CardNameExists("anna"));
  EXPECT_EQ(commands.CurrentName(), "Bert");
}

TEST_F(CardCommandsTest, AFailedSearchLeavesEveryCardVisible) {
  commands.AddCard("Anna", 46000.5);
  commands.AddCard("Bert", 46000.5);
  commands.Search("ann", SearchField::kNames);
  EXPECT_EQ(cards->RecordCount(), 1);
  // parses, but fails on the first row it tests
  EXPECT_THROW(commands.Search("[", SearchField::kNames), Exception);
  EXPECT_EQ(cards->RecordCount(), 2);
  EXPECT_THROW(commands.Search("O'Brien's", SearchField::kContents), Exception);
  EXPECT_EQ(cards->RecordCount(), 2);
}

}  // namespace
}  // namespace notavo::testing
