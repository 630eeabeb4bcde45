#include "table/mem_table.h"

#include <algorithm>
#include <cstring>

#include "table/blob_stream.h"
#include "table/errors.h"
#include "table/var_block.h"

namespace notavo {

// A bookmark: the stored row, the storage's DataId when it was taken, and the
// row's identifier. The identifier lets a bookmark be checked without touching
// a row that may have been freed since.
struct TzebCustomMemTable::BookmarkData {
  TzebRow* Row;
  uint32_t DataId;
  int32_t UniqueId;
};

namespace {

bool IsWritableState(TDataSetState state) {
  switch (state) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
      return true;
    default:
      return false;
  }
}

// Without a compression event, a block keeps of a string its characters up
// to and including the first zero, of a wide string its count and the
// counted bytes, of any other value all its bytes: never the unused rest of
// the field's room.
size_t StoredLength(FieldType type, const uint8_t* bytes, size_t size) {
  if (type == FieldType::ftString || type == FieldType::ftFixedChar) {
    const void* zero = std::memchr(bytes, 0, size);
    return zero == nullptr ? size : static_cast<const uint8_t*>(zero) - bytes + 1;
  }
  if (type == FieldType::ftWideString && size >= 4) {
    return std::min<size_t>(size, 4 + static_cast<size_t>(ReadValue<uint32_t>(bytes)));
  }
  return size;
}

TzebCommon::ValueKind ValueKindOf(const TField& field) {
  return field.IsBlob() ? TzebCommon::ValueKind::kBlob : TzebCommon::ValueKind::kField;
}

}  // namespace

TzebCustomMemTable::TzebCustomMemTable(std::string name)
    : TDataSet(std::move(name)),
      common_(std::make_unique<TzebCommon>(this)),
      current_index_(&indexes_.RowOrderIndex()),
      index_defs_([this] {
        if (Active()) SyncIndexesWithDefs();
      }) {}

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
  if (value > common_->LastAutoInc) common_->LastAutoInc = value - 1;
}

void TzebCustomMemTable::SetPerformance(TzebPerformance value) {
  if (value == common_->Performance) return;
  CheckClosed();
  common_->Performance = value;
}

void TzebCustomMemTable::SetStandalone(bool value) {
  if (value == common_->Standalone) return;
  CheckClosed();
  if (common_->AttachedTables().size() > 1)
    throw EMemTableError("Children are attached to this table.");
  common_->Standalone = value;
}

void TzebCustomMemTable::SetAttachMaxCount(int value) {
  if (value == common_->AttachMaxCount) return;
  if (value <= 0) throw ERangeError("Invalid argument.");
  CheckClosed();
  common_->AttachMaxCount = value;
}

// ---------------------------------------------------------------- opening and closing

void TzebCustomMemTable::RestartAutoInc() {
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
  CreateFields();
  RestartAutoInc();
  common_->BuildRowLayout(FieldDefs(), OnSetupField);
  open_ = true;
  row_cursor_ = -1;
  pending_reposition_pos_ = -1;
  indexes_.Reset();
  current_index_ = &indexes_.RowOrderIndex();
  before_close_ran_ = false;
}

void TzebCustomMemTable::DoAfterOpen() {
  UpdateNeedsFiltering();
  TDataSet::DoAfterOpen();
}

void TzebCustomMemTable::RunBeforeCloseOnce() {
  if (before_close_ran_) return;
  before_close_ran_ = true;
  TDataSet::DoBeforeClose();
}

void TzebCustomMemTable::DoBeforeClose() {
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
  RunBeforeCloseOnce();
}

