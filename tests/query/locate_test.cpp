/*
 * Tests locating cards by key values on the fixture's card table. Each test starts with five cards
 * named Bonnie, bob, Bob, BOB and Bo, with IDs 1 to 5 in that order as the tests rely on, and
 * Bonnie current. A successful Locate moves to the first matching card in row order and reports it
 * both through its result and through Found; a miss leaves the current card where it was. The
 * tests check how key field lists, option flags and option letters, filters, a pending edit,
 * scroll events, Lookup and indexes change which card is found.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

class LocateTest : public CardTableTest {
 protected:
  void SetUp() override {
    CardTableTest::SetUp();
    // Row order settles which match comes first: with case ignored, bob (ID 2) comes before Bob
    // and BOB, and with a partial key Bonnie comes before every other name starting with Bo.
    for (const char* name : {"Bonnie", "bob", "Bob", "BOB", "Bo"})
      AddCard(name, "body of " + std::string(name));
    // Tests of refused or missed locates expect Bonnie, the first card, to stay current.
    cards->First();
  }

  bool LocateName(std::string name, TLocateOptions options = 0) {
    return cards->Locate(kCardName, {Variant(std::move(name))}, options);
  }

  void Search(const std::string& text) {
    // The typed text is wrapped in stars and both sides are upper-cased, so "bonn" shows only
    // Bonnie and "o" shows every card.
    cards->SetFilter("UPPER( NAME ) LIKE UPPER( '*" + text + "*' )");
    cards->SetFiltered(true);
  }
};

TEST_F(LocateTest, CaseAndPartialOptionsDecideWhichCardMatches) {
  struct {
    const char* key;
    TLocateOptions options;
    const char* found;  // null: none, the current card stays
  } const cases[] = {
      {"Bob", 0, "Bob"},
      {"bob", 0, "bob"},
      {"BOB", 0, "BOB"},
      {"BOB", locCaseInsensitive, "bob"},
      {"Bo", 0, "Bo"},
      {"Bo", locPartialKey, "Bonnie"},
      {"bo", locPartialKey, "bob"},
      {"bO", locPartialKey, nullptr},
      {"bo", locPartialKey | locCaseInsensitive, "Bonnie"},
      {"Bob", locPartialKey, "Bob"},
      {"Bobby", locPartialKey, nullptr},
      {"Zed", 0, nullptr},
      {"", 0, nullptr},
  };
  // Each case starts from the last card, Bo, so a miss shows as Bo staying current. For example,
  // "bo" with both options finds Bonnie in row 1, not bob in row 2.
  for (const auto& c : cases) {
    cards->Last();
    const bool found = LocateName(c.key, c.options);
    EXPECT_EQ(found, c.found != nullptr) << c.key;
    EXPECT_EQ(cards->Found(), found);
    EXPECT_EQ(CurrentName(), c.found != nullptr ? c.found : "Bo") << c.key;
  }
}

// A colon after the field name carries option letters: c finds bob for BOB, as locCaseInsensitive
// does. The field name itself matches in any case.
TEST_F(LocateTest, OptionLettersInTheKeyTextWorkLikeOptions) {
  EXPECT_TRUE(cards->Locate("name:c", {std::string("BOB")}, 0));
  EXPECT_EQ(CurrentName(), "bob");
  EXPECT_TRUE(cards->Locate("NAME:P", {std::string("Bob")}, 0));
  EXPECT_EQ(CurrentName(), "Bob");
}

// Fields are separated by semicolons and take values in order, and all of them must match: BOB
// with ID 3 fails because BOB has ID 4.
TEST_F(LocateTest, SeveralKeyFieldsTakeOneValueEach) {
  EXPECT_TRUE(cards->Locate("ID", {int64_t{3}}, 0));
  EXPECT_EQ(CurrentName(), "Bob");
  EXPECT_TRUE(cards->Locate("NAME;ID", {std::string("BOB"), int64_t{4}}, 0));
  EXPECT_EQ(CurrentName(), "BOB");
  EXPECT_FALSE(cards->Locate("NAME;ID", {std::string("BOB"), int64_t{3}}, 0));
  EXPECT_TRUE(cards->Locate("ID", {std::string("5")}, 0)) << "text converts to the field's type";
  EXPECT_EQ(CurrentName(), "Bo");
  EXPECT_TRUE(cards->Locate("ID", {2.0}, 0));
  EXPECT_EQ(CurrentName(), "bob");
  EXPECT_FALSE(cards->Locate("NAME", {Variant()}, 0)) << "a null key matches only null names";
}

// Each refused key leaves Bonnie current. The first four cases raise EDatabaseError with an exact
// message. Three fields against two values raises ERangeError instead, and text that cannot
// convert to an integer raises Exception.
TEST_F(LocateTest, KeyTextsAndValuesThatDoNotFitAreRefused) {
  struct {
    const char* fields;
    std::vector<Variant> values;
    const char* message;
  } const cases[] = {
      {"NAME;ID", {std::string("Bob")}, "More fields than values"},
      {"", {std::string("Bob")}, "There must be at least one field"},
      {"TEXT", {std::string("x")}, "Can't index on field TEXT"},
      {"NOPE", {std::string("x")}, "zebCards: Field 'NOPE' not found"},
  };
  for (const auto& c : cases) {
    cards->First();
    try {
      cards->Locate(c.fields, c.values, 0);
      ADD_FAILURE() << c.fields;
    } catch (const EDatabaseError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.fields;
    }
    EXPECT_EQ(CurrentName(), "Bonnie") << c.fields;
  }
  EXPECT_THROW(cards->Locate("NAME;ID;DATE_CREATED", {std::string("Bob"), int64_t{3}}, 0),
               ERangeError);
  EXPECT_THROW(cards->Locate("ID", {std::string("three")}, 0), Exception);
  EXPECT_TRUE(cards->Locate("NAME;", {std::string("Bob"), int64_t{1}}, 0))
      << "a closing semicolon adds no field; spare values are not used";
}

// Locate skips rows the filter hides: with only Bonnie shown, ID 3 is not found and Bonnie stays
// current.
TEST_F(LocateTest, HiddenCardsAreNotFound) {
  Search("bonn");
  EXPECT_FALSE(cards->Locate("ID", {int64_t{3}}, 0));
  EXPECT_EQ(CurrentName(), "Bonnie");
  cards->SetFiltered(false);
  Search("o");
  EXPECT_TRUE(LocateName("BOB", locCaseInsensitive));
  EXPECT_EQ(CurrentName(), "bob");
}

// A locate during an edit first posts the edit, so card 5 is found as Zoe and the table is back in
// browse. An edit with no change is cancelled rather than posted.
TEST_F(LocateTest, APendingRenameIsPostedBeforeTheSearch) {
  ASSERT_TRUE(LocateName("Bo"));
  cards->Edit();
  Field(kCardName).SetAsString("Zoe");
  EXPECT_TRUE(LocateName("Zoe"));
  EXPECT_EQ(cards->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Field(kCardId).AsInteger(), 5);
  EXPECT_FALSE(LocateName("Bo"));
  cards->Edit();
  EXPECT_FALSE(LocateName("Bo")) << "an unchanged edit is cancelled";
  EXPECT_EQ(cards->State(), TDataSetState::dsBrowse);
}

// BeforeScroll fires on every Locate, found or not; AfterScroll fires only when the cursor moves
// to a found card.
TEST_F(LocateTest, OnlyAFoundCardScrolls) {
  int before = 0;
  int after = 0;
  cards->BeforeScroll = [&](TDataSet&) { ++before; };
  cards->AfterScroll = [&](TDataSet&) { ++after; };
  EXPECT_FALSE(LocateName("Zed"));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(LocateName("Bo"));
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
}

// Lookup finds a card as Locate does but returns the listed fields of the found card, with a space
// allowed after the semicolon. It keeps the current card and state. A miss returns an empty vector
// and clears Found.
TEST_F(LocateTest, LookupReadsTheFoundCardWithoutMoving) {
  cards->Last();
  const std::vector<Variant> values = cards->Lookup("NAME", {std::string("bob")}, "ID; TEXT");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(std::get<int64_t>(values[0]), 2);
  EXPECT_EQ(std::get<std::string>(values[1]), "body of bob");
  EXPECT_TRUE(cards->Found());
  EXPECT_EQ(CurrentName(), "Bo");
  EXPECT_EQ(cards->State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(cards->Lookup("NAME", {std::string("Zed")}, "ID").empty());
  EXPECT_FALSE(cards->Found());
}

TEST_F(LocateTest, ManyCardsAreFoundThroughAnIndexOnTheKey) {
  for (int i = 0; i < 30; ++i) AddCard("Card " + std::to_string(i));
  cards->IndexDefs().Add("byName", "NAME");
  EXPECT_TRUE(LocateName("Card 17"));
  // RecNo counts from 1 in row order: the five fixture cards, then Card 0 at 6, so Card 17 is at 6
  // + 17 = 23, although byName orders rows by name.
  EXPECT_EQ(cards->RecNo(), 5 + 18) << "the position is the one in row order";
  EXPECT_TRUE(LocateName("Bob"));
  EXPECT_EQ(CurrentName(), "Bob");
  EXPECT_TRUE(LocateName("BOB", locCaseInsensitive)) << "byName is case-sensitive: a scan finds it";
  EXPECT_EQ(CurrentName(), "bob");

  // With AutoAddIndexes set, a case-insensitive locate on NAME builds an index named for the field
  // and the c option. Searches through that index still skip filtered rows.
  cards->AutoAddIndexes = true;
  EXPECT_TRUE(LocateName("card 3", locCaseInsensitive));
  EXPECT_EQ(CurrentName(), "Card 3");
  ASSERT_NE(cards->Indexes().Find("__MT__AUTO_NAME:C"), nullptr);
  Search("card 2");
  EXPECT_FALSE(LocateName("card 3", locCaseInsensitive)) << "the index search respects the filter";
  EXPECT_TRUE(LocateName("card 2", locCaseInsensitive));
  EXPECT_EQ(CurrentName(), "Card 2");

  cards->SetFiltered(false);
  // The delete happens while indexes are disabled, so the automatic index misses it. The deleted
  // card must still not be found afterwards, and the count below shows the index was rebuilt under
  // its name rather than added a second time.
  cards->EnableIndexes = false;
  ASSERT_TRUE(LocateName("Card 4"));
  cards->Delete();
  cards->EnableIndexes = true;
  EXPECT_FALSE(LocateName("card 4", locCaseInsensitive));
  EXPECT_TRUE(LocateName("card 5", locCaseInsensitive));
  EXPECT_EQ(CurrentName(), "Card 5");
  int automatic = 0;
  for (const auto& index : cards->Indexes().All())
    automatic += index->Name.starts_with("__MT__AUTO_");
  EXPECT_EQ(automatic, 1) << "an index that missed a delete is rebuilt, not added again";
}

// With a locale ID the table cannot use, a text comparison throws EMemTableInvalidLocale, while
// the L option compares character codes and succeeds under the same ID.
TEST_F(LocateTest, AnInvalidLocaleFailsTheSearch) {
  cards->SetLocaleID(0x12345);
  try {
    LocateName("Bob");
    FAIL();
  } catch (const EMemTableInvalidLocale& error) {
    EXPECT_STREQ(error.what(), "Invalid locale.");
  }
  EXPECT_TRUE(cards->Locate("NAME:L", {std::string("Bob")}, 0)) << "character codes need no locale";
}

}  // namespace
}  // namespace notavo::testing
