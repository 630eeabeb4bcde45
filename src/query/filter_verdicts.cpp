#include "query/filter_verdicts.h"

#include <algorithm>

namespace notavo {

void FilterVerdicts::Forget() {
  std::fill(verdicts_.begin(), verdicts_.end(), Verdict::kUntested);
}

void FilterVerdicts::KeepFailures() {
  std::replace(verdicts_.begin(), verdicts_.end(), Verdict::kPasses, Verdict::kUntested);
}

void FilterVerdicts::Follow(uint64_t rows_version, size_t slots) {
  if (rows_version != rows_version_) {
    Forget();
    rows_version_ = rows_version;
  }
  if (verdicts_.size() < slots) verdicts_.resize(slots, Verdict::kUntested);
}

}  // namespace notavo