void TzebCustomMemTable::InternalClose() {
  RunBeforeCloseOnce();
  {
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
  ReportProgress(0, mtpcEmpty);
  DisableControls();
  try {
    if (State() != TDataSetState::dsBrowse && State() != TDataSetState::dsInactive)
      CheckBrowseMode();
    ClearBuffers();
    DataEvent(TDataEvent::deDataSetChange);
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
  if (OnProgress && (ProgressFlags & ProgressFlag(code))) OnProgress(*this, percent, code);
}

// ---------------------------------------------------------------- record buffers

RecordBuffer TzebCustomMemTable::AllocRecordBuffer() {
  return common_->AllocRow();
}

void TzebCustomMemTable::FreeRecordBuffer(RecordBuffer buffer) {
  common_->FreeRow(buffer, TzebCommon::RowParts::kWithBlocks);
}

void TzebCustomMemTable::InternalInitRecord(RecordBuffer buffer) {
  common_->FreeVarData(buffer);
  common_->ResetRow(buffer);
}

TBookmarkFlag TzebCustomMemTable::GetBookmarkFlag(RecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(common_->BookmarkEntry(buffer, table_id_)[sizeof(TzebRow*)]);
}

void TzebCustomMemTable::SetBookmarkFlag(RecordBuffer buffer, TBookmarkFlag flag) {
  common_->BookmarkEntry(buffer, table_id_)[sizeof(TzebRow*)] = static_cast<uint8_t>(flag);
}

// ---------------------------------------------------------------- working row and field access

TzebRow* TzebCustomMemTable::WorkingRow() {
  if (WorkingRowOverride != nullptr) return WorkingRowOverride;
  switch (State()) {
    case TDataSetState::dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsCurValue:
    case TDataSetState::dsBlockRead:
      return ActiveBuffer();
    case TDataSetState::dsSetKey:
      return key_row_;
    case TDataSetState::dsCalcFields:
      return calc_row_;
    case TDataSetState::dsFilter:
      return record_under_test_;
    case TDataSetState::dsOldValue: {
      TzebRow* buffer = ActiveBuffer();
      if (buffer == nullptr || buffer->SlotId < 0) return buffer;
      TzebRow* stored = common_->Rows()[static_cast<size_t>(buffer->SlotId)];
      while (stored != nullptr && stored->PriorVersion != nullptr) stored = stored->PriorVersion;
      return stored;
    }
    default:
      return nullptr;
  }
}

std::string_view TzebCustomMemTable::FieldText(TzebRow* row, const TField& field) {
  uint8_t* slot = SlotOf(row, field);
  if (slot == nullptr || slot[0] == 0) return {};
  if (!(common_->FieldFlags(field.FieldNo()) & kFieldVariableLength)) {
    const auto* text = reinterpret_cast<const char*>(slot + 1);
    return {text, strnlen(text, field.DataSize())};
  }
  const uint8_t* block = SlotBlock(slot);
  if (block == nullptr && row->SlotId >= 0 &&
      static_cast<size_t>(row->SlotId) < common_->Rows().size()) {
    if (TzebRow* stored = common_->Rows()[static_cast<size_t>(row->SlotId)]) {
      block = SlotBlock(SlotOf(stored, field));
    }
  }
  if (block == nullptr) return {};
  std::string_view text = BlockText(block);
  if (!field.IsBlob()) text = text.substr(0, text.find('\0'));
  return text;
}

uint8_t* TzebCustomMemTable::SlotOf(TzebRow* row, const TField& field) const {
  return common_->FieldSlot(row, field.FieldNo());
}

bool TzebCustomMemTable::GetFieldDataHook(const TField& field, void* destination) {
  StorageLock lock(*common_);
  if (!open_) return false;
  TzebRow* row = WorkingRow();
  uint8_t* slot = SlotOf(row, field);
  if (slot == nullptr || slot[0] == 0) return false;
  const bool variable_length = field.Kind() == FieldKind::fkData &&
                               (common_->FieldFlags(field.FieldNo()) & kFieldVariableLength);
  if (!variable_length) {
    if (destination != nullptr) std::memcpy(destination, slot + 1, field.DataSize());
    return true;
  }
  return ReadVariableLength(row, slot, field, destination);
}

bool TzebCustomMemTable::ReadVariableLength(TzebRow* row, uint8_t* slot, const TField& field,
                                            void* destination) {
  const uint8_t* block = SlotBlock(slot);
  if (block == nullptr) {
    if (row->SlotId >= 0) {
      TzebRow* stored = static_cast<size_t>(row->SlotId) < common_->Rows().size()
                            ? common_->Rows()[static_cast<size_t>(row->SlotId)]
                            : nullptr;
      if (stored != nullptr) block = SlotBlock(SlotOf(stored, field));
    } else if (destination != nullptr) {
      throw EMemTableInvalidRecord("Invalid record ");
    }
  }
  if (field.IsBlob() || destination == nullptr || block == nullptr) return true;
  std::string bytes(BlockText(block));
  if ((common_->FieldFlags(field.FieldNo()) & kFieldCompressed) && OnDecompressField) {
    OnDecompressField(*this, const_cast<TField&>(field), bytes);
  }
  std::memset(destination, 0, field.DataSize());
  std::memcpy(destination, bytes.data(), std::min(bytes.size(), field.DataSize()));
  return true;
}

void TzebCustomMemTable::SetFieldDataHook(TField& field, const void* source) {
  if (!open_) return;
  StorageLock lock(*common_);
  if (!IsWritableState(State())) DatabaseError("Dataset is not in edit mode.", Name());
  TzebRow* row = WorkingRow();
  uint8_t* slot = SlotOf(row, field);
  if (slot == nullptr) return;
  if (!SuppressReadOnlyCheck && (ReadOnly || field.ReadOnly()) &&
      State() != TDataSetState::dsSetKey && State() != TDataSetState::dsCalcFields) {
    throw EDatabaseError(FormatMessage("Field %s is read only", {field.DisplayName()}));
  }
  slot[0] = source != nullptr ? kValuePresent : 0;
  const bool variable_length = field.Kind() == FieldKind::fkData &&
                               (common_->FieldFlags(field.FieldNo()) & kFieldVariableLength);
  if (variable_length) {
    WriteVariableLength(slot, field, source);
  } else if (source != nullptr) {
    std::memcpy(slot + 1, source, field.DataSize());
  }
  const TDataSetState state = State();
  if (state != TDataSetState::dsCalcFields && state != TDataSetState::dsFilter &&
      state != TDataSetState::dsNewValue) {
    NotifyFieldChange(field);
  }
}

void TzebCustomMemTable::WriteVariableLength(uint8_t* slot, const TField& field,
                                             const void* source) {
  ReleaseBlock(SlotBlock(slot));
  SetSlotBlock(slot, nullptr);
  if (source == nullptr) return;
  if ((common_->FieldFlags(field.FieldNo()) & kFieldCompressed) && OnCompressField) {
    std::string bytes(static_cast<const char*>(source), field.DataSize());
    OnCompressField(*this, const_cast<TField&>(field), bytes);
    SetSlotBlock(slot, common_->MakeValueBlock(bytes.data(), bytes.size(), ValueKindOf(field)));
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(source);
  SetSlotBlock(
      slot, common_->MakeValueBlock(bytes, StoredLength(field.DataType(), bytes, field.DataSize()),
                                    ValueKindOf(field)));
}

std::unique_ptr<MemoryStream> TzebCustomMemTable::CreateBlobStreamHook(TField& field,
                                                                       TBlobStreamMode mode) {
  if (!field.IsBlob()) {
    throw EDatabaseError(FormatMessage("Invalid class typecast: field '%s' is not a blob field",
                                       {field.DisplayName()}));
  }
  return std::make_unique<TzebBlobStream>(*this, field, mode);
}

void TzebCustomMemTable::CheckBlobWritable(const TField& field) const {
  if (!SuppressReadOnlyCheck && (ReadOnly || field.ReadOnly())) {
    throw EDatabaseError(FormatMessage("Field %s is read only", {field.DisplayName()}));
  }
  if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert) {
    throw EDatabaseError("Dataset is not in edit mode.");
  }
}

// The write-stream path without the stream: the bytes go straight into a new
// block. A compression event needs the stream, so it takes that path.
void TzebCustomMemTable::SetBlobData(TField& field, std::string_view bytes) {
  if (OnCompressBlobStream || !field.IsBlob()) {
    TDataSet::SetBlobData(field, bytes);
    return;
  }
  StorageLock lock(*common_);
  CheckBlobWritable(field);
  uint8_t* slot = SlotOf(WorkingRow(), field);
  if (slot == nullptr) return;
  ReleaseBlock(SlotBlock(slot));
  SetSlotBlock(slot, bytes.empty() ? nullptr
                                   : common_->MakeValueBlock(bytes.data(), bytes.size(),
                                                             TzebCommon::ValueKind::kBlob));
  slot[0] = bytes.empty() ? 0 : kValuePresent;
  NotifyFieldChange(field);
}

void TzebCustomMemTable::CloseBlob(TField& field) {
  const bool on_row = row_cursor_ >= 0 && row_cursor_ < CurrentIndex().Count();
  if (on_row && (State() == TDataSetState::dsInactive || State() == TDataSetState::dsEdit)) return;
  if (!field.IsBlob()) return;
  TzebRow* buffer = ActiveBuffer();
  uint8_t* slot = SlotOf(buffer, field);
  if (slot == nullptr) return;
  ReleaseBlock(SlotBlock(slot));
  SetSlotBlock(slot, nullptr);
  slot[0] = 0;
}

void TzebCustomMemTable::DataEvent(TDataEvent event, TField* field, int distance) {
  if (common_->NotificationBlock) return;
  TDataSet::DataEvent(event, field, distance);
}

// ---------------------------------------------------------------- editing

void TzebCustomMemTable::DoBeforeInsert() {
  insert_pos_ = RecNo();
  TDataSet::DoBeforeInsert();
}

void TzebCustomMemTable::DoOnNewRecord() {
  for (const auto& field : Fields()) {
    if (field->DataType() == FieldType::ftLargeint) continue;
    if (!field->DefaultExpression().empty()) field->SetAsString(field->DefaultExpression());
  }
  TDataSet::DoOnNewRecord();
  if (auto_inc_field_ != nullptr && !KeepLoadedAutoInc) {
    auto_inc_field_->SetAsInteger(common_->LastAutoInc + 1);
  }
}

void TzebCustomMemTable::DoBeforePost() {
  TDataSet::DoBeforePost();
  if (auto_inc_field_ == nullptr) return;
  StorageLock lock(*common_);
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
      if (common_->EnableVersioning &&
          (common_->VersioningMode == TzebVersioningMode::mtvmAllSinceCheckPoint ||
           stored->PriorVersion == nullptr)) {
        buffer->PriorVersion = common_->CloneRow(stored, true);
      }
    }
    const int before = row_cursor_;
    MaintainIndexes(IndexChange::kEdit, before, buffer, stored);
    common_->MoveVarData(buffer, stored);
    ++rows_version_;
    stored->RowFlags |= TzebRow::kStoredFlag;
    stored->TransLevel = common_->TransLevel;
    const int after = PlaceInCurrentIndex(stored, {before, pending_reposition_pos_});
    if (after >= 0) KeepRowChange({before, after, stored->SlotId});
    return;
  }
  // Insert: the new row takes over the buffer's blocks instead of copies of them.
  CheckUniqueKeys(buffer, nullptr);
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
  const bool appended = GetBookmarkFlag(buffer) == TBookmarkFlag::bfEOF;
  MaintainIndexes(IndexChange::kInsert, appended ? -1 : insert_pos_, row, nullptr);
  const int after = PlaceInCurrentIndex(row, {pending_reposition_pos_});
  if (after >= 0) KeepRowChange({-1, after, row->SlotId});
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
    KeepRowChange({before, -1, stored->SlotId});
  if (common_->EnableVersioning) {
    stored->PriorVersion = common_->CloneRow(stored, true);
    stored->RowStatus = rsDeleted;
    stored->TransLevel = common_->TransLevel;
    ++common_->DeletedVersions;
    return;
  }
  common_->UnstoreRow(stored);
  common_->FreeRow(stored, TzebCommon::RowParts::kWithBlocksAndVersions);
}

