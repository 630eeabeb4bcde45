// The memory table's settings, opening and closing, record buffers, and the
// posts and deletes that change its rows, each noted in the one-row change
// journal when it changed one row.
#include "table/mem_table.h"

#include <algorithm>

#include "table/errors.h"

namespace notavo {

// current_index_ takes the row-order index that indexes_ makes in its constructor, so indexes_
// must be constructed first, which the member declaration order decides. Definition changes resync
// the indexes only while the table is open.
TzebCustomMemTable::TzebCustomMemTable(std::string name)
    : TDataSet(std::move(name)),
      common_(std::make_unique<TzebCommon>(this)),
      current_index_(&indexes_.RowOrderIndex()),
      index_defs_([this] {
        if (Active()) SyncIndexesWithDefs();
      }) {}

// An exception must not leave a destructor, so a failing Close is reported instead.
TzebCustomMemTable::~TzebCustomMemTable() {
  if (Active()) {
    try {
      Close();
    } catch (const std::exception& error) {
      ReportApplicationError(error);
    }
  }
}

// ---------------------------------------------------------------- settings

void TzebCustomMemTable::CheckClosed() const {
  if (Active()) throw EMemTableError("Table must be closed for this operation.");
}

void TzebCustomMemTable::SetAutoIncMinValue(int32_t value) {
  common_->AutoIncMinValue = value;
  // The counter never stays below the new minimum. With LastAutoInc 5 and a new minimum 100, it
  // becomes 99 and the next record gets 100. A lower minimum leaves the counter alone.
  if (value > common_->LastAutoInc) common_->LastAutoInc = value - 1;
}

void TzebCustomMemTable::SetPerformance(TzebPerformance value) {
  // Setting the current value is accepted on an open table; only a real change needs it closed.
  if (value == common_->Performance) return;
  CheckClosed();
  common_->Performance = value;
}

void TzebCustomMemTable::SetStandalone(bool value) {
  if (value == common_->Standalone) return;
  CheckClosed();
  // A storage with more than one attached table keeps its setting.
  if (common_->AttachedTables().size() > 1)
    throw EMemTableError("Children are attached to this table.");
  common_->Standalone = value;
}

void TzebCustomMemTable::SetAttachMaxCount(int value) {
  if (value == common_->AttachMaxCount) return;
  // The range check comes first, so zero or a negative count fails even on an open table.
  if (value <= 0) throw ERangeError("Invalid argument.");
  CheckClosed();
  common_->AttachMaxCount = value;
}

// ---------------------------------------------------------------- opening and closing

void TzebCustomMemTable::RestartAutoInc() {
  // Only the first ftAutoInc field is tracked. The counter restarts one below the minimum, so the
  // first new record gets AutoIncMinValue.
  auto_inc_field_ = nullptr;
  common_->LastAutoInc = common_->AutoIncMinValue - 1;
  for (const auto& field : Fields()) {
    if (field->DataType() == FieldType::ftAutoInc) {
      auto_inc_field_ = field.get();
      break;
    }
  }
}

void TzebCustomMemTable::InternalInitFieldDefs() {
  RestartAutoInc();
}

void TzebCustomMemTable::InternalOpen() {
  StorageLock lock(*common_);
  if (FieldDefs().empty()) throw EMemTableError("There must be at least one field");
  if (static_cast<int>(FieldDefs().size()) > ZEB_MAX_FIELDS) {
    throw EMemTableError("Too many fielddefs. Please raise ZEB_MAX_FIELDS value.");
  }
  // The fields must exist before RestartAutoInc looks for the counter field. The layout is then
  // built, and the indexes and cursor start empty.
  CreateFields();
  RestartAutoInc();
  common_->BuildRowLayout(FieldDefs(), OnSetupField);
  open_ = true;
  row_cursor_ = -1;
  pending_reposition_pos_ = -1;
  indexes_.Reset();
  current_index_ = &indexes_.RowOrderIndex();
  // Cleared so that the next close runs the before-close handler again.
  before_close_ran_ = false;
}

void TzebCustomMemTable::DoAfterOpen() {
  UpdateNeedsFiltering();
  TDataSet::DoAfterOpen();
}

// DoBeforeClose and InternalClose both come here, so the inherited handler runs once per close,
// whichever path arrives first.
void TzebCustomMemTable::RunBeforeCloseOnce() {
  if (before_close_ran_) return;
  before_close_ran_ = true;
  TDataSet::DoBeforeClose();
}

void TzebCustomMemTable::DoBeforeClose() {
  // A pending edit or insert is cancelled, not posted, when the table closes.
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
  RunBeforeCloseOnce();
}

void TzebCustomMemTable::InternalClose() {
  RunBeforeCloseOnce();
  {
    // The lock covers only the emptying; the index and cursor resets that follow run outside it.
    StorageLock lock(*common_);
    EmptyTable();
  }
  row_cursor_ = -1;
  indexes_.Reset();
  current_index_ = &indexes_.RowOrderIndex();
  open_ = false;
  auto_inc_field_ = nullptr;
}

void TzebCustomMemTable::EmptyTable() {
  // Emptying is refused while a snapshot read depends on the rows.
  common_->RefuseEmptyingWhileSnapshotReads();
  ReportProgress(0, mtpcEmpty);
  DisableControls();
  // Controls are enabled again on both paths, so a failure does not leave them disabled. The 100
  // percent report comes only on success.
  try {
    if (State() != TDataSetState::dsBrowse && State() != TDataSetState::dsInactive)
      CheckBrowseMode();
    ClearBuffers();
    DataEvent(TDataEvent::deDataSetChange);
    // Every index drops its borrowed references before ClearRows frees the rows they point to.
    for (const auto& index : indexes_.All()) index->References.clear();
    row_cursor_ = -1;
    pending_reposition_pos_ = -1;
    common_->ClearRows();
    ++rows_version_;
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  ReportProgress(100, mtpcEmpty);
}

void TzebCustomMemTable::ReportProgress(int percent, TzebProgressCode code) {
  // Reports only when a handler is set and the flag for this code is among ProgressFlags.
  if (OnProgress && (ProgressFlags & ProgressFlag(code))) OnProgress(*this, percent, code);
}

// ---------------------------------------------------------------- record buffers

RecordBuffer TzebCustomMemTable::AllocRecordBuffer() {
  return common_->AllocRow();
}

void TzebCustomMemTable::FreeRecordBuffer(RecordBuffer buffer) {
  // A record buffer is freed together with its blocks.
  common_->FreeRow(buffer, TzebCommon::RowParts::kWithBlocks);
}

void TzebCustomMemTable::InternalInitRecord(RecordBuffer buffer) {
  common_->FreeVarData(buffer);
  common_->ResetRow(buffer);
}

TBookmarkFlag TzebCustomMemTable::GetBookmarkFlag(RecordBuffer buffer) {
  // The flag is the byte right after the row pointer in this table's bookmark entry of the buffer;
  // table_id_ selects the entry.
  return static_cast<TBookmarkFlag>(common_->BookmarkEntry(buffer, table_id_)[sizeof(TzebRow*)]);
}

void TzebCustomMemTable::SetBookmarkFlag(RecordBuffer buffer, TBookmarkFlag flag) {
  common_->BookmarkEntry(buffer, table_id_)[sizeof(TzebRow*)] = static_cast<uint8_t>(flag);
}
// ---------------------------------------------------------------- editing

void TzebCustomMemTable::DoBeforeInsert() {
  // Remembered so that InternalPost can hand the insert position to index maintenance.
  insert_pos_ = RecNo();
  TDataSet::DoBeforeInsert();
}

void TzebCustomMemTable::DoOnNewRecord() {
  for (const auto& field : Fields()) {
    // Defaults are assigned as text before the inherited handler, so the handler can overwrite
    // them. Large-integer fields get no default.
    if (field->DataType() == FieldType::ftLargeint) continue;
    if (!field->DefaultExpression().empty()) field->SetAsString(field->DefaultExpression());
  }
  TDataSet::DoOnNewRecord();
  // Assigned after the handler, so the next number replaces whatever the handler set, unless
  // KeepLoadedAutoInc is on. The counter advances only in DoBeforePost.
  if (auto_inc_field_ != nullptr && !KeepLoadedAutoInc) {
    auto_inc_field_->SetAsInteger(common_->LastAutoInc + 1);
  }
}

void TzebCustomMemTable::DoBeforePost() {
  TDataSet::DoBeforePost();
  if (auto_inc_field_ == nullptr) return;
  StorageLock lock(*common_);
  // The value after the slot's first byte is read only when that byte is nonzero. The counter only
  // grows: posting 7 when it is 10 leaves 10, while posting 12 makes it 12.
  const uint8_t* slot = SlotOf(ActiveBuffer(), *auto_inc_field_);
  if (slot != nullptr && slot[0] != 0) {
    common_->LastAutoInc = std::max(common_->LastAutoInc, ReadValue<int32_t>(slot + 1));
  }
}

void TzebCustomMemTable::InternalPost() {
  CheckRequiredFields();
  StorageLock lock(*common_);
  TzebRow* buffer = ActiveBuffer();
  if (State() == TDataSetState::dsEdit) {
    TzebRow* stored = CurrentIndex().References[static_cast<size_t>(row_cursor_)];
    CheckUniqueKeys(buffer, stored);
    if (Modified()) {
      buffer->RowStatus = rsModified;
      // With versioning, a copy of the stored row becomes the prior version. In
      // mtvmAllSinceCheckPoint mode this happens on every modification; otherwise only when the
      // stored row has none yet.
      if (common_->EnableVersioning &&
          (common_->VersioningMode == TzebVersioningMode::mtvmAllSinceCheckPoint ||
           stored->PriorVersion == nullptr)) {
        buffer->PriorVersion = common_->CloneRow(stored, true);
      }
    }
    const int before = row_cursor_;
    // Maintenance runs while the stored row still holds the old values and the buffer the new
    // ones, before the buffer's data moves into the stored row.
    MaintainIndexes(IndexChange::kEdit, before, buffer, stored);
    common_->KeepBeforeRewrite(stored);
    common_->MoveVarData(buffer, stored);
    ++rows_version_;
    stored->RowFlags |= TzebRow::kStoredFlag;
    stored->TransLevel = common_->TransLevel;
    // The row is looked for first at its old position, then at the position maintenance noted. The
    // journal records old and new positions only when one of them holds it.
    const int after = PlaceInCurrentIndex(stored, {before, pending_reposition_pos_});
    if (after >= 0) row_changes_.Record(rows_version_, {before, after, stored->SlotId});
    return;
  }
  // Insert: the new row takes over the buffer's blocks instead of copies of them.
  CheckUniqueKeys(buffer, nullptr);
  // The row is cloned without blocks, and the buffer's blocks are moved over. If AddRow fails,
  // they go back to the buffer, so only the bare row is freed.
  TzebRow* row = common_->CloneRow(buffer, false);
  common_->TakeBlocks(buffer, row);
  try {
    common_->AddRow(row);
  } catch (...) {
    common_->TakeBlocks(row, buffer);
    common_->FreeRow(row, TzebCommon::RowParts::kRowOnly);
    throw;
  }
  row->TransLevel = common_->TransLevel;
  row->RowFlags |= TzebRow::kStoredFlag;
  ++rows_version_;
  // A buffer flagged bfEOF was appended, so maintenance gets -1 instead of the position saved in
  // DoBeforeInsert.
  const bool appended = GetBookmarkFlag(buffer) == TBookmarkFlag::bfEOF;
  MaintainIndexes(IndexChange::kInsert, appended ? -1 : insert_pos_, row, nullptr);
  const int after = PlaceInCurrentIndex(row, {pending_reposition_pos_});
  // A before position of -1 marks an insertion in the journal.
  if (after >= 0) row_changes_.Record(rows_version_, {-1, after, row->SlotId});
}

void TzebCustomMemTable::InternalDelete() {
  StorageLock lock(*common_);
  TzebRow* stored = CurrentIndex().References[static_cast<size_t>(row_cursor_)];
  const int before = row_cursor_;
  const int count_before = CurrentIndex().Count();
  MaintainIndexes(IndexChange::kDelete, before, nullptr, stored);
  ++rows_version_;
  // The row left the current index from where the cursor had it.
  if (CurrentIndex().Count() == count_before - 1 && pending_reposition_pos_ == before)
    row_changes_.Record(rows_version_, {before, -1, stored->SlotId});
  // With versioning, the row stays stored, marked rsDeleted with a prior-version copy, and is
  // counted in DeletedVersions. Without versioning, it is unstored and freed at once.
  if (common_->EnableVersioning) {
    common_->KeepBeforeRewrite(stored);
    stored->PriorVersion = common_->CloneRow(stored, true);
    stored->RowStatus = rsDeleted;
    stored->TransLevel = common_->TransLevel;
    ++common_->DeletedVersions;
    return;
  }
  common_->UnstoreRow(stored);
  common_->FreeRemovedRow(stored);
}

void TzebCustomMemTable::DoAfterPost() {
  // The cursor follows the row to where maintenance placed it only when AutoReposition is on and a
  // position is pending.
  if (AutoReposition && pending_reposition_pos_ >= 0) {
    row_cursor_ = pending_reposition_pos_;
    pending_reposition_pos_ = -1;
    Resync(ResyncMode::kNearest);
  }
  TDataSet::DoAfterPost();
}

void TzebCustomMemTable::DoAfterDelete() {
  // Cleared so that a later post does not reuse a position from before the delete.
  pending_reposition_pos_ = -1;
  TDataSet::DoAfterDelete();
}

// Candidates are tried in the order given, and any out of range, including -1, are skipped. With
// {3, 5} and the row at 5, the result is 5.
int TzebCustomMemTable::PlaceInCurrentIndex(TzebRow* row, std::initializer_list<int> candidates) {
  const std::vector<TzebRow*>& rows = CurrentIndex().References;
  for (const int position : candidates) {
    if (position >= 0 && position < static_cast<int>(rows.size()) &&
        rows[static_cast<size_t>(position)] == row)
      return position;
  }
  return -1;
}

}  // namespace notavo
