// How the indexes follow a post or a delete, and the refusal of duplicate
// keys in unique indexes.
#include <algorithm>

#include "query/index_search.h"
#include "query/mem_table.h"
#include "query/record_compare.h"
#include "table/errors.h"

namespace notavo {
namespace {

void InsertAt(TzebIndex& index, int position, TzebRow* row) {
  index.References.insert(index.References.begin() + position, row);
}

void RemoveAt(TzebIndex& index, int position) {
  index.References.erase(index.References.begin() + position);
}

// Where a sorted index takes a record with these key values.
int SortedPosition(TzebCustomMemTable& table, const TzebIndex& index, TzebRow* values) {
  if (index.Count() == 0) return 0;
  const TzebIndexSearch search =
      SearchIndex(table, index, nullptr, values, KeyMatch::kEqualOrNext, HiddenRecords::kSearched);
  if (search.Result <= 0 || search.Position < index.Count() - 1) {
    return std::clamp(search.Position, 0, index.Count());
  }
  return index.Count();
}

// The position the new row takes; -1 when the index does not admit it. The
// hint is the 1-based record number the row goes before in row order, -1 to
// append.
int InsertIntoIndex(TzebCustomMemTable& table, TzebIndex& index, int hint, TzebRow* row) {
  if (!(index.Statuses & StatusBit(rsInserted))) return -1;
  int position = index.Count();
  if (index.Sorted) {
    position = SortedPosition(table, index, row);
  } else if (hint >= 0) {
    position = std::clamp(hint - 1, 0, index.Count());
  }
  InsertAt(index, position, row);
  return position;
}

// Where the stored row stands: at the hint when the reference there is the
// row itself, else where a search finds it.
int PositionOf(TzebCustomMemTable& table, const TzebIndex& index, int hint, TzebRow* stored) {
  if (hint >= 0 && hint < index.Count() && index.References[static_cast<size_t>(hint)] == stored) {
    return hint;
  }
  return SearchIndexForRecord(table, index, stored);
}

// The position the edited row has afterwards in a sorted index; -1 when the
// index no longer holds it. Only a change of the key moves the reference.
int MoveEditedRow(TzebCustomMemTable& table, TzebIndex& index, int hint, TzebRow* values,
                  TzebRow* stored) {
  const bool admits = (index.Statuses & StatusBit(rsModified)) != 0;
  const int position = PositionOf(table, index, hint, stored);
  if (admits && CompareIndexRecords(table, index.KeyFields, values, stored, TieBreak::kNone) == 0) {
    return position;
  }
  if (position >= 0) RemoveAt(index, position);
  if (!admits) return -1;
  const int target = SortedPosition(table, index, values);
  InsertAt(index, target, stored);
  return target;
}

// The position the row had; -1 when the index did not hold it.
int RemoveFromIndex(TzebCustomMemTable& table, TzebIndex& index, TzebRow* row) {
  if (index.Count() == 0) return -1;
  const int position = index.RowOrder ? SearchIndexForRecordId(index, row->UniqueId)
                                      : SearchIndexForRecord(table, index, row);
  if (position >= 0) RemoveAt(index, position);
  return position;
}

}  // namespace

void TzebMemTable::MaintainIndexes(IndexChange change, int position, TzebRow* new_row,
                                   TzebRow* old_row) {
  for (const auto& entry : indexes_.All()) {
    TzebIndex& index = *entry;
    const bool current = &index == current_index_;
    const bool maintained =
        !(index.CompareOptions & mtcoNonMaintained) &&
        ((EnableIndexes && index.Enabled) || (change == IndexChange::kDelete && current));
    if (change == IndexChange::kDelete) {
      // The row is freed next: no index may keep a reference to it, whether
      // it is maintained or not.
      const int removed_at = RemoveFromIndex(*this, index, old_row);
      if (!maintained) {
        index.Ordered = false;
      } else if (current && removed_at >= 0) {
        pending_reposition_pos_ = removed_at;
      }
      continue;
    }
    if (!maintained) {
      if (!(change == IndexChange::kEdit && index.RowOrder)) index.Ordered = false;
      continue;
    }
    // An index that missed changes stays unordered until it is rebuilt;
    // taking one more row would not make it whole.
    if (!index.Ordered) continue;
    if (change == IndexChange::kEdit && index.RowOrder) continue;  // an edit keeps row order
    const int hint = current ? position : -1;
    const int at = change == IndexChange::kInsert
                       ? InsertIntoIndex(*this, index, hint, new_row)
                       : MoveEditedRow(*this, index, hint, new_row, old_row);
    if (current && at >= 0) {
      pending_reposition_pos_ = at;
      new_row->RowPos = at;
    }
  }
}

void TzebMemTable::CheckUniqueKeys(TzebRow* row, TzebRow* stored) {
  if (!EnableIndexes) return;
  for (const auto& entry : indexes_.All()) {
    const TzebIndex& index = *entry;
    if (!index.Enabled || !(index.CompareOptions & mtcoUnique) ||
        (index.CompareOptions & mtcoNonMaintained)) {
      continue;
    }
    const TzebIndexSearch search =
        SearchIndex(*this, index, nullptr, row, KeyMatch::kEqual, HiddenRecords::kSearched);
    if (search.Found && index.References[static_cast<size_t>(search.Position)] != stored) {
      throw EMemTableDupKey("Duplicate index value. Operation aborted.");
    }
  }
}

}  // namespace notavo