void TzebCustomMemTable::DoAfterPost() {
  if (AutoReposition && pending_reposition_pos_ >= 0) {
    row_cursor_ = pending_reposition_pos_;
    pending_reposition_pos_ = -1;
    Resync(ResyncMode::kNearest);
  }
  TDataSet::DoAfterPost();
}

void TzebCustomMemTable::DoAfterDelete() {
  pending_reposition_pos_ = -1;
  TDataSet::DoAfterDelete();
}

// ---------------------------------------------------------------- cursor

bool TzebCustomMemTable::MoveNext(bool forced) {
  const int count = CurrentIndex().Count();
  if (!forced && !needs_filtering_) {
    if (row_cursor_ < count - 1) {
      ++row_cursor_;
      return true;
    }
    return false;
  }
  for (int position = std::max(row_cursor_ + 1, 0); position < count; ++position) {
    if (AcceptRecord(CurrentIndex().References[static_cast<size_t>(position)], forced)) {
      row_cursor_ = position;
      return true;
    }
  }
  return false;
}

bool TzebCustomMemTable::MovePrior(bool forced) {
  if (!forced && !needs_filtering_) {
    if (row_cursor_ > 0) {
      --row_cursor_;
      return true;
    }
    return false;
  }
  while (row_cursor_ > 0) {
    --row_cursor_;
    if (row_cursor_ < CurrentIndex().Count() &&
        AcceptRecord(CurrentIndex().References[static_cast<size_t>(row_cursor_)], forced)) {
      return true;
    }
  }
  return false;
}

