/*
 * Tests RowChangeJournal on its own. Record(version, change) stores the change that brought the
 * table to that version. Since(from, current) returns the changes after from up to current, oldest
 * first. It gives nullopt when a version in between was never recorded or has been pushed out, or
 * when from lies ahead of current.
 */
#include "table/row_change_journal.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace notavo {
namespace {

using Changes = std::optional<std::vector<TzebRowChange>>;

TEST(RowChangeJournal, GivesTheChangesSinceAVersionOldestFirst) {
  RowChangeJournal journal;
  journal.Record(1, {-1, 0, 0});
  journal.Record(2, {0, 1, 0});
  journal.Record(3, {1, -1, 0});
  // From version 0 all three changes come back; from 2 only version 3's.
  EXPECT_EQ(journal.Since(0, 3), Changes({{-1, 0, 0}, {0, 1, 0}, {1, -1, 0}}));
  EXPECT_EQ(journal.Since(2, 3), Changes({{1, -1, 0}}));
  // Equal versions give an empty list, not nullopt.
  EXPECT_EQ(journal.Since(3, 3), Changes(std::vector<TzebRowChange>{}));
  EXPECT_EQ(journal.Since(4, 3), std::nullopt) << "a version ahead of the table";
}

TEST(RowChangeJournal, KnowsNothingAcrossAVersionItWasNotTold) {
  RowChangeJournal journal;
  journal.Record(1, {-1, 0, 0});
  // Version 2 was a load, 3 a post.
  journal.Record(3, {0, 0, 0});
  // Both spans cross version 2, which was never recorded.
  EXPECT_EQ(journal.Since(0, 3), std::nullopt);
  EXPECT_EQ(journal.Since(1, 3), std::nullopt);
  EXPECT_EQ(journal.Since(2, 3), Changes({{0, 0, 0}}));
  // The table moved on without telling: nothing since 3 is known.
  EXPECT_EQ(journal.Since(3, 4), std::nullopt);
  // Version 4 was never recorded, so even a span that includes the known version 3 is unknown.
  EXPECT_EQ(journal.Since(2, 4), std::nullopt);
}

TEST(RowChangeJournal, KeepsOnlyItsCapacity) {
  RowChangeJournal journal;
  // One more than kCapacity, so version 1's change is the one dropped.
  const uint64_t recorded = RowChangeJournal::kCapacity + 1;
  for (uint64_t version = 1; version <= recorded; ++version)
    journal.Record(version, {-1, static_cast<int>(version), 0});
  EXPECT_EQ(journal.Since(0, recorded), std::nullopt) << "the first change is gone";
  const Changes kept = journal.Since(1, recorded);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->size(), RowChangeJournal::kCapacity);
  // PositionAfter was set to the version, so the kept run goes from 2 up to kCapacity + 1.
  EXPECT_EQ(kept->front().PositionAfter, 2);
  EXPECT_EQ(kept->back().PositionAfter, static_cast<int>(recorded));
}

}  // namespace
}  // namespace notavo
