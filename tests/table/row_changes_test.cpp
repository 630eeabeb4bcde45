/*
 * Tests RowChangesSince on the card table. Each post or delete raises RowsVersion by one and is
 * kept as {position before, position after, storage slot}, with -1 for a side that has no row.
 * Emptying the table, rebuilding indexes, too many changes or a version the table never had all
 * give nullopt.
 */
#include <gtest/gtest.h>

#include "card_fixture.h"

namespace notavo::testing {
namespace {

class RowChangesTest : public CardTableTest {
 protected:
  void SetUp() override {
    CardTableTest::SetUp();
    for (const char* name : {"Anna", "Bert", "Cleo"}) AddCard(name);
  }

  // Steps from the first card until the id matches; FAIL here records a fatal failure and returns
  // from the helper only, so the test goes on.
  void GoToCard(int id) {
    for (cards->First(); !cards->Eof(); cards->Next()) {
      if (Field(kCardId).AsInteger() == id) return;
    }
    FAIL() << "no card " << id;
  }
};

TEST_F(RowChangesTest, PostsAndDeletesAreKeptWithWhereTheRowStoodAndStands) {
  const uint64_t start = cards->RowsVersion();
  EXPECT_EQ(cards->RowChangesSince(start), std::vector<TzebRowChange>{});

  AddCard("Dora");  // appended: slot 3
  GoToCard(2);
  cards->Edit();
  Field(kCardName).SetAsString("Bea");
  cards->Post();
  GoToCard(1);
  cards->Delete();  // frees slot 0, which the next card takes
  GoToCard(4);
  cards->Insert();  // before Dora, now at position 2
  Field(kCardName).SetAsString("Emil");
  Field(kCardDateCreated).SetAsDateTime(46000.5);
  cards->Post();

  // Dora is appended at position and slot 3 and Bert is edited in place at 1. Anna is deleted from
  // position 0, slot 0. Emil is inserted at position 2, after Bert and Cleo moved up, into the
  // freed slot 0.
  const std::vector<TzebRowChange> expected = {{-1, 3, 3}, {1, 1, 1}, {0, -1, 0}, {-1, 2, 0}};
  EXPECT_EQ(cards->RowChangesSince(start), expected);
  // start + 2 skips the first two changes, one version each.
  EXPECT_EQ(cards->RowChangesSince(start + 2),
            std::vector<TzebRowChange>(expected.begin() + 2, expected.end()));
  EXPECT_EQ(cards->RowChangesSince(cards->RowsVersion()), std::vector<TzebRowChange>{});
}

TEST_F(RowChangesTest, NoneSinceAChangeOfAnotherKindOrBeyondTheKeptOnes) {
  const uint64_t before_empty = cards->RowsVersion();
  cards->EmptyTable();
  const uint64_t emptied = cards->RowsVersion();
  AddCard("Anna");
  EXPECT_EQ(cards->RowChangesSince(before_empty), std::nullopt);
  // Only the append after emptying is known.
  EXPECT_EQ(cards->RowChangesSince(emptied)->size(), 1u);

  const uint64_t before_rebuild = cards->RowsVersion();
  cards->RebuildIndexes();
  EXPECT_EQ(cards->RowChangesSince(before_rebuild), std::nullopt);

  const uint64_t before_many = cards->RowsVersion();
  for (int i = 0; i < 40; ++i) AddCard("Card " + std::to_string(i));
  // Forty appends are more changes than the table keeps.
  EXPECT_EQ(cards->RowChangesSince(before_many), std::nullopt);
  // A version the table never had.
  EXPECT_EQ(cards->RowChangesSince(cards->RowsVersion() + 1), std::nullopt);
}

}  // namespace
}  // namespace notavo::testing
