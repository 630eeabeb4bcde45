#include "table/row_change_journal.h"

namespace notavo {

void RowChangeJournal::Record(uint64_t version, TzebRowChange change) {
  if (changes_.size() == kCapacity) changes_.erase(changes_.begin());
  changes_.emplace_back(version, change);
}

std::optional<std::vector<TzebRowChange>> RowChangeJournal::Since(uint64_t since,
                                                                  uint64_t now) const {
  if (since > now || now - since > changes_.size()) return std::nullopt;
  const size_t count = static_cast<size_t>(now - since);
  std::vector<TzebRowChange> changes;
  changes.reserve(count);
  // Every version since then must have come with a recorded change, the last
  // of them being `now`.
  const size_t first = changes_.size() - count;
  for (size_t i = first; i < changes_.size(); ++i) {
    const auto& [version, change] = changes_[i];
    if (version != since + 1 + (i - first)) return std::nullopt;
    changes.push_back(change);
  }
  return changes;
}

}  // namespace notavo
