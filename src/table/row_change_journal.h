#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "table/row.h"

namespace notavo {

// The last few one-row changes of a table, each with the rows version it
// brought, so that a view that keeps rows can place the rows that changed
// instead of reading them all again.
//
// The table numbers every change of its rows (a post, a delete, a load, an
// index rebuilt) and records here only those that changed one row. Versions
// recorded must rise; a version the journal never heard of counts as a change
// of another kind. The journal holds no row: slots and positions only.
class RowChangeJournal {
 public:
  // How many changes it keeps: enough for a view that missed a few posts (a
  // pending edit posted by New before the new card's own post).
  static constexpr size_t kCapacity = 16;

  // Records that `version` was this change; the oldest kept change goes when
  // the journal is full.
  void Record(uint64_t version, TzebRowChange change);

  // The changes that took the table from version `since` to `now`, oldest
  // first; none when a version between was not recorded (another kind of
  // change, or one older than the changes kept) or when `since` lies ahead.
  std::optional<std::vector<TzebRowChange>> Since(uint64_t since, uint64_t now) const;

 private:
  std::vector<std::pair<uint64_t, TzebRowChange>> changes_;
};

}  // namespace notavo