TGetResult TzebCustomMemTable::GetRecord(RecordBuffer buffer, TGetMode mode, bool /*check*/) {
  TGetResult result = TGetResult::grOK;
  switch (mode) {
    case TGetMode::gmCurrent:
      if (row_cursor_ >= CurrentIndex().Count()) {
        result = TGetResult::grEOF;
      } else if (row_cursor_ < 0) {
        result = TGetResult::grBOF;
      } else if (needs_filtering_ &&
                 !AcceptRecord(CurrentIndex().References[static_cast<size_t>(row_cursor_)],
                               false)) {
        result = TGetResult::grEOF;
      }
      break;
    case TGetMode::gmNext:
      result = MoveNext(false) ? TGetResult::grOK : TGetResult::grEOF;
      break;
    case TGetMode::gmPrior:
      result = MovePrior(false) ? TGetResult::grOK : TGetResult::grBOF;
      break;
  }
  if (result == TGetResult::grOK) {
    FillBuffer(buffer, CurrentIndex().References[static_cast<size_t>(row_cursor_)]);
  } else if (mode == TGetMode::gmCurrent) {
    result = TGetResult::grError;
  }
  return result;
}

void TzebCustomMemTable::FillBuffer(TzebRow* buffer, TzebRow* stored) {
  common_->FreeVarData(buffer);
  common_->ResetRow(buffer);
  common_->CopyRowInto(stored, buffer);
  buffer->RowPos = row_cursor_;
  buffer->SlotId = stored->SlotId;
  buffer->UniqueId = stored->UniqueId;
  uint8_t* entry = common_->BookmarkEntry(buffer, table_id_);
  WriteValue(entry, stored);
  entry[sizeof(TzebRow*)] = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
  buffer->RowFlags &= static_cast<uint8_t>(~TzebRow::kStoredFlag);
}

