/*
 * Drives a dataset through its states and keeps a window of record buffers over the engine's
 * cursor. Opening allocates BufferCount buffers plus a spare and fills the window forward. Moving,
 * refreshing and editing refill it through GetNextRecord, GetPriorRecord and Resync, each of which
 * fetches into the spare and then swaps it with a window buffer. current_record_ records which
 * buffer the engine's cursor sits on, and SetCurrentRecord moves the cursor there before a fetch
 * or an edit. Each change reaches the data sources through DataEvent, unless DisableControls holds
 * it back until the matching EnableControls.
 */
#include "table/dataset.h"

#include <algorithm>
#include <utility>

#include "table/data_source.h"
#include "table/errors.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

bool IsEditing(TDataSetState state) {
  return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

}  // namespace

TDataSet::TDataSet(std::string name) : name_(std::move(name)) {}

TDataSet::~TDataSet() {
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_)) source->SetDataSet(nullptr);
}

// ---------------------------------------------------------------- opening and closing

void TDataSet::Open() {
  SetActive(true);
}

void TDataSet::Close() {
  SetActive(false);
}

void TDataSet::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    Fire(BeforeOpen);
    // If OpenCursor throws, the exception leaves here, so AfterOpen and the data sources' notice
    // are skipped; by then OpenCursor has already set the dataset back to inactive.
    OpenCursor();
    DoAfterOpen();
  } else {
    DoBeforeClose();
    CloseCursor();
    Fire(AfterClose);
  }
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_))
    source->NotifyActiveChanged();
}

void TDataSet::OpenCursor() {
  SetState(TDataSetState::dsOpening);
  try {
    InternalInitFieldDefs();
    InternalOpen();
    AllocateBuffers();
    ClearBuffers();
    // The rest of the window is filled only when the first fetch succeeds; an empty dataset keeps
    // bof_ and eof_ both true from ClearBuffers.
    if (GetNextRecord()) GetNextRecords();
    // GetNextRecord clears bof_ when it stores the first record, so bof_ is set again here because
    // the window starts at the first record.
    bof_ = true;
    SetState(TDataSetState::dsBrowse);
  } catch (...) {
    // InternalClose runs only if the cursor got opened, and FreeBuffers skips null buffers, so
    // this cleanup holds wherever the open failed.
    if (IsCursorOpen()) InternalClose();
    FreeBuffers();
    DestroyFields();
    SetState(TDataSetState::dsInactive);
    throw;
  }
}

void TDataSet::CloseCursor() {
  InternalClose();
  FreeBuffers();
  DestroyFields();
  SetState(TDataSetState::dsInactive);
}

void TDataSet::DoAfterOpen() {
  Fire(AfterOpen);
}

void TDataSet::DoBeforeClose() {
  Fire(BeforeClose);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", name_);
}

// ---------------------------------------------------------------- fields

void TDataSet::CreateFields() {
  fields_.clear();
  int number = 0;
  for (const TFieldDef& definition : field_defs_) {
    // Fields are numbered from 1 in the order of the definitions.
    fields_.push_back(std::make_unique<TField>(*this, definition, ++number));
  }
}

void TDataSet::DestroyFields() {
  fields_.clear();
}

