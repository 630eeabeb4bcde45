// The table's cursor: moving over the current index, fetching records,
// record numbers, and bookmarks.
#include <algorithm>
#include <cstring>

#include "table/errors.h"
#include "table/mem_table.h"

namespace notavo {

// A bookmark: the stored row, the storage's DataId when it was taken, and the
// row's identifier. The identifier lets a bookmark be checked without touching
// a row that may have been freed since.
struct TzebCustomMemTable::BookmarkData {
  // Bookmarks are this struct's raw bytes, padding included, so ValidBookmarkRow accepts only a
  // bookmark of exactly sizeof(BookmarkData) bytes.
  TzebRow* Row;
  // Compared with the storage's DataId when the bookmark is checked; any difference makes the
  // bookmark invalid without a look at the row.
  uint32_t DataId;
  int32_t UniqueId;
};

// ---------------------------------------------------------------- cursor

bool TzebCustomMemTable::MoveNext(bool forced) {
  const int count = CurrentIndex().Count();
  // Without filtering the cursor just steps: from -1 it goes to 0 when the index has a row; with
  // Count 3 and the cursor at 2 it stays at 2 and the call fails.
  if (!forced && !needs_filtering_) {
    if (row_cursor_ < count - 1) {
      ++row_cursor_;
      return true;
    }
    return false;
  }
  // The scan starts after the cursor, or at 0 from before the first row. When no row is accepted
  // the cursor stays where it was, so GetRecord reports grEOF without moving.
  for (int position = std::max(row_cursor_ + 1, 0); position < count; ++position) {
    if (AcceptRecord(CurrentIndex().References[static_cast<size_t>(position)], forced)) {
      row_cursor_ = position;
      return true;
    }
  }
  return false;
}

bool TzebCustomMemTable::MovePrior(bool forced) {
  // Unfiltered, only positions above 0 can step back: from Count (after the last row) the cursor
  // goes to Count - 1, from 0 or -1 the call fails.
  if (!forced && !needs_filtering_) {
    if (row_cursor_ > 0) {
      --row_cursor_;
      return true;
    }
    return false;
  }
  // The cursor moves with every row tested, so when no earlier row is accepted it ends at 0 rather
  // than where it started.
  while (row_cursor_ > 0) {
    --row_cursor_;
    // Positions at or past Count, left by an index that has shrunk, are stepped over without a
    // test.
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
      // A hidden row under the cursor reads as grEOF here, and then as grError below.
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
  // Only grOK fills the buffer. For gmCurrent any other result becomes grError, while gmNext and
  // gmPrior keep grEOF and grBOF.
  if (result == TGetResult::grOK) {
    FillBuffer(buffer, CurrentIndex().References[static_cast<size_t>(row_cursor_)]);
  } else if (mode == TGetMode::gmCurrent) {
    result = TGetResult::grError;
  }
  return result;
}

void TzebCustomMemTable::FillBuffer(TzebRow* buffer, TzebRow* stored) {
  // The buffer's old values go first, then the row is reset before the stored values are copied
  // in.
  common_->FreeVarData(buffer);
  common_->ResetRow(buffer);
  common_->CopyRowInto(stored, buffer);
  buffer->RowPos = row_cursor_;
  buffer->SlotId = stored->SlotId;
  buffer->UniqueId = stored->UniqueId;
  // The bookmark entry holds the stored row's pointer followed by one flag byte; CurrentStoredRow
  // trusts the pointer only while that flag reads bfCurrent.
  uint8_t* entry = common_->BookmarkEntry(buffer, table_id_);
  WriteValue(entry, stored);
  entry[sizeof(TzebRow*)] = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
  // The copy is marked as not being a stored row.
  buffer->RowFlags &= static_cast<uint8_t>(~TzebRow::kStoredFlag);
}

void TzebCustomMemTable::InternalSetToRecord(RecordBuffer buffer) {
  // A RowPos of -1 gives no position, so the row is found through the stored row's pointer in the
  // bookmark entry instead.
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
  // A row the current index does not hold leaves the cursor where it was.
  if (position >= 0) row_cursor_ = position;
}

int TzebCustomMemTable::GetRecordCount() {
  CheckActive();
  // With filtering, every row is fetched into a scratch row under a temporary browse state and the
  // accepted ones are counted: 5 rows with 2 hidden give 3.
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
  // The number is the index position plus one (RowPos 4 gives 5), so hidden rows before it still
  // count.
  return buffer->RowPos + 1;
}

void TzebCustomMemTable::SetRecNoHook(int value) {
  CheckActive();
  const int current = GetRecNo();
  // Numbers outside 1..Count, or the current one, are ignored.
  if (value == current || value < 1 || value > CurrentIndex().Count()) return;
  if (!needs_filtering_) {
    DoBeforeScroll();
    row_cursor_ = value - 1;
    DoAfterScroll();
    CursorPosChanged();
    Resync(ResyncMode::kNearest);
  } else {
    // Filtered, the move is relative, by the difference of the two numbers, through MoveBy.
    MoveBy(value - current);
  }
  CursorPosChanged();
}

// ---------------------------------------------------------------- bookmarks

void TzebCustomMemTable::GetBookmarkData(RecordBuffer buffer, TBookmark& bookmark) {
  // The row pointer comes from the buffer's bookmark entry, the identifier from the buffer, and
  // the DataId from the storage now.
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
  // The row is dereferenced for its identifier, so it must not be null.
  TBookmark bookmark(sizeof data);
  std::memcpy(bookmark.data(), &data, sizeof data);
  return bookmark;
}

void TzebCustomMemTable::SetBookmarkData(RecordBuffer buffer, const TBookmark& bookmark) {
  BookmarkData data{};
  // Shorter bookmarks leave the rest zeroed. Only the row pointer reaches the buffer; the
  // identifier and DataId are not checked here, and the flag byte is left untouched.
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
  // Searching by identifier, then comparing the pointer it finds, avoids reading through a pointer
  // whose row may have been freed.
  const int position = SearchIndexForRecordId(row_order, data.UniqueId);
  if (position < 0 || row_order.References[static_cast<size_t>(position)] != data.Row)
    return nullptr;
  return data.Row;
}

void TzebCustomMemTable::InternalGotoBookmark(const TBookmark* bookmark) {
  // A missing bookmark throws, while a null row returns quietly and an invalid bookmark leaves the
  // cursor unmoved.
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
  // A bookmark that fails the check compares equal to anything.
  if (row_a == nullptr || row_b == nullptr) return 0;
  int difference = 0;
  // Under a sorted index rows order by key, then by RowPos; under row order, and for any remaining
  // tie, by SlotId. The result is clamped: SlotIds 7 and 3 give 1.
  if (!CurrentIndex().RowOrder) {
    difference = CompareByIndexKeys(CurrentIndex(), row_a, row_b);
    if (difference == 0) difference = row_a->RowPos - row_b->RowPos;
  }
  if (difference == 0) difference = row_a->SlotId - row_b->SlotId;
  return (difference > 0) - (difference < 0);
}

}  // namespace notavo
