#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/dataset_types.h"
#include "table/field.h"
#include "table/field_def.h"
#include "text/memory_stream.h"

namespace notavo {

class EDatabaseError;
class TDataSource;

// The dataset framework: states, a window of record buffers over the rows,
// field objects, the editing sequences with their events, and notifications to
// bound views. It keeps no rows itself; an engine derives from it and answers
// the protected hooks. All use is from one thread.
class TDataSet {
 public:
  using Event = std::function<void(TDataSet&)>;
  using FilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;
  using ErrorEvent = std::function<void(TDataSet&, const EDatabaseError&, TDataAction&)>;

  explicit TDataSet(std::string name = {});
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const std::string& Name() const { return name_; }

  // --- opening and closing
  void Open();
  void Close();
  void SetActive(bool active);
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }

  // --- fields
  TFieldDefs& FieldDefs() { return field_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }
  const std::vector<std::unique_ptr<TField>>& Fields() const { return fields_; }
  TField* FindField(std::string_view name) const;  // without regard to letter case
  TField& FieldByName(std::string_view name) const;

  // --- moving
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return record_count_ == 0; }
  void Refresh();

  // --- editing
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Leaves a pending edit: posts it when modified, else cancels it.
  void CheckBrowseMode();
  bool Modified() const { return modified_; }
  // Raised by a bound view or a field write while editing.
  void SetModified() { modified_ = true; }

  // --- counting and positions
  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  void SetRecNo(int value) { SetRecNoHook(value); }

  // --- bookmarks
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkValid(const TBookmark& bookmark) { return BookmarkValidHook(bookmark); }
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    return CompareBookmarksHook(a, b);
  }

  // --- finding with the filter while filtering is off
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }

  // --- blob fields: a stream over the field of the working record; releasing
  // the stream stores what was written.
  std::unique_ptr<MemoryStream> CreateBlobStream(TField& field, TBlobStreamMode mode) {
    return CreateBlobStreamHook(field, mode);
  }
  // Replaces a blob field's value, as writing the bytes to a new write stream
  // and releasing it does.
  virtual void SetBlobData(TField& field, std::string_view bytes);

  // --- bound views
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }
  // The record the fields show in browse, edit and insert state; null when none.
  RecordBuffer ActiveBuffer() const;
  int BufferCount() const { return static_cast<int>(buffers_.size()); }
  // Widens the window of record buffers (a bound view that shows several rows).
  void SetBufferCount(int count);

  // --- field access for the field objects
  bool GetFieldData(const TField& field, void* destination) {
    return GetFieldDataHook(field, destination);
  }
  void SetFieldData(TField& field, const void* source) { SetFieldDataHook(field, source); }

  // Sent by the engine after a field write; marks the record modified.
  void NotifyFieldChange(TField& field);

  // Switches the state without telling anyone and clears the modified flag;
  // give the result to RestoreState, which clears it again.
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state);

  // --- events
  Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
  Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  Event BeforeRefresh, AfterRefresh, OnCalcFields, OnNewRecord;
  ErrorEvent OnEditError, OnPostError, OnDeleteError;

 protected:
  friend class TDataSource;

  // --- hooks the engine answers
  virtual RecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(RecordBuffer buffer) = 0;
  virtual void InternalInitRecord(RecordBuffer buffer) = 0;
  virtual TGetResult GetRecord(RecordBuffer buffer, TGetMode mode, bool check) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalSetToRecord(RecordBuffer buffer) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(RecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(RecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void GetBookmarkData(RecordBuffer buffer, TBookmark& bookmark) = 0;
  virtual void SetBookmarkData(RecordBuffer buffer, const TBookmark& bookmark) = 0;
  virtual void InternalGotoBookmark(const TBookmark* bookmark) = 0;
  virtual bool BookmarkValidHook(const TBookmark& bookmark) = 0;
  virtual int CompareBookmarksHook(const TBookmark& a, const TBookmark& b) = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  virtual void InternalPost() = 0;
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  virtual bool GetFieldDataHook(const TField& field, void* destination) = 0;
  virtual void SetFieldDataHook(TField& field, const void* source) = 0;
  virtual std::unique_ptr<MemoryStream> CreateBlobStreamHook(TField& field,
                                                             TBlobStreamMode mode) = 0;
  virtual void CloseBlob(TField& /*field*/) {}
  virtual int GetRecordCount() = 0;
  virtual int GetRecNo() = 0;
  virtual void SetRecNoHook(int value) = 0;
  virtual bool FindRecord(bool restart, bool forward) = 0;
  virtual bool GetCanModify() const { return true; }
  virtual void InternalHandleException(const std::exception& error);

  // Steps with engine-specific parts; each default fires the user's event.
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoBeforeInsert();
  virtual void DoOnNewRecord();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoAfterDelete();
  // Passes a change on to the bound views.
  virtual void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);

  // --- services for the engine
  void SetState(TDataSetState state);
  void CheckActive() const;
  void CheckRequiredFields();
  void ClearBuffers();
  // How the window is refilled around the engine's cursor: around the row
  // nearest to it, or exactly the current row (failing when it cannot be
  // fetched) put in the middle of the window.
  enum class ResyncMode { kNearest, kExactCentered };
  void Resync(ResyncMode mode);
  // The engine moved its cursor on its own.
  void CursorPosChanged() { current_record_ = -1; }
  // Puts the engine's cursor onto the active buffer.
  void UpdateCursorPos();
  void CreateFields();
  void DestroyFields();
  int ActiveRecord() const { return active_record_; }
  void DoBeforeScroll() { Fire(BeforeScroll); }
  void DoAfterScroll() { Fire(AfterScroll); }
  void Fire(const Event& event) {
    if (event) event(*this);
  }

 private:
  void OpenCursor();
  void CloseCursor();
  void AllocateBuffers();
  void FreeBuffers();
  void SetCurrentRecord(int index);
  bool GetNextRecord();
  bool GetPriorRecord();
  void GetNextRecords();
  void GetPriorRecords(int limit);
  void InitRecord(RecordBuffer buffer);
  void BeginInsertAppend();
  void EndInsertAppend();
  void LeaveEditing();
  void CheckOperation(void (TDataSet::*operation)(), const ErrorEvent& on_error);
  void CallInternalPost() { InternalPost(); }
  void CallInternalDelete() { InternalDelete(); }
  void CallInternalEdit() { InternalEdit(); }

  std::string name_;
  TDataSetState state_ = TDataSetState::dsInactive;
  TFieldDefs field_defs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<RecordBuffer> buffers_;
  RecordBuffer spare_ = nullptr;
  int requested_buffer_count_ = 1;
  int record_count_ = 0;
  int active_record_ = 0;
  int current_record_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  int disable_count_ = 0;
  bool changed_while_disabled_ = false;
  std::vector<TDataSource*> data_sources_;
};

// The message of the error raised when a record fetch finds nothing.
inline constexpr const char* kRecordNotFound = "Record not found";

}  // namespace notavo
