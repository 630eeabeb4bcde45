#include <gtest/gtest.h>

#include "card_fixture.h"

namespace notavo::testing {
namespace {

// The one-row changes as a sorted index sees them: where the row stood and
// stands in that index, and none across a change of the index.
class IndexRowChangesTest : public CardTableTest {
 protected:
  void SetUp() override {
    CardTableTest::SetUp();
    for (const char* name : {"Anna", "Bert", "Cleo"}) AddCard(name);
  }

  void GoToCard(int id) { ASSERT_TRUE(cards->Locate(kCardId, {Variant(int64_t{id})}, 0)); }
};

TEST_F(IndexRowChangesTest, NoneSinceAnotherIndexWasSelected) {
  const uint64_t before_index = cards->RowsVersion();
  cards->IndexDefs().Add("byName", "NAME");
  cards->SetIndexFieldNames("NAME");
  EXPECT_EQ(cards->RowChangesSince(before_index), std::nullopt);
}

TEST_F(IndexRowChangesTest, ARowThatMovesInASortedIndexIsFollowedThere) {
  cards->IndexDefs().Add("byName", "NAME");
  cards->SetIndexFieldNames("NAME");
  const uint64_t start = cards->RowsVersion();
  GoToCard(1);
  cards->Edit();
  Field(kCardName).SetAsString("Zora");  // Anna goes from first to last
  cards->Post();
  AddCard("Bruno");  // between Bert and Cleo, now that Anna has gone
  EXPECT_EQ(cards->RowChangesSince(start), (std::vector<TzebRowChange>{{0, 2, 0}, {-1, 1, 3}}));
}

}  // namespace
}  // namespace notavo::testing
