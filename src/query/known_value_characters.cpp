/*
 * Forgets what was learnt of changed rows, and takes what was learnt elsewhere without letting its
 * gaps erase what is known here.
 */
#include "query/known_value_characters.h"

#include <algorithm>

namespace notavo {

void KnownValueCharacters::ForgetChanged(
    const std::optional<std::vector<TzebRowChange>>& changes) {
  for (std::vector<ValueCharacters>& known : by_field_) {
    if (!changes) {
      std::fill(known.begin(), known.end(), ValueCharacters::kUnknown);
      continue;
    }
    // A deleted row's slot may hold a new row by now.
    for (const TzebRowChange& change : *changes) {
      if (change.Slot >= 0 && static_cast<size_t>(change.Slot) < known.size())
        known[static_cast<size_t>(change.Slot)] = ValueCharacters::kUnknown;
    }
  }
}

void KnownValueCharacters::TakeLearnt(const std::vector<ValueCharacters>& learnt, int field) {
  std::vector<ValueCharacters>& known = by_field_[static_cast<size_t>(field)];
  // Only slots that both sides have room for are taken. A learnt kUnknown leaves a known entry
  // standing.
  const size_t slots = std::min(learnt.size(), known.size());
  for (size_t slot = 0; slot < slots; ++slot) {
    if (learnt[slot] != ValueCharacters::kUnknown) known[slot] = learnt[slot];
  }
}

}  // namespace notavo
