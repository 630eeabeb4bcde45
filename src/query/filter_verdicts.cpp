/*
 * Keeps a pass, fail or untested verdict for each row slot and resets them: all of them, only the
 * passes, or only the slots of the given row changes.
 */
#include "query/filter_verdicts.h"

#include <algorithm>

namespace notavo {

void FilterVerdicts::Forget() {
  std::fill(verdicts_.begin(), verdicts_.end(), Verdict::kUntested);
}

void FilterVerdicts::KeepFailures() {
  std::replace(verdicts_.begin(), verdicts_.end(), Verdict::kPasses, Verdict::kUntested);
}

void FilterVerdicts::ForgetChanged(const std::optional<std::vector<TzebRowChange>>& changes) {
  if (!changes) {
    Forget();
    return;
  }
  // A deleted row's slot may hold a new row by now.
  for (const TzebRowChange& change : *changes) {
    // Slots outside the stored range are skipped.
    if (change.Slot >= 0 && static_cast<size_t>(change.Slot) < verdicts_.size())
      verdicts_[static_cast<size_t>(change.Slot)] = Verdict::kUntested;
  }
}

}  // namespace notavo
