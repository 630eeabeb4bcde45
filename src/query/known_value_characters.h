#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "query/search_pattern.h"
#include "table/row.h"

namespace notavo {

// What searches learnt of the characters of each stored row's texts, by field
// and by the row's slot, for the rows as they were when they learnt it. It
// outlives any one search, as it says nothing about what was searched for:
// typing a search asks it again of every row at each key.
class KnownValueCharacters {
 public:
  // Makes room for `slot_count` slots of each field and follows the rows to
  // rows_version: what was learnt of rows that changed since is forgotten,
  // of every row when changes_since(version) cannot tell which changed.
  template <typename ChangesSince>
  void Follow(uint64_t rows_version, size_t slot_count, const std::vector<int>& fields,
              const ChangesSince& changes_since) {
    if (rows_version != rows_version_) {
      ForgetChanged(changes_since(rows_version_));
      rows_version_ = rows_version;
    }
    for (const int field : fields) {
      if (field < 0) continue;
      if (by_field_.size() <= static_cast<size_t>(field)) by_field_.resize(field + 1);
      std::vector<ValueCharacters>& known = by_field_[static_cast<size_t>(field)];
      if (known.size() < slot_count) known.resize(slot_count, ValueCharacters::kUnknown);
    }
  }

  // Takes, over what it knew, what was learnt elsewhere of the rows as they
  // are at rows_version: by field, then by slot (kUnknown where nothing was).
  template <typename ChangesSince>
  void Learn(uint64_t rows_version, size_t slot_count,
             const std::vector<std::vector<ValueCharacters>>& learnt,
             const ChangesSince& changes_since) {
    std::vector<int> fields;
    for (size_t field = 0; field < learnt.size(); ++field) {
      if (!learnt[field].empty()) fields.push_back(static_cast<int>(field));
    }
    Follow(rows_version, slot_count, fields, changes_since);
    for (const int field : fields) TakeLearnt(learnt[static_cast<size_t>(field)], field);
  }

  // The rows were put in another order, and nothing else changed, from
  // version `before` to `after`: what was known at the one holds at the other.
  void KeepAcrossReorder(uint64_t before, uint64_t after) {
    if (rows_version_ == before) rows_version_ = after;
  }

  // Where what is known of the field's value in the slot is kept; null for a
  // slot or field that Follow made no room for. Distinct slots may be
  // learnt from different threads at once.
  ValueCharacters* Of(int field, int32_t slot) {
    if (field < 0 || slot < 0 || static_cast<size_t>(field) >= by_field_.size()) return nullptr;
    std::vector<ValueCharacters>& known = by_field_[static_cast<size_t>(field)];
    return static_cast<size_t>(slot) < known.size() ? &known[static_cast<size_t>(slot)] : nullptr;
  }

 private:
  void ForgetChanged(const std::optional<std::vector<TzebRowChange>>& changes);
  void TakeLearnt(const std::vector<ValueCharacters>& learnt, int field);

  std::vector<std::vector<ValueCharacters>> by_field_;
  uint64_t rows_version_ = 0;
};

}  // namespace notavo