void TzebCustomMemTable::InternalSetToRecord(RecordBuffer buffer) {
  if (buffer->RowPos == -1) {
    GotoRow(ReadValue<TzebRow*>(common_->BookmarkEntry(buffer, table_id_)));
  } else {
    row_cursor_ = buffer->RowPos;
  }
}

void TzebCustomMemTable::GotoRow(TzebRow* row) {
  if (row == nullptr) return;
  StorageLock lock(*common_);
  const int position = PositionInIndex(CurrentIndex(), row);
  if (position >= 0) row_cursor_ = position;
}

int TzebCustomMemTable::GetRecordCount() {
  CheckActive();
  if (!needs_filtering_) return CurrentIndex().Count();
  const TDataSetState previous_state = SetTempState(TDataSetState::dsBrowse);
  const int previous_cursor = row_cursor_;
  TzebRow* scratch = common_->AllocRow();
  int count = 0;
  try {
    SetCursorBeforeFirst();
    while (GetRecord(scratch, TGetMode::gmNext, false) == TGetResult::grOK) ++count;
  } catch (...) {
    common_->FreeRow(scratch, TzebCommon::RowParts::kWithBlocks);
    row_cursor_ = previous_cursor;
    RestoreState(previous_state);
    throw;
  }
  common_->FreeRow(scratch, TzebCommon::RowParts::kWithBlocks);
  row_cursor_ = previous_cursor;
  RestoreState(previous_state);
  return count;
}

int TzebCustomMemTable::GetRecNo() {
  TzebRow* buffer = ActiveBuffer();
  if (State() == TDataSetState::dsInactive || buffer == nullptr || CurrentIndex().Count() == 0 ||
      buffer->RowPos < 0) {
    return -1;
  }
  return buffer->RowPos + 1;
}

void TzebCustomMemTable::SetRecNoHook(int value) {
  CheckActive();
  const int current = GetRecNo();
  if (value == current || value < 1 || value > CurrentIndex().Count()) return;
  if (!needs_filtering_) {
    DoBeforeScroll();
    row_cursor_ = value - 1;
    DoAfterScroll();
    CursorPosChanged();
    Resync(ResyncMode::kNearest);
  } else {
    MoveBy(value - current);
  }
  CursorPosChanged();
}

