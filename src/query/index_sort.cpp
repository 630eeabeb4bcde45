/*
 * Sorts an index's references into key order in place, then checks a unique index for equal
 * neighbours. IndexSorter compares with a position tie-break, so rows with equal keys still get a
 * defined order.
 */
#include "query/index_sort.h"

#include <utility>
#include <vector>

#include "query/record_compare.h"
#include "table/errors.h"
#include "table/mem_table.h"

namespace notavo {
namespace {

class IndexSorter {
 public:
  IndexSorter(TzebCustomMemTable& table, TzebIndex& index)
      : table_(table), fields_(index.KeyFields), rows_(index.References) {}

  void Sort() {
    if (rows_.size() < 2) return;
    QuickSort(0, static_cast<int>(rows_.size()) - 1);
    InsertionPass();
  }

 private:
  bool Before(TzebRow* a, TzebRow* b) const { return Compare(a, b) < 0; }
  int Compare(TzebRow* a, TzebRow* b) const {
    return CompareIndexRecords(table_, fields_, a, b, TieBreak::kByPosition);
  }
  void Swap(int a, int b) {
    std::swap(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]);
  }
  TzebRow* At(int position) const { return rows_[static_cast<size_t>(position)]; }

  // The first, middle and last entries are ordered among themselves and the
  // middle one becomes the pivot in the next-to-last place, so the first and
  // last entries stop both scans. The smaller side is sorted first, which
  // keeps the recursion shallow on any input.
  void QuickSort(int first, int last) {
    // Ranges of five or fewer entries stay as they are. After partitioning, every entry lies near
    // its place, so InsertionPass moves each one only a short way.
    while (last - first > 4) {
      const int middle = (first + last) / 2;
      if (Before(At(middle), At(first))) Swap(middle, first);
      if (Before(At(last), At(first))) Swap(last, first);
      if (Before(At(last), At(middle))) Swap(last, middle);
      // After the median of three, At(first) <= pivot <= At(last). The up scan therefore stops at
      // last-1 at the latest, and the down scan stops at first, so neither runs off the range.
      Swap(middle, last - 1);
      TzebRow* pivot = At(last - 1);
      int up = first;
      int down = last - 1;
      for (;;) {
        while (Before(At(++up), pivot)) {
        }
        while (Before(pivot, At(--down))) {
        }
        if (down < up) break;
        Swap(up, down);
      }
      // The pivot goes to up, its final place: every entry before it sorts no later than it, and
      // every entry after it sorts no earlier.
      Swap(up, last - 1);
      // Recursing on the smaller side and looping on the larger one keeps the depth within log2 of
      // the count.
      if (up - first < last - up) {
        QuickSort(first, up - 1);
        first = up + 1;
      } else {
        QuickSort(up + 1, last);
        last = up - 1;
      }
    }
  }

  void InsertionPass() {
    for (size_t i = 1; i < rows_.size(); ++i) {
      TzebRow* row = rows_[i];
      size_t j = i;
      for (; j > 0 && Before(row, rows_[j - 1]); --j) rows_[j] = rows_[j - 1];
      rows_[j] = row;
    }
  }

  TzebCustomMemTable& table_;
  const TzebFieldList& fields_;
  std::vector<TzebRow*>& rows_;
};

// After the sort, equal keys are neighbours, so comparing each neighbouring pair without a
// tie-break finds any duplicate.
void CheckNoDuplicates(TzebCustomMemTable& table, const TzebIndex& index) {
  for (int position = 1; position < index.Count(); ++position) {
    TzebRow* before = index.References[static_cast<size_t>(position - 1)];
    TzebRow* row = index.References[static_cast<size_t>(position)];
    if (CompareIndexRecords(table, index.KeyFields, before, row, TieBreak::kNone) == 0) {
      throw EMemTableDupKey("Duplicate index value. Operation aborted.");
    }
  }
}

}  // namespace

void SortIndex(TzebCustomMemTable& table, TzebIndex& index) {
  table.ReportProgress(0, mtpcSort);
  {
    StorageLock lock(table.Common());
    IndexSorter(table, index).Sort();
    index.Ordered = true;
  }
  table.ReportProgress(100, mtpcSort);
  if (index.CompareOptions & mtcoUnique) CheckNoDuplicates(table, index);
}

}  // namespace notavo
