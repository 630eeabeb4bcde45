// Filling an index from the stored rows.
#include "query/index_sort.h"
#include "query/mem_table.h"

namespace notavo {

// Rows enter without a cursor position, so that a sort orders rows with
// equal keys by their identifiers, the order they were stored in.
void TzebMemTable::LoadIndex(TzebIndex& index) {
  index.References.clear();
  index.References.reserve(common_->Rows().size());
  for (TzebRow* row : common_->Rows()) {
    if (row == nullptr || !index.Admits(*row)) continue;
    if (row->RowStatus == rsDeleted && !common_->EnableVersioning) continue;
    row->RowPos = -1;
    index.References.push_back(row);
  }
  index.Ordered = false;
}

void TzebMemTable::RebuildIndex(TzebIndex& index) {
  if (!open_) {
    index.Ordered = true;
    return;
  }
  StorageLock lock(*common_);
  LoadIndex(index);
  if (&index == current_index_) {
    if (row_cursor_ >= index.Count()) row_cursor_ = index.Count() - 1;
    ++rows_version_;
  }
  if (index.Sorted && index.Count() > 0) {
    SortIndex(*this, index);
  } else {
    index.Ordered = true;
  }
}

void TzebMemTable::RebuildIndexes() {
  StorageLock lock(*common_);
  const uint64_t before = rows_version_;
  for (const auto& index : indexes_.All()) RebuildIndex(*index);
  ++rows_version_;
  // As after a load: the rows are ordered anew, their values are as they were.
  known_characters_.KeepAcrossReorder(before, rows_version_);
}

}  // namespace notavo
