#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/common.h"
#include "table/dataset.h"
#include "text/value_characters.h"
#include "table/index.h"
#include "table/row_change_journal.h"
#include "table/variant.h"

namespace notavo {

// What a progress report is about.
enum TzebProgressCode : uint8_t { mtpcLoad, mtpcSave, mtpcCopy, mtpcEmpty, mtpcSort, mtpcSearch };
using TzebProgressFlags = uint8_t;
inline constexpr TzebProgressFlags ProgressFlag(TzebProgressCode code) {
  return static_cast<TzebProgressFlags>(1u << code);
}

// Options of a locate: string keys without regard to case, or matching the
// values that begin with the key.
enum TLocateOption : uint8_t { locCaseInsensitive = 1, locPartialKey = 2 };
using TLocateOptions = uint8_t;

// An in-memory table: every row lives in the table's storage; the cursor
// walks the current index; closing drops every row. It plugs into the
// dataset framework by answering its hooks.
//
// What needs the filter language and key comparison (the filter expression,
// the sorted indexes and key searches) is the query layer's: TzebMemTable in
// query/mem_table.h derives from this class and fills the seams declared
// below as pure virtual functions. This class defines everything else it
// declares: settings, open and close, buffers, post and delete in
// mem_table.cpp; field access and blobs in mem_table_fields.cpp; the cursor
// and bookmarks in mem_table_cursor.cpp; visibility in
// mem_table_visibility.cpp.
class TzebCustomMemTable : public TDataSet {
 public:
  using ProgressEvent = std::function<void(TzebCustomMemTable&, int percent, TzebProgressCode)>;
  // Turns a value on its way into (compress) or out of (decompress) a block.
  using FieldCompressionEvent =
      std::function<void(TzebCustomMemTable&, TField&, std::string& bytes)>;
  using BlobCompressionEvent =
      std::function<void(TzebCustomMemTable&, std::string_view in, std::string& out)>;

  explicit TzebCustomMemTable(std::string name = {});
  ~TzebCustomMemTable() override;

  static constexpr std::string_view Version() { return "5.52"; }

  // --- settings kept by the table
  bool DesignActivation = true;
  bool AttachedAutoRefresh = true;
  bool AutoReposition = false;
  bool RecalcOnFetch = true;
  bool RecalcOnIndex = false;
  bool RangeIgnoreNullKeyValues = true;
  bool EnableIndexes = true;
  bool AutoAddIndexes = false;
  bool ReadOnly = false;
  int LoadLimit = -1;
  int SaveLimit = -1;
  bool LoadedCompletely = false;
  bool SavedCompletely = false;
  TzebProgressFlags ProgressFlags =
      ProgressFlag(mtpcLoad) | ProgressFlag(mtpcSave) | ProgressFlag(mtpcCopy);

  // --- settings kept by the storage
  int32_t AutoIncMinValue() const { return common_->AutoIncMinValue; }
  // Raising it above the last value handed out makes it the next one proposed.
  void SetAutoIncMinValue(int32_t value);
  int32_t LastAutoInc() const { return common_->LastAutoInc; }
  TzebPerformance Performance() const { return common_->Performance; }
  void SetPerformance(TzebPerformance value);
  bool Standalone() const { return common_->Standalone; }
  void SetStandalone(bool value);
  int AttachMaxCount() const { return common_->AttachMaxCount; }
  void SetAttachMaxCount(int value);
  bool EnableVersioning() const { return common_->EnableVersioning; }
  void SetEnableVersioning(bool value) { common_->EnableVersioning = value; }
  TzebVersioningMode VersioningMode() const { return common_->VersioningMode; }
  void SetVersioningMode(TzebVersioningMode value) { common_->VersioningMode = value; }
  int LocaleID() const { return common_->LocaleID(); }
  void SetLocaleID(int value) { common_->SetLocaleID(value); }
  int LanguageID() const { return common_->LanguageID(); }
  void SetLanguageID(int value) { common_->SetLanguageID(value); }
  int SubLanguageID() const { return common_->SubLanguageID(); }
  void SetSubLanguageID(int value) { common_->SetSubLanguageID(value); }
  int SortID() const { return common_->SortID(); }
  void SetSortID(int value) { common_->SetSortID(value); }

  // --- visibility
  bool Filtered() const { return filtered_; }
  // Switching re-reads the rows and moves to the first visible one; a kept
  // filter text is parsed first (failing with the parse error).
  void SetFiltered(bool value);
  void SetOnFilterRecord(FilterRecordEvent handler);
  // When not empty, only rows whose status is in the set are visible.
  TzebRowStatuses VisibleStatuses = 0;
  // Whether any row may be hidden; the cursor tests rows only while it is set.
  bool NeedsFiltering() const { return needs_filtering_; }
  virtual void UpdateNeedsFiltering();
  // Whether the row is visible; forced applies the filter even while Filtered is off.
  bool AcceptRecord(TzebRow* row, bool forced);
  // The row field reads return while the table filters.
  TzebRow* RecordUnderTest() const { return record_under_test_; }

