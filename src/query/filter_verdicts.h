#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "table/row.h"

namespace notavo {

// What a filter said of each stored row, by the row's slot, for the rows as
// they were when it said it: the cursor, the record count and a view that
// asks row by row then test each row once, and a filter that can only pass
// fewer rows takes over the failures without testing those rows again.
class FilterVerdicts {
 public:
  enum class Verdict : uint8_t { kUntested, kPasses, kFails };

  // Forgets every verdict.
  void Forget();
  // Forgets the passes; the failures stand for a filter that lets through no
  // row the last one held back.
  void KeepFailures();
  // Makes room for `slot_count` slots and follows the rows to rows_version: what
  // was said of the rows that changed since is forgotten, of every row when
  // changes_since(version) cannot tell which rows changed since then.
  template <typename ChangesSince>
  void Follow(uint64_t rows_version, size_t slot_count, const ChangesSince& changes_since) {
    if (rows_version != rows_version_) {
      ForgetChanged(changes_since(rows_version_));
      rows_version_ = rows_version;
    }
    if (verdicts_.size() < slot_count) verdicts_.resize(slot_count, Verdict::kUntested);
  }

  // Slots are the rows' SlotId, below the count given to Follow.
  Verdict Of(int32_t slot) const { return verdicts_[static_cast<size_t>(slot)]; }
  // Distinct slots may be recorded from different threads at once.
  void Record(int32_t slot, bool passes) {
    verdicts_[static_cast<size_t>(slot)] = passes ? Verdict::kPasses : Verdict::kFails;
  }

 private:
  void ForgetChanged(const std::optional<std::vector<TzebRowChange>>& changes);

  std::vector<Verdict> verdicts_;
  uint64_t rows_version_ = 0;
};

}  // namespace notavo