TField* TDataSet::FindField(std::string_view name) const {
  for (const auto& field : fields_) {
    if (SameText(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseError(FormatMessage("Field '%s' not found", {name}), name_);
  return *field;
}

void TDataSet::NotifyFieldChange(TField& field) {
  DataEvent(TDataEvent::deFieldChange, &field);
}

void TDataSet::CheckRequiredFields() {
  for (const auto& field : fields_) {
    // Only writable data fields that are required are checked; calculated and lookup kinds are
    // skipped, and the first null one throws.
    if (field->Required() && !field->ReadOnly() && field->Kind() == FieldKind::fkData &&
        field->IsNull()) {
      throw EDatabaseError(FormatMessage("Field '%s' must have a value", {field->DisplayName()}));
    }
  }
}

// ---------------------------------------------------------------- states and events

void TDataSet::SetState(TDataSetState state) {
  // Setting the state it already has does nothing, not even clearing modified_.
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  DataEvent(TDataEvent::deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState previous = state_;
  state_ = state;
  // Raising disable_count_ holds back every event while the temporary state lasts; RestoreState
  // must follow, and it lowers the count without calling EnableControls, so any held-back change
  // stays flagged until a later EnableControls.
  ++disable_count_;
  modified_ = false;
  return previous;
}

void TDataSet::RestoreState(TDataSetState state) {
  state_ = state;
  --disable_count_;
  modified_ = false;
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int distance) {
  if (event == TDataEvent::deFieldChange && field != nullptr &&
      (field->Kind() == FieldKind::fkData || field->Kind() == FieldKind::fkInternalCalc)) {
    // modified_ is set before the disable check, so a field change that is held back still marks
    // the record as modified; only data and internal-calc fields count.
    modified_ = true;
  }
  if (disable_count_ > 0) {
    changed_while_disabled_ = true;
    return;
  }
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_)) {
    source->NotifyDataEvent(event, field, distance);
  }
}

void TDataSet::DisableControls() {
  ++disable_count_;
}

void TDataSet::EnableControls() {
  // An unmatched call is ignored, so the count never goes below zero.
  if (disable_count_ == 0) return;
  if (--disable_count_ == 0 && changed_while_disabled_) {
    changed_while_disabled_ = false;
    // Held-back events are not replayed one by one; once the count reaches zero, a state notice
    // and a whole-dataset change stand in for all of them.
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
  }
}

void TDataSet::InternalHandleException(const std::exception& error) {
  ReportApplicationError(error);
}

// ---------------------------------------------------------------- the buffer window

void TDataSet::AllocateBuffers() {
  // At least one buffer is allocated even when the requested count is zero or less; the spare lies
  // outside the window and receives each fetch.
  buffers_.assign(static_cast<size_t>(std::max(requested_buffer_count_, 1)), nullptr);
  for (RecordBuffer& buffer : buffers_) buffer = AllocRecordBuffer();
  spare_ = AllocRecordBuffer();
}

void TDataSet::FreeBuffers() {
  for (RecordBuffer buffer : buffers_) {
    if (buffer != nullptr) FreeRecordBuffer(buffer);
  }
  buffers_.clear();
  if (spare_ != nullptr) FreeRecordBuffer(spare_);
  spare_ = nullptr;
  ClearBuffers();
}

void TDataSet::SetBufferCount(int count) {
  count = std::max(count, 1);
  if (count == requested_buffer_count_) return;
  requested_buffer_count_ = count;
  // When closed or editing, only the requested count is stored; AllocateBuffers applies it at the
  // next open.
  if (!Active() || state_ != TDataSetState::dsBrowse) return;
  // This puts the engine's cursor on the active record before the buffers are freed, so that
  // Resync can refetch around it.
  UpdateCursorPos();
  for (RecordBuffer buffer : buffers_) FreeRecordBuffer(buffer);
  buffers_.assign(static_cast<size_t>(count), nullptr);
  for (RecordBuffer& buffer : buffers_) buffer = AllocRecordBuffer();
  // Clamped so the active row stays inside the new window: going from 10 buffers to 4 with row 7
  // active gives 3, and Resync then fetches up to 3 prior records, keeping the record on the last
  // row.
  active_record_ = std::min(active_record_, count - 1);
  Resync(ResyncMode::kNearest);
}

RecordBuffer TDataSet::ActiveBuffer() const {
  // An empty window has no active buffer, so this returns null.
  if (record_count_ == 0) return nullptr;
  return buffers_[static_cast<size_t>(active_record_)];
}

void TDataSet::ClearBuffers() {
  record_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = true;
  eof_ = true;
}

void TDataSet::SetCurrentRecord(int index) {
  if (current_record_ == index) return;
  RecordBuffer buffer = buffers_[static_cast<size_t>(index)];
  // Buffers flagged bfBOF or bfEOF stand for a new record at either end of the data and hold no
  // position of their own, so the cursor goes to the first or the last record instead.
  switch (GetBookmarkFlag(buffer)) {
    case TBookmarkFlag::bfCurrent:
    case TBookmarkFlag::bfInserted:
      InternalSetToRecord(buffer);
      break;
    case TBookmarkFlag::bfBOF:
      InternalFirst();
      break;
    case TBookmarkFlag::bfEOF:
      InternalLast();
      break;
  }
  current_record_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (record_count_ > 0) SetCurrentRecord(active_record_);
}

bool TDataSet::GetNextRecord() {
  const int capacity = BufferCount();
  // The cursor is first put on the last buffer so that gmNext reads the record after the window.
  if (record_count_ > 0) SetCurrentRecord(record_count_ - 1);
  RecordBuffer fetched = spare_;
  // Fetching into the spare leaves the window untouched when the fetch fails.
  if (GetRecord(fetched, TGetMode::gmNext, true) != TGetResult::grOK) {
    CursorPosChanged();
    return false;
  }
  if (record_count_ == 0) {
    bof_ = false;
    eof_ = false;
  }
  // A full window scrolls up by one: with 3 buffers holding A, B, C and D fetched, A's buffer
  // becomes the spare and the window holds B, C, D; active_record_ is not shifted here, so callers
  // adjust it.
  if (record_count_ == capacity) {
    spare_ = buffers_.front();
    std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.end());
    buffers_.back() = fetched;
  } else {
    // Otherwise the fetched buffer swaps places with the unused slot just past the records.
    spare_ = buffers_[static_cast<size_t>(record_count_)];
    buffers_[static_cast<size_t>(record_count_)] = fetched;
    ++record_count_;
  }
  current_record_ = record_count_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  const int capacity = BufferCount();
  if (record_count_ > 0) SetCurrentRecord(0);
  RecordBuffer fetched = spare_;
  if (GetRecord(fetched, TGetMode::gmPrior, true) != TGetResult::grOK) {
    CursorPosChanged();
    return false;
  }
  if (record_count_ == 0) {
    bof_ = false;
    eof_ = false;
  }
  // kept is how many old records stay: with 3 buffers holding A, B, C and Z fetched, kept is 2,
  // C's buffer becomes the spare and the window holds Z, A, B; with one record, kept is 1 and the
  // window grows to two.
  const int kept = std::min(record_count_, capacity - 1);
  spare_ = buffers_[static_cast<size_t>(kept)];
  std::move_backward(buffers_.begin(), buffers_.begin() + kept, buffers_.begin() + kept + 1);
  buffers_.front() = fetched;
  record_count_ = kept + 1;
  current_record_ = 0;
  return true;
}

void TDataSet::GetNextRecords() {
  while (record_count_ < BufferCount() && GetNextRecord()) {
  }
}

void TDataSet::GetPriorRecords(int limit) {
  // Last passes BufferCount() to fill the whole window backwards; Append passes one less to leave
  // a slot for the new record.
  while (record_count_ < limit && GetPriorRecord()) {
  }
}

void TDataSet::Resync(ResyncMode mode) {
  const bool exact_and_centered = mode == ResyncMode::kExactCentered;
  const int previous_active = active_record_;
  RecordBuffer fetched = spare_;
  if (exact_and_centered) {
    CursorPosChanged();
    if (GetRecord(fetched, TGetMode::gmCurrent, true) != TGetResult::grOK) {
      // In centered mode the record under the cursor must exist; otherwise the window is left as
      // it was and an error is raised.
      DatabaseError(kRecordNotFound, name_);
    }
  } else if (GetRecord(fetched, TGetMode::gmCurrent, false) != TGetResult::grOK &&
             GetRecord(fetched, TGetMode::gmNext, false) != TGetResult::grOK &&
             GetRecord(fetched, TGetMode::gmPrior, false) != TGetResult::grOK) {
    // In nearest mode the current record is tried, then the next one, then the prior one; when all
    // three fail, the window is emptied.
    ClearBuffers();
    DataEvent(TDataEvent::deDataSetChange);
    return;
  }
  spare_ = buffers_.front();
  buffers_.front() = fetched;
  // The old window is dropped without being freed: its buffers are simply overwritten by the
  // fetches that follow.
  record_count_ = 1;
  current_record_ = 0;
  bof_ = false;
  eof_ = false;
  const int wanted_before =
      exact_and_centered ? (BufferCount() - 1) / 2 : std::min(previous_active, BufferCount() - 1);
  int before = 0;
  while (before < wanted_before && GetPriorRecord()) ++before;
  // Near the start of the data fewer prior records exist, so the active row is the number actually
  // fetched.
  active_record_ = before;
  GetNextRecords();
  DataEvent(TDataEvent::deDataSetChange);
}

// ---------------------------------------------------------------- moving

void TDataSet::First() {
  // A pending edit is posted or cancelled before the window is dropped.
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  InternalFirst();
  if (GetNextRecord()) GetNextRecords();
  // bof_ is set even when records exist, because GetNextRecord cleared it while filling.
  bof_ = true;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  InternalLast();
  if (GetPriorRecord()) GetPriorRecords(BufferCount());
  // The active row is the last buffer, or 0 when the dataset is empty.
  active_record_ = std::max(record_count_ - 1, 0);
  eof_ = true;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  // The pending edit is still settled, but nothing moves and no scroll events fire when the move
  // would go past an end already reached, or when distance is zero.
  if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
  DoBeforeScroll();
  bof_ = false;
  eof_ = false;
  const int previous_count = record_count_;
  int scrolled = 0;
  while (distance > 0) {
    // Inside the window only the active row moves; at its edge a fetch follows, which scrolls the
    // window by one when it is full.
    if (active_record_ < record_count_ - 1) {
      ++active_record_;
    } else if (GetNextRecord()) {
      active_record_ = record_count_ - 1;
      --scrolled;
    } else {
      eof_ = true;
      break;
    }
    --distance;
    ++moved;
  }
  while (distance < 0) {
    if (active_record_ > 0) {
      --active_record_;
    } else if (GetPriorRecord()) {
      active_record_ = 0;
      ++scrolled;
    } else {
      bof_ = true;
      break;
    }
    ++distance;
    --moved;
  }
  // scrolled is only meaningful when the window kept its size; if it grew, the views get a
  // whole-dataset change instead.
  if (record_count_ != previous_count) {
    DataEvent(TDataEvent::deDataSetChange);
  } else {
    DataEvent(TDataEvent::deDataSetScroll, nullptr, scrolled);
  }
  DoAfterScroll();
  // Signed number of steps taken: MoveBy(5) with only 2 records left returns 2 and sets eof_.
  return moved;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // This puts the cursor on the active record so that Resync refetches around it.
  UpdateCursorPos();
  Fire(BeforeRefresh);
  Resync(ResyncMode::kNearest);
  Fire(AfterRefresh);
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(TDataEvent::deCheckBrowseMode);
  if (IsEditing(state_)) {
    // deUpdateRecord asks the views to write their pending edits, which can set modified_; an
    // untouched insert or edit is then cancelled instead of posted.
    DataEvent(TDataEvent::deUpdateRecord);
    if (modified_) {
      Post();
    } else {
      Cancel();
    }
  }
}

void TDataSet::InitRecord(RecordBuffer buffer) {
  InternalInitRecord(buffer);
  // Callers may overwrite this flag, as Append does with bfEOF.
  SetBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  // The read-only check follows CheckBrowseMode, so a pending edit is settled even when the insert
  // is refused.
  if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset", name_);
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::DoBeforeInsert() {
  Fire(BeforeInsert);
}

void TDataSet::DoOnNewRecord() {
  Fire(OnNewRecord);
}

void TDataSet::EndInsertAppend() {
  SetState(TDataSetState::dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // If OnNewRecord fails, the dataset returns to browse and refetches the window around the
    // record that was active.
    UpdateCursorPos();
    SetState(TDataSetState::dsBrowse);
    Resync(ResyncMode::kNearest);
    throw;
  }
  // Cleared after OnNewRecord, so values set by the handler do not count as an edit, and an insert
  // nobody touches is cancelled by CheckBrowseMode.
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  InternalLast();
  // The window is rebuilt at the end of the data: with 4 buffers the last 3 records fill rows 0 to
  // 2 and the new record takes row 3; with a single buffer nothing is fetched.
  GetPriorRecords(BufferCount() - 1);
  RecordBuffer buffer = buffers_[static_cast<size_t>(record_count_)];
  InitRecord(buffer);
  // Flagged bfEOF after InitRecord, so SetCurrentRecord sends the cursor to the last record.
  SetBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
  active_record_ = record_count_;
  ++record_count_;
  bof_ = false;
  eof_ = false;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark old_current;
  // The active record's bookmark is copied into the new buffer, so the insert keeps the position
  // where it was made; SetCurrentRecord reaches it through InternalSetToRecord, as its flag stays
  // bfInserted.
  if (record_count_ > 0) GetBookmarkData(ActiveBuffer(), old_current);
  // The new buffer takes the active place; the rest of the window moves down
  // by one and the last buffer drops out when the window is full.
  const int used = std::min(record_count_, BufferCount() - 1);
  // This buffer is either the free slot or the last one, which drops out: with 3 buffers holding
  // A, B, C and row 1 active, C's buffer is reused and the window holds A, new, B.
  RecordBuffer buffer = buffers_[static_cast<size_t>(used)];
  std::move_backward(buffers_.begin() + active_record_, buffers_.begin() + used,
                     buffers_.begin() + used + 1);
  buffers_[static_cast<size_t>(active_record_)] = buffer;
  InitRecord(buffer);
  if (record_count_ == 0) {
    SetBookmarkFlag(buffer, TBookmarkFlag::bfBOF);
  } else {
    SetBookmarkData(buffer, old_current);
  }
  record_count_ = used + 1;
  // The cursor no longer matches any buffer, so the next SetCurrentRecord must reposition it.
  current_record_ = -1;
  bof_ = false;
  eof_ = false;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Edit() {
  if (IsEditing(state_)) return;
  // With no records to edit, an insert is started instead.
  if (record_count_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!GetCanModify()) DatabaseError("Cannot modify a read-only dataset", name_);
  Fire(BeforeEdit);
  // CheckOperation puts the cursor on the active record first and retries as OnEditError decides.
  CheckOperation(&TDataSet::CallInternalEdit, OnEditError);
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::DoBeforePost() {
  Fire(BeforePost);
}

void TDataSet::DoAfterPost() {
  Fire(AfterPost);
}

void TDataSet::DoAfterDelete() {
  Fire(AfterDelete);
}

void TDataSet::Post() {
  if (!IsEditing(state_)) return;
  // The views write their pending edits before the post, so those values are included.
  DataEvent(TDataEvent::deUpdateRecord);
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoBeforePost();
  CheckOperation(&TDataSet::CallInternalPost, OnPostError);
  LeaveEditing();
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (!IsEditing(state_)) return;
  DataEvent(TDataEvent::deCheckBrowseMode);
  Fire(BeforeCancel);
  UpdateCursorPos();
  InternalCancel();
  LeaveEditing();
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting during an insert or a key search only cancels it.
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
    Cancel();
    return;
  }
  if (record_count_ == 0) DatabaseError("Cannot perform this operation on an empty dataset", name_);
  DataEvent(TDataEvent::deCheckBrowseMode);
  Fire(BeforeDelete);
  DoBeforeScroll();
  CheckOperation(&TDataSet::CallInternalDelete, OnDeleteError);
  // Returns to browse and refetches, so the window closes around the removed record.
  LeaveEditing();
  DoAfterDelete();
  DoAfterScroll();
}

// Frees the blob buffers of the edit, returns to browse and refetches the
// window around the engine's cursor.
void TDataSet::LeaveEditing() {
  for (const auto& field : fields_) {
    if (field->IsBlob()) CloseBlob(*field);
  }
  SetState(TDataSetState::dsBrowse);
  Resync(ResyncMode::kNearest);
}

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const ErrorEvent& on_error) {
  // The loop repeats the operation as long as the handler picks an action other than daFail or
  // daAbort; only EDatabaseError reaches the handler, and an unset action counts as daFail.
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (const EDatabaseError& error) {
      if (!on_error) throw;
      TDataAction action = TDataAction::daFail;
      on_error(*this, error, action);
      if (action == TDataAction::daFail) throw;
      if (action == TDataAction::daAbort) throw EAbort();
    }
  }
}

void TDataSet::SetBlobData(TField& field, std::string_view bytes) {
  auto stream = CreateBlobStream(field, TBlobStreamMode::bmWrite);
  stream->Write(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() {
  TBookmark bookmark;
  RecordBuffer buffer = ActiveBuffer();
  // Only a fetched record gives a bookmark; an empty window or a new record's buffer gives an
  // empty one.
  if (buffer != nullptr && GetBookmarkFlag(buffer) == TBookmarkFlag::bfCurrent) {
    GetBookmarkData(buffer, bookmark);
  }
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  DoBeforeScroll();
  // An empty bookmark is passed on as null.
  InternalGotoBookmark(bookmark.empty() ? nullptr : &bookmark);
  // The target must be found, or Resync raises an error, and it is placed in the middle of the
  // window.
  Resync(ResyncMode::kExactCentered);
  DoAfterScroll();
}

}  // namespace notavo
