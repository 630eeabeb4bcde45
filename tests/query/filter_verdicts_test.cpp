#include "query/filter_verdicts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "query/table_filter.h"

namespace notavo {
namespace {

using Verdict = FilterVerdicts::Verdict;
using Changes = std::optional<std::vector<TzebRowChange>>;

// Verdicts for four slots, said at rows version 1: 0 and 2 pass, 1 and 3 fail.
FilterVerdicts FourSaid() {
  FilterVerdicts verdicts;
  verdicts.Follow(1, 4, [](uint64_t) { return Changes{}; });
  verdicts.Record(0, true);
  verdicts.Record(1, false);
  verdicts.Record(2, true);
  verdicts.Record(3, false);
  return verdicts;
}

std::vector<Verdict> All(const FilterVerdicts& verdicts, int32_t count) {
  std::vector<Verdict> all;
  for (int32_t slot = 0; slot < count; ++slot) all.push_back(verdicts.Of(slot));
  return all;
}

TEST(FilterVerdicts, NarrowingKeepsOnlyTheFailuresAndReplacingForgetsAll) {
  FilterVerdicts narrowed = FourSaid();
  narrowed.KeepFailures();
  EXPECT_EQ(All(narrowed, 4),
            (std::vector<Verdict>{Verdict::kUntested, Verdict::kFails, Verdict::kUntested,
                                  Verdict::kFails}));
  FilterVerdicts replaced = FourSaid();
  replaced.Forget();
  EXPECT_EQ(All(replaced, 4), std::vector<Verdict>(4, Verdict::kUntested));
}

TEST(FilterVerdicts, FollowingTheRowsForgetsWhatWasSaidOfTheRowsThatChanged) {
  FilterVerdicts verdicts = FourSaid();
  uint64_t asked_since = 0;
  // A post rewrote slot 1 and a delete freed slot 2; slot 5 is new.
  verdicts.Follow(3, 6, [&](uint64_t since) {
    asked_since = since;
    return Changes({{1, 1, 1}, {2, -1, 2}});
  });
  EXPECT_EQ(asked_since, 1u);
  EXPECT_EQ(All(verdicts, 6),
            (std::vector<Verdict>{Verdict::kPasses, Verdict::kUntested, Verdict::kUntested,
                                  Verdict::kFails, Verdict::kUntested, Verdict::kUntested}));
  // The same version again asks nothing.
  verdicts.Follow(3, 6, [](uint64_t) -> Changes {
    ADD_FAILURE() << "asked again";
    return std::nullopt;
  });
  // Changes it cannot be told of (a load) forget everything.
  verdicts.Follow(4, 6, [](uint64_t) -> Changes { return std::nullopt; });
  EXPECT_EQ(All(verdicts, 6), std::vector<Verdict>(6, Verdict::kUntested));
}

TEST(TestInSlices, TestsEveryRowOnceHoweverManyRowsThereAre) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{4095}, size_t{40'000}}) {
    std::vector<TzebRow*> rows(count);
    for (size_t i = 0; i < count; ++i) rows[i] = reinterpret_cast<TzebRow*>(i + 1);
    std::vector<int> tested(count, 0);  // each slice writes only its own rows
    TestInSlices(rows, [&](std::span<TzebRow* const> slice) {
      for (TzebRow* row : slice) ++tested[reinterpret_cast<size_t>(row) - 1];
    });
    EXPECT_EQ(tested, std::vector<int>(count, 1)) << count << " rows";
  }
}

}  // namespace
}  // namespace notavo
