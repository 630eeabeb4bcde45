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

}  // namespace notavo
