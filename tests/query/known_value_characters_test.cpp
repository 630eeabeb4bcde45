#include "query/known_value_characters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace notavo {
namespace {

using Changes = std::optional<std::vector<TzebRowChange>>;

// What a load learnt of slots 0 and 1 of field 1 holds across the reorder
// its rebuilt indexes make, and not across a change that came between.
TEST(KnownValueCharactersTest, WhatWasLearntHoldsAcrossAReorderAlone) {
  const auto cannot_tell = [](uint64_t) { return Changes{}; };
  KnownValueCharacters known;
  known.Learn(1, 2, {{}, {ValueCharacters::kAscii, ValueCharacters::kKeptToThemselves}},
              cannot_tell);
  known.KeepAcrossReorder(1, 2);
  known.Follow(2, 2, {1}, cannot_tell);
  EXPECT_EQ(*known.Of(1, 0), ValueCharacters::kAscii);
  EXPECT_EQ(*known.Of(1, 1), ValueCharacters::kKeptToThemselves);
  // Version 3 changed a row, unfollowed; the reorder from 3 carries nothing.
  known.KeepAcrossReorder(3, 4);
  known.Follow(4, 2, {1}, cannot_tell);
  EXPECT_EQ(*known.Of(1, 0), ValueCharacters::kUnknown);
  EXPECT_EQ(*known.Of(1, 1), ValueCharacters::kUnknown);
}

}  // namespace
}  // namespace notavo