  // --- indexes
  // The sorted indexes the table builds when it opens. A change while it is
  // open brings the indexes in line at once.
  TIndexDefs& IndexDefs() { return index_defs_; }
  // Rebuilds every index (after a file brought the rows).
  virtual void RebuildIndexes() = 0;
  // What a load learnt of the characters of the texts it stored, by field
  // number and then by the row's slot (kUnknown where it learnt nothing),
  // told as the load stores its last row. A table that searches keeps it
  // until the rows change; others have no use for it.
  using TextCharactersBySlot = std::vector<std::vector<ValueCharacters>>;
  virtual void KnowStoredTextCharacters(const TextCharactersBySlot& /*characters*/) {}

  // Whether the last Locate, Lookup or FindFirst/FindNext found a row.
  bool Found() const { return found_; }

  // --- the cursor
  void SetCursorBeforeFirst() { row_cursor_ = -1; }
  void SetCursorAfterLast() { row_cursor_ = CurrentIndex().Count(); }
  bool MoveNext(bool forced);
  bool MovePrior(bool forced);
  int RowCursor() const { return row_cursor_; }

  // --- storage services
  TzebCommon& Common() { return *common_; }
  TzebIndexes& Indexes() { return indexes_; }
  TzebIndex& CurrentIndex() { return *current_index_; }
  TField* AutoIncField() const { return auto_inc_field_; }
  // Forgets the auto-increment field, restarts the counter below
  // AutoIncMinValue and finds the first ftAutoInc field again.
  void RestartAutoInc();
  // Drops every row; the table stays open.
  void EmptyTable();
  void ReportProgress(int percent, TzebProgressCode code);
  // The row every field read and write targets.
  TzebRow* WorkingRow();
  // The text of a string or memo field of any row, without copying: a fixed
  // string up to its zero byte, a block's bytes (read through to the stored
  // row for a buffer). Empty for null. Valid until the row or value changes.
  std::string_view FieldText(TzebRow* row, const TField& field);
  // Change whenever rows are added, removed or rewritten (RowsVersion), or
  // that or the set of visible rows may have changed (ContentVersion); a view
  // that caches rows compares them to know when to reload.
  uint64_t RowsVersion() const { return rows_version_; }
  uint64_t ContentVersion() const { return rows_version_ + visibility_version_; }
  // The changes that took RowsVersion from `since` to its value now, oldest
  // first, when each of them was one row's and the table still keeps them
  // (the last few): a view that keeps rows places those rows instead of
  // reading them all again. None when anything else changed the rows since
  // (a load, an empty table, another index).
  std::optional<std::vector<TzebRowChange>> RowChangesSince(uint64_t since) const {
    return row_changes_.Since(since, rows_version_);
  }
  // For views that keep rows themselves (a list sorted its own way): the
  // stored rows in the current index's order, valid until RowsVersion
  // changes, and whether a row is visible now (the filter and the visible
  // statuses let it through).
  const std::vector<TzebRow*>& RowsInOrder() { return CurrentIndex().References; }
  bool IsVisible(TzebRow* row) { return AcceptRecord(row, false); }
  // Whether each row of RowsInOrder is visible now, asked in one pass: the
  // rows lie apart in memory, and the pass fetches each ahead of its test.
  std::vector<bool> VisibilityInOrder();
  // The stored row the current record was fetched from; null without one
  // (an empty table, or a new record not yet posted).
  TzebRow* CurrentStoredRow();
  // A bookmark of a stored row, for GotoBookmark.
  TBookmark BookmarkOf(TzebRow* row);

  // While set, every field read and write of the calling thread targets
  // this row instead of the current record; null ends it. The file format
  // sets it around writing or reading a row directly and ends it when done
  // (also on failure, through a scope); nothing else sets it. It belongs to
  // the thread that set it, so a save writing rows on another thread never
  // turns the window's reads, and a thread holds one at a time, for one table.
  void SetWorkingRowOverride(TzebRow* row);
  bool SuppressReadOnlyCheck = false;
  bool KeepLoadedAutoInc = false;

  // --- events of the engine
  ProgressEvent OnProgress;
  TzebCommon::SetupFieldEvent OnSetupField;
  FieldCompressionEvent OnCompressField, OnDecompressField;
  BlobCompressionEvent OnCompressBlobStream, OnDecompressBlobStream;

 protected:
  friend class TzebBlobStream;

