/*
 * Registers the snapshot with its storage on construction and removes it on destruction, allowing
 * only one at a time. The kept_ map redirects Visit from a row rewritten or removed since to the
 * state the snapshot kept. The storage calls KeepBeforeRewrite and TakeRemovedRow under its lock.
 * Visit takes the same lock, and ending the snapshot frees every kept entry.
 */
#include "table/row_snapshot.h"

#include <algorithm>
#include <utility>

#include "table/common.h"
#include "table/errors.h"
#include "table/row.h"

namespace notavo {

// Rows whose UniqueId is below NextUniqueId at this moment count as the snapshot's own;
// NextUniqueId 100 makes ids 0 to 99 own and id 100 a later row.
RowSnapshot::RowSnapshot(TzebCommon& storage, std::vector<TzebRow*> rows)
    : storage_(storage), rows_(std::move(rows)), first_later_id_(storage.NextUniqueId) {
  StorageLock lock(storage_);
  if (storage_.Snapshot() != nullptr) {
    throw EMemTableError("The rows are already being read by another snapshot.");
  }
  storage_.SetSnapshot(this);
}

RowSnapshot::~RowSnapshot() {
  StorageLock lock(storage_);
  storage_.SetSnapshot(nullptr);
  FreeKeptRows();
}

void RowSnapshot::Visit(size_t first, size_t count,
                        const std::function<void(TzebRow&)>& visit) const {
  StorageLock lock(storage_);
  const size_t end = std::min(rows_.size(), first + count);
  for (size_t position = first; position < end; ++position) {
    TzebRow* row = rows_[position];
    if (row == nullptr) continue;
    if (!kept_.empty()) {
      if (const auto kept = kept_.find(row); kept != kept_.end()) row = kept->second;
    }
    visit(*row);
  }
}

bool RowSnapshot::IsOwnRow(const TzebRow* row) const {
  return row->UniqueId >= 0 && row->UniqueId < first_later_id_;
}

void RowSnapshot::KeepBeforeRewrite(TzebRow* row) {
  if (!IsOwnRow(row) || kept_.contains(row)) return;
  TzebRow* copy = storage_.CloneRow(row, true);
  try {
    kept_.emplace(row, copy);
  } catch (...) {
    storage_.FreeRow(copy, TzebCommon::RowParts::kWithBlocks);
    throw;
  }
}

bool RowSnapshot::TakeRemovedRow(TzebRow* row) {
  // A row rewritten before it went is already kept as it stood.
  if (!IsOwnRow(row) || kept_.contains(row)) return false;
  kept_.emplace(row, row);
  return true;
}

void RowSnapshot::FreeKeptRows() {
  for (const auto& [row, kept] : kept_) {
    // A removed row goes as a delete would have freed it; a copy owns only its blocks.
    storage_.FreeRow(kept, kept == row ? TzebCommon::RowParts::kWithBlocksAndVersions
                                       : TzebCommon::RowParts::kWithBlocks);
  }
  kept_.clear();
}

}  // namespace notavo