// ---------------------------------------------------------------- bookmarks

void TzebCustomMemTable::GetBookmarkData(RecordBuffer buffer, TBookmark& bookmark) {
  const BookmarkData data{ReadValue<TzebRow*>(common_->BookmarkEntry(buffer, table_id_)),
                          common_->DataId(), buffer->UniqueId};
  bookmark.resize(sizeof data);
  std::memcpy(bookmark.data(), &data, sizeof data);
}

TzebRow* TzebCustomMemTable::CurrentStoredRow() {
  TzebRow* buffer = ActiveBuffer();
  if (buffer == nullptr || GetBookmarkFlag(buffer) != TBookmarkFlag::bfCurrent) return nullptr;
  return ReadValue<TzebRow*>(common_->BookmarkEntry(buffer, table_id_));
}

TBookmark TzebCustomMemTable::BookmarkOf(TzebRow* row) {
  const BookmarkData data{row, common_->DataId(), row->UniqueId};
  TBookmark bookmark(sizeof data);
  std::memcpy(bookmark.data(), &data, sizeof data);
  return bookmark;
}

void TzebCustomMemTable::SetBookmarkData(RecordBuffer buffer, const TBookmark& bookmark) {
  BookmarkData data{};
  std::memcpy(&data, bookmark.data(), std::min(bookmark.size(), sizeof data));
  WriteValue(common_->BookmarkEntry(buffer, table_id_), data.Row);
}

TzebRow* TzebCustomMemTable::ValidBookmarkRow(const TBookmark& bookmark) {
  if (bookmark.size() != sizeof(BookmarkData)) return nullptr;
  BookmarkData data{};
  std::memcpy(&data, bookmark.data(), sizeof data);
  if (data.Row == nullptr || data.DataId != common_->DataId()) return nullptr;
  // Look the row up by its identifier; the reference is trusted only when the
  // storage still holds that very row.
  TzebIndex& row_order = indexes_.RowOrderIndex();
  const int position = SearchIndexForRecordId(row_order, data.UniqueId);
  if (position < 0 || row_order.References[static_cast<size_t>(position)] != data.Row)
    return nullptr;
  return data.Row;
}

void TzebCustomMemTable::InternalGotoBookmark(const TBookmark* bookmark) {
  if (bookmark == nullptr) throw EMemTableError("Bookmark -200 not found.");
  BookmarkData data{};
  std::memcpy(&data, bookmark->data(), std::min(bookmark->size(), sizeof data));
  if (data.Row == nullptr) return;
  StorageLock lock(*common_);
  if (TzebRow* row = ValidBookmarkRow(*bookmark)) GotoRow(row);
}

bool TzebCustomMemTable::BookmarkValidHook(const TBookmark& bookmark) {
  StorageLock lock(*common_);
  return ValidBookmarkRow(bookmark) != nullptr;
}

int TzebCustomMemTable::CompareBookmarksHook(const TBookmark& a, const TBookmark& b) {
  StorageLock lock(*common_);
  TzebRow* row_a = ValidBookmarkRow(a);
  TzebRow* row_b = ValidBookmarkRow(b);
  if (row_a == nullptr || row_b == nullptr) return 0;
  int difference = 0;
  if (!CurrentIndex().RowOrder) {
    difference = CompareByIndexKeys(CurrentIndex(), row_a, row_b);
    if (difference == 0) difference = row_a->RowPos - row_b->RowPos;
  }
  if (difference == 0) difference = row_a->SlotId - row_b->SlotId;
  return (difference > 0) - (difference < 0);
}

// ---------------------------------------------------------------- one-row changes

namespace {

// How many one-row changes a table keeps: enough for a view that missed a
// few posts (a pending edit posted by New before the new card's own post).
constexpr size_t kKeptRowChanges = 16;

}  // namespace

int TzebCustomMemTable::PlaceInCurrentIndex(TzebRow* row, std::initializer_list<int> candidates) {
  const std::vector<TzebRow*>& rows = CurrentIndex().References;
  for (const int position : candidates) {
    if (position >= 0 && position < static_cast<int>(rows.size()) &&
        rows[static_cast<size_t>(position)] == row)
      return position;
  }
  return -1;
}

