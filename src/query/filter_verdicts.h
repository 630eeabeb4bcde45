#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
  // Makes room for `slots` slots; when the rows have changed since
  // rows_version, every verdict is forgotten first.
  void Follow(uint64_t rows_version, size_t slots);

  // Slots are the rows' SlotId, below the count given to Follow.
  Verdict Of(int32_t slot) const { return verdicts_[static_cast<size_t>(slot)]; }
  // Distinct slots may be recorded from different threads at once.
  void Record(int32_t slot, bool passes) {
    verdicts_[static_cast<size_t>(slot)] = passes ? Verdict::kPasses : Verdict::kFails;
  }

 private:
  std::vector<Verdict> verdicts_;
  uint64_t rows_version_ = 0;
};

}  // namespace notavo
