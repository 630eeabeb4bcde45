/*
 * Searches an index for a key record and finds a stored record's position in an index. SearchIndex
 * chooses between halving and a scan, holds the storage lock, and reports search progress at 0 and
 * 100. KeySearch compares whole keys and, when asked, passes over the records the table's filter
 * hides. SearchIndexForRecord uses a key search only to choose where a scan by identifier starts.
 */
#include "query/index_search.h"

#include "query/record_compare.h"
#include "table/mem_table.h"

namespace notavo {
namespace {

// Indexes this small are searched record by record even when sorted.
constexpr int kSequentialSearchLimit = 20;
// A scan reports progress every 100 positions as a percentage of the count, for example 300 of
// 1200 reports 25.
constexpr int kProgressStep = 100;

class KeySearch {
 public:
  KeySearch(TzebCustomMemTable& table, const TzebIndex& index, const TzebFieldList& fields,
            TzebRow* key, KeyMatch match, HiddenRecords hidden)
      : table_(table),
        index_(index),
        fields_(fields),
        key_(key),
        nearest_(match == KeyMatch::kEqualOrNext),
        respect_filter_(hidden == HiddenRecords::kPassedOver) {}

  TzebIndexSearch Sequential() const {
    TzebIndexSearch search;
    const int count = index_.Count();
    for (int position = 0; position < count; ++position) {
      if (position > 0 && position % kProgressStep == 0) {
        table_.ReportProgress(position * 100 / count, mtpcSearch);
      }
      search.Result = Compare(position);
      const bool match = search.Result == 0 && Visible(position);
      // With kEqualOrNext, the first record the key sorts before also ends the scan, since in an
      // ordered index that is where the key belongs. An equal record that the filter hides does
      // not end it.
      if (match || (nearest_ && search.Result < 0)) {
        search.Found = true;
        search.Position = position;
        return search;
      }
    }
    // Nothing matched, so the position is the count: the key would go at the end.
    search.Position = count;
    return search;
  }

  TzebIndexSearch Binary() const {
    TzebIndexSearch search;
    int low = 0;
    int high = index_.Count() - 1;
    while (low <= high) {
      int middle = (low + high) / 2;
      search.Result = Compare(middle);
      if (search.Result < 0) {
        high = middle - 1;
      } else if (search.Result > 0) {
        low = middle + 1;
      } else {
        while (middle > 0 && Compare(middle - 1) == 0) --middle;
        search.Found = true;
        search.Position = middle;
        break;
      }
    }
    // When nothing matched, low is the insertion place. For example, with keys 10, 20, 30 and key
    // 25: middle 1 gives low 2, then middle 2 gives high 1, and the search ends with low 2.
    if (!search.Found) search.Position = low;
    if (respect_filter_ && search.Position < index_.Count() && !Visible(search.Position)) {
      SkipHidden(search);
    }
    return search;
  }

 private:
  // Whole keys, also for the nearest record: a key cut to the length of a
  // shorter one would stop at records that the key only begins, which in a
  // descending index lie before its place.
  int Compare(int position) const {
    return CompareIndexRecords(table_, fields_, key_, Row(position), TieBreak::kNone);
  }

  bool Visible(int position) const {
    return !respect_filter_ || table_.AcceptRecord(Row(position), false);
  }

  TzebRow* Row(int position) const { return index_.References[static_cast<size_t>(position)]; }

  // From a hidden record on, the next visible one that still matches the key.
  void SkipHidden(TzebIndexSearch& search) const {
    search.Found = false;
    for (int position = search.Position + 1; position < index_.Count(); ++position) {
      const int result = Compare(position);
      // A record that no longer equals the key ends the skip with Found false. For a nearest
      // search, the skip goes on while the key still sorts before the record.
      if (result != 0 && !(nearest_ && result < 0)) return;
      if (Visible(position)) {
        search = {result, true, position};
        return;
      }
    }
  }

  TzebCustomMemTable& table_;
  const TzebIndex& index_;
  const TzebFieldList& fields_;
  TzebRow* key_;
  bool nearest_;
  bool respect_filter_;
};

}  // namespace

TzebIndexSearch SearchIndex(TzebCustomMemTable& table, const TzebIndex& index,
                            const TzebFieldList* key_fields, TzebRow* key, KeyMatch match,
                            HiddenRecords hidden) {
  table.ReportProgress(0, mtpcSearch);
  TzebIndexSearch search;
  {
    StorageLock lock(table.Common());
    if (index.Count() > 0) {
      const KeySearch key_search(
          table, index, key_fields != nullptr ? *key_fields : index.KeyFields, key, match, hidden);
      // Halving needs references in key order, which a row-order index does not keep, so that
      // index is scanned.
      const bool by_halves =
          index.Ordered && !index.RowOrder && index.Count() > kSequentialSearchLimit;
      search = by_halves ? key_search.Binary() : key_search.Sequential();
    }
  }
  table.ReportProgress(100, mtpcSearch);
  return search;
}

int SearchIndexForRecord(TzebCustomMemTable& table, const TzebIndex& index, TzebRow* row) {
  StorageLock lock(table.Common());
  int from = 0;
  if (index.Ordered && index.Count() > 5) {
    if (index.RowOrder) return SearchIndexForRecordId(index, row->UniqueId);
    const TzebIndexSearch search =
        SearchIndex(table, index, nullptr, row, KeyMatch::kEqual, HiddenRecords::kSearched);
    // Equal keys sit together, so the scan by identifier starts at the first of them. If the key
    // is not found, or the index is small or unordered, the scan starts at 0.
    if (search.Found) from = search.Position;
  }
  return ScanIndexForRecordId(index, row->UniqueId, from);
}

}  // namespace notavo
