/*
 * Holds the index machinery of the memory table. It converts definition options to whole-index
 * compare options, and those to per-field key options. The definitions list calls its owner's
 * callback after every Add and Clear. The index collection always keeps the row-order index, made
 * in its constructor, in its first slot. Lookups find a row's position by its unique identifier.
 * Indexes hold only borrowed row pointers, so Reset and Remove drop references and index objects
 * but never rows.
 */
#include "table/index.h"

#include <algorithm>

#include "text/character_rules.h"

namespace notavo {
namespace {

// Binary search assuming identifiers rise (or fall) along the index.
int BinarySearchById(const TzebIndex& index, int32_t unique_id, bool ascending) {
  // The middle rounds up, so with low 0 and high 1 position 1 is tested first. When ascending is
  // false, finding a smaller identifier moves the search to the lower half.
  int low = 0;
  int high = index.Count() - 1;
  while (low <= high) {
    const int middle = (low + high + 1) / 2;
    const int32_t found = index.References[static_cast<size_t>(middle)]->UniqueId;
    if (found == unique_id) return middle;
    if ((found < unique_id) == ascending) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

}  // namespace

// The bits differ between the two enums, so each option is mapped by name. ixPrimary and
// ixExpression have no counterpart and are dropped; ixUnique|ixDescending gives
// mtcoUnique|mtcoDescending.
TzebMemTableCompareOptions CompareOptionsOf(TIndexOptions options) {
  TzebMemTableCompareOptions compare = 0;
  if (options & ixUnique) compare |= mtcoUnique;
  if (options & ixDescending) compare |= mtcoDescending;
  if (options & ixCaseInsensitive) compare |= mtcoCaseInsensitive;
  if (options & ixNonMaintained) compare |= mtcoNonMaintained;
  return compare;
}

// mtcoUnique and mtcoNonMaintained concern the whole index and are not carried to fields.
TzebifoOptions FieldOptionsOf(TzebMemTableCompareOptions options) {
  TzebifoOptions field = 0;
  if (options & mtcoDescending) field |= mtifoDescending;
  if (options & mtcoCaseInsensitive) field |= mtifoCaseInsensitive;
  if (options & mtcoPartialKey) field |= mtifoPartial;
  if (options & mtcoIgnoreNullKey) field |= mtifoIgnoreNull;
  if (options & mtcoIgnoreLocale) field |= mtifoIgnoreLocale;
  return field;
}

void TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options) {
  items_.push_back({std::move(name), std::move(fields), options});
  // The callback runs after the item is stored, so the owner sees the new definition. A duplicate
  // name is stored too, and Find returns the earlier one.
  on_change_();
}

void TIndexDefs::Clear() {
  items_.clear();
  on_change_();
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const {
  for (const TIndexDef& item : items_) {
    // The first match wins when two names differ only in letter case.
    if (SameText(item.Name, name)) return &item;
  }
  return nullptr;
}

// The row-order index exists and is marked ordered from construction on, so RowOrderIndex() can
// read front() at once.
TzebIndexes::TzebIndexes() {
  auto row_order = std::make_unique<TzebIndex>();
  row_order->Name = std::string(kRowOrderIndexName);
  row_order->RowOrder = true;
  row_order->Internal = true;
  row_order->Ordered = true;
  indexes_.push_back(std::move(row_order));
}

TzebIndex* TzebIndexes::Find(std::string_view name) const {
  for (const auto& index : indexes_) {
    if (SameText(index->Name, name)) return index.get();
  }
  return nullptr;
}

TzebIndex& TzebIndexes::Add(std::unique_ptr<TzebIndex> index) {
  indexes_.push_back(std::move(index));
  return *indexes_.back();
}

void TzebIndexes::Remove(const TzebIndex* index) {
  // The search starts after the first entry, so passing the row-order index, or an index not in
  // the collection, does nothing.
  auto found = std::find_if(indexes_.begin() + 1, indexes_.end(),
                            [index](const auto& item) { return item.get() == index; });
  if (found != indexes_.end()) indexes_.erase(found);
}

void TzebIndexes::Reset() {
  // Shrinking to one destroys every added index object. The row-order index stays, is emptied, and
  // is marked ordered again.
  indexes_.resize(1);
  indexes_.front()->References.clear();
  indexes_.front()->Ordered = true;
}

int ScanIndexForRecordId(const TzebIndex& index, int32_t unique_id, int from) {
  for (int position = from; position < index.Count(); ++position) {
    if (index.References[static_cast<size_t>(position)]->UniqueId == unique_id) return position;
  }
  return -1;
}

int SearchIndexForRecordId(const TzebIndex& index, int32_t unique_id) {
  // Only an ordered row-order index is searched by halves. Both directions are tried because the
  // order of identifiers is not recorded. If neither search finds the row, a full scan still gives
  // the right answer.
  if (index.Ordered && index.RowOrder) {
    int position = BinarySearchById(index, unique_id, true);
    if (position < 0) position = BinarySearchById(index, unique_id, false);
    if (position >= 0) return position;
  }
  return ScanIndexForRecordId(index, unique_id, 0);
}

}  // namespace notavo