  // --- the query layer's seams
  enum class IndexChange { kInsert, kEdit, kDelete };
  // Whether a filter expression is in force, and whether it lets the row
  // through (the row is RecordUnderTest meanwhile).
  virtual bool HasFilterExpression() const = 0;
  virtual bool FilterExpressionAccepts(TzebRow* row) = 0;
  // Parses a kept filter text that has not been parsed yet; filtering is
  // about to start.
  virtual void PrepareFilterExpression() = 0;
  // Fills in, for each row of RowsInOrder, whether the filter expression lets
  // it through, when the expression can tell without the table's filter
  // state (a text filter, which keeps its answers); false, with nothing
  // filled in, when it cannot.
  virtual bool FilterExpressionVerdictsInOrder(std::vector<bool>& accepted) = 0;
  // Keeps every index in step with a change of the storage: an insert of
  // new_row (before the 1-based position in row order, -1 to append), an edit
  // of old_row to the values of new_row (position: old_row's in the current
  // index), a delete of old_row. The current index's new position of the row
  // goes to pending_reposition_pos_.
  virtual void MaintainIndexes(IndexChange change, int position, TzebRow* new_row,
                               TzebRow* old_row) = 0;
  // Refuses the values of row when a unique index holds them for another
  // record than stored (null for an insert).
  virtual void CheckUniqueKeys(TzebRow* row, TzebRow* stored) = 0;
  // Brings the indexes in line with changed index definitions.
  virtual void SyncIndexesWithDefs() = 0;
  // Position of a stored row in the index, or -1.
  virtual int PositionInIndex(const TzebIndex& index, TzebRow* row) = 0;
  // Order of two stored rows by the keys of a sorted index: negative, zero
  // or positive.
  virtual int CompareByIndexKeys(const TzebIndex& index, TzebRow* a, TzebRow* b) = 0;

  void RefreshAfterFilterChange();

  // --- state the query layer works on
  std::unique_ptr<TzebCommon> common_;
  TzebIndexes indexes_;
  TzebIndex* current_index_;
  TzebRow* key_row_ = nullptr;   // the working row of the set-key state
  TzebRow* calc_row_ = nullptr;  // the working row of the calculated-fields state
  bool found_ = false;
  int row_cursor_ = -1;
  int pending_reposition_pos_ = -1;
  bool open_ = false;
  bool filtered_ = false;
  uint64_t rows_version_ = 0;

  RecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(RecordBuffer buffer) override;
  void InternalInitRecord(RecordBuffer buffer) override;
  TGetResult GetRecord(RecordBuffer buffer, TGetMode mode, bool check) override;
  void InternalFirst() override { SetCursorBeforeFirst(); }
  void InternalLast() override { SetCursorAfterLast(); }
  void InternalSetToRecord(RecordBuffer buffer) override;
  TBookmarkFlag GetBookmarkFlag(RecordBuffer buffer) override;
  void SetBookmarkFlag(RecordBuffer buffer, TBookmarkFlag flag) override;
  void GetBookmarkData(RecordBuffer buffer, TBookmark& bookmark) override;
  void SetBookmarkData(RecordBuffer buffer, const TBookmark& bookmark) override;
  void InternalGotoBookmark(const TBookmark* bookmark) override;
  bool BookmarkValidHook(const TBookmark& bookmark) override;
  int CompareBookmarksHook(const TBookmark& a, const TBookmark& b) override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return open_; }
  void InternalPost() override;
  void InternalDelete() override;
  bool GetFieldDataHook(const TField& field, void* destination) override;
  void SetFieldDataHook(TField& field, const void* source) override;
  std::unique_ptr<MemoryStream> CreateBlobStreamHook(TField& field, TBlobStreamMode mode) override;
  void SetBlobData(TField& field, std::string_view bytes) override;
  // A blob may be written only in edit or insert state, and not when read-only.
  void CheckBlobWritable(const TField& field) const;
  void CloseBlob(TField& field) override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void SetRecNoHook(int value) override;
  bool FindRecord(bool restart, bool forward) override;
  bool GetCanModify() const override { return !ReadOnly; }
  void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0) override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void DoBeforeInsert() override;
  void DoOnNewRecord() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoAfterDelete() override;

 private:
  struct BookmarkData;
  uint8_t* SlotOf(TzebRow* row, const TField& field) const;
  bool ReadVariableLength(TzebRow* row, uint8_t* slot, const TField& field, void* destination);
  void WriteVariableLength(uint8_t* slot, const TField& field, const void* source);
  void FillBuffer(TzebRow* buffer, TzebRow* stored);
  void GotoRow(TzebRow* row);
  TzebRow* ValidBookmarkRow(const TBookmark& bookmark);
  void CheckClosed() const;
  void RunBeforeCloseOnce();
  // The first of the candidate positions at which the current index holds
  // the row; -1 when none does.
  int PlaceInCurrentIndex(TzebRow* row, std::initializer_list<int> candidates);

  TIndexDefs index_defs_;
  int table_id_ = 0;
  int insert_pos_ = -1;
  TField* auto_inc_field_ = nullptr;
  bool before_close_ran_ = false;
  bool needs_filtering_ = false;
  TzebRow* record_under_test_ = nullptr;
  uint64_t visibility_version_ = 0;
  // The last few one-row changes, each with the RowsVersion it brought.
  RowChangeJournal row_changes_;
  FilterRecordEvent on_filter_record_;
};

// Ends the calling thread's working-row override (SetWorkingRowOverride)
// when a scope ends, also on failure.
class WorkingRowScope {
 public:
  explicit WorkingRowScope(TzebCustomMemTable& table) : table_(table) {}
  ~WorkingRowScope() { table_.SetWorkingRowOverride(nullptr); }
  WorkingRowScope(const WorkingRowScope&) = delete;
  WorkingRowScope& operator=(const WorkingRowScope&) = delete;

 private:
  TzebCustomMemTable& table_;
};

}  // namespace notavo