void TzebCustomMemTable::KeepRowChange(TzebRowChange change) {
  if (recent_row_changes_.size() == kKeptRowChanges)
    recent_row_changes_.erase(recent_row_changes_.begin());
  recent_row_changes_.emplace_back(rows_version_, change);
}

std::optional<std::vector<TzebRowChange>> TzebCustomMemTable::RowChangesSince(
    uint64_t since) const {
  if (since > rows_version_ || rows_version_ - since > recent_row_changes_.size())
    return std::nullopt;
  const size_t count = static_cast<size_t>(rows_version_ - since);
  std::vector<TzebRowChange> changes;
  changes.reserve(count);
  // Every version since then must have come with a kept change; a version
  // without one was a change of another kind.
  const size_t first = recent_row_changes_.size() - count;
  for (size_t i = first; i < recent_row_changes_.size(); ++i) {
    const auto& [version, change] = recent_row_changes_[i];
    if (version != since + 1 + (i - first)) return std::nullopt;
    changes.push_back(change);
  }
  return changes;
}

// ---------------------------------------------------------------- visibility

void TzebCustomMemTable::UpdateNeedsFiltering() {
  StorageLock lock(*common_);
  ++visibility_version_;
  needs_filtering_ = VisibleStatuses != 0 ||
                     (common_->DeletedVersions > 0 && !(VisibleStatuses & StatusBit(rsDeleted))) ||
                     (filtered_ && (HasFilterExpression() || on_filter_record_));
}

bool TzebCustomMemTable::AcceptRecord(TzebRow* row, bool forced) {
  if (!forced && !needs_filtering_) return true;
  if (VisibleStatuses != 0 &&
      !(VisibleStatuses & StatusBit(static_cast<TzebRowStatus>(row->RowStatus)))) {
    return false;
  }
  const TDataSetState previous_state = SetTempState(TDataSetState::dsFilter);
  TzebRow* previous_row = record_under_test_;
  record_under_test_ = row;
  bool accept = true;
  try {
    if (forced || filtered_) {
      if (on_filter_record_) on_filter_record_(*this, accept);
      if (accept && HasFilterExpression()) accept = FilterExpressionAccepts(row);
    }
  } catch (...) {
    record_under_test_ = previous_row;
    RestoreState(previous_state);
    throw;
  }
  record_under_test_ = previous_row;
  RestoreState(previous_state);
  return accept;
}

std::vector<bool> TzebCustomMemTable::VisibilityInOrder() {
  const std::vector<TzebRow*>& rows = RowsInOrder();
  std::vector<bool> visible(rows.size(), true);
  if (!needs_filtering_) return visible;
  const bool expression_alone = VisibleStatuses == 0 && !on_filter_record_ && filtered_;
  if (expression_alone && HasFilterExpression() && FilterExpressionVerdictsInOrder(visible))
    return visible;
  for (size_t position = 0; position < rows.size(); ++position) {
    PrefetchRowAhead(rows, position);
    visible[position] = AcceptRecord(rows[position], false);
  }
  return visible;
}

void TzebCustomMemTable::SetOnFilterRecord(FilterRecordEvent handler) {
  on_filter_record_ = std::move(handler);
  UpdateNeedsFiltering();
}

void TzebCustomMemTable::SetFiltered(bool value) {
  if (value == filtered_) return;
  filtered_ = value;
  if (!Active()) return;
  if (value) PrepareFilterExpression();
  UpdateNeedsFiltering();
  RefreshAfterFilterChange();
}

void TzebCustomMemTable::RefreshAfterFilterChange() {
  CheckBrowseMode();
  First();
}

bool TzebCustomMemTable::FindRecord(bool restart, bool forward) {
  CheckBrowseMode();
  DoBeforeScroll();
  UpdateCursorPos();
  CursorPosChanged();
  bool found;
  if (forward) {
    if (restart) SetCursorBeforeFirst();
    found = MoveNext(true);
  } else {
    if (restart) SetCursorAfterLast();
    found = MovePrior(true);
  }
  found_ = found;
  if (found) {
    Resync(ResyncMode::kExactCentered);
    DoAfterScroll();
  }
  return found;
}

}  // namespace notavo
