/*
 * Keeps the rows shared by a table and its attached tables. It derives the row layout from the
 * field definitions: fixed slots, a bookmark entry per attachable table, then one slot per
 * variable-length field. It allocates, copies, moves and frees rows together with the
 * variable-length blocks their slots point to. Rows and blocks made during a load come from arenas
 * that are dropped together in ClearRows, so the freeing code checks each row's arena flag and
 * each block's arena before calling free. AddRow and AppendStoredRow hand out slot and unique ids.
 * The mutex is used only when Standalone is false.
 */
#include "table/common.h"

#include <cstdlib>
#include <new>
#include <random>

#include "table/errors.h"
#include "table/field.h"
#include "table/row_snapshot.h"
#include "table/var_block.h"

namespace notavo {
namespace {

// Identifiers at or above this are refused: the row that received the last
// allowed one asks for the table to be reopened.
constexpr int32_t kUniqueIdLimit = 2'147'483'600;

// Returns a value from 0 to bound inclusive, using one generator seeded once and shared by every
// instance.
uint32_t RandomBelowOrAt(uint32_t bound) {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<uint32_t>(0, bound)(generator);
}

}  // namespace

// The owner is always the first attached table.
TzebCommon::TzebCommon(TzebCustomMemTable* owner) : owner_(owner) {
  DrawDataId();
  attached_tables_.push_back(owner);
}

TzebCommon::~TzebCommon() {
  ClearRows();
}

void TzebCommon::Lock() {
  // Standalone must not change between a Lock and its Unlock, or the two calls would not pair up
  // on the mutex.
  if (!Standalone) mutex_.lock();
}

void TzebCommon::Unlock() {
  if (!Standalone) mutex_.unlock();
}

void TzebCommon::DrawDataId() {
  const uint32_t previous = data_id_;
  // The loop makes the new id always differ from the previous one, drawn from 0 to 1,073,741,824.
  do {
    data_id_ = RandomBelowOrAt(1'073'741'824);
  } while (data_id_ == previous);
}

// ---------------------------------------------------------------- locale

void TzebCommon::SetLocaleID(int locale_id) {
  locale_id_ = locale_id;
  // The id is split into fields. For example, 0x00010407 gives sort 1, language 7 (the low 8 bits)
  // and sub-language 1 (bits 10 to 15).
  sort_id_ = (locale_id >> 16) & 15;
  language_id_ = locale_id & 255;
  sub_language_id_ = (locale_id >> 10) & 63;
}

void TzebCommon::ComposeLocaleID() {
  // This is the inverse of SetLocaleID: sort 1, sub-language 1 and language 7 give 0x10000 | 0x400
  // | 7 = 0x10407.
  locale_id_ = (sort_id_ << 16) | ((sub_language_id_ * 1024) & 0xFFFF) | (language_id_ & 0xFFFF);
}

void TzebCommon::SetLanguageID(int value) {
  language_id_ = value;
  ComposeLocaleID();
}

void TzebCommon::SetSubLanguageID(int value) {
  sub_language_id_ = value;
  ComposeLocaleID();
}

void TzebCommon::SetSortID(int value) {
  sort_id_ = value;
  ComposeLocaleID();
}

// ---------------------------------------------------------------- layout

bool TzebCommon::UsesVarBlock(FieldType type, int size) const {
  // Blob types always use a block, and strings and fixed chars use one above 12 bytes. Bytes, var
  // bytes and wide strings above 12 bytes use one except under mtpfFast, which keeps them inline.
  if (IsBlobType(type)) return true;
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
      return size > 12;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftWideString:
      return size > 12 && Performance != TzebPerformance::mtpfFast;
    default:
      return false;
  }
}

void TzebCommon::BuildRowLayout(const TFieldDefs& definitions,
                                const SetupFieldEvent& on_setup_field) {
  if (definitions.empty()) throw EMemTableError("There must be at least one field");
  // Offsets and flags are cleared because the layout may be rebuilt on the same object.
  field_offsets_.fill(0);
  field_flags_.fill(0);
  size_t fixed_size = 0;
  int number = 0;

  // First walk: numbers, flags and the offsets of the fixed slots.
  std::function<void(const TFieldDef&)> walk = [&](const TFieldDef& definition) {
    if (++number > ZEB_MAX_FIELDS) {
      throw EMemTableError("Too many fielddefs. Please raise ZEB_MAX_FIELDS value.");
    }
    if (IsRefusedType(definition.DataType)) {
      throw EMemTableError("Fielddef " + definition.Name + " (" + definition.DisplayName() + ")" +
                           FormatMessage(" Datatype %d not supported.",
                                         {std::to_string(static_cast<int>(definition.DataType))}));
    }
    field_types_[number] = definition.DataType;
    field_sizes_[number] = definition.Size;
    if (UsesVarBlock(definition.DataType, definition.Size)) {
      field_flags_[number] |= kFieldVariableLength;
      if (on_setup_field && !IsBlobType(definition.DataType))
        on_setup_field(number, field_flags_[number]);
    }
    if (field_flags_[number] & kFieldVariableLength) {
      // A variable-length field gets -1 until the second walk places it.
      field_offsets_[number] = -1;
      return;
    }
    field_offsets_[number] = static_cast<int32_t>(fixed_size);
    // Each fixed slot takes its native data size plus one byte, in definition order.
    fixed_size += NativeDataSize(definition.DataType, definition.Size) + 1;
    const int passes = definition.DataType == FieldType::ftArray ? definition.Size : 1;
    for (int pass = 0; pass < passes; ++pass) {
      for (const TFieldDef& child : definition.ChildDefs) walk(child);
    }
  };
  for (const TFieldDef& definition : definitions) walk(definition);
  // The count includes every child and array element numbered above.
  field_count_ = number;

  calc_area_start_ = fixed_size;
  const size_t calc_area_size = 0;  // the framework declares no calculated fields
  bookmark_area_start_ = calc_area_start_ + calc_area_size;
  // The bookmark area holds one entry for each of the AttachMaxCount tables that may attach, and
  // the variable-length slots follow it.
  var_area_start_ = bookmark_area_start_ + static_cast<size_t>(AttachMaxCount) * kBookmarkEntrySize;

  // Second walk: the variable-length slots follow the bookmark area.
  var_count_ = 0;
  for (int field = 1; field <= field_count_; ++field) {
    if (!(field_flags_[field] & kFieldVariableLength)) continue;
    // Variable-length slots follow field number order, so the third such field sits at
    // var_area_start_ + 2 * kVarSlotSize.
    field_offsets_[field] = static_cast<int32_t>(var_area_start_ + var_count_ * kVarSlotSize);
    if (Performance == TzebPerformance::mtpfSmall) field_flags_[field] |= kFieldCompressed;
    ++var_count_;
  }
  data_size_ = var_area_start_ + var_count_ * kVarSlotSize;
}

uint8_t* TzebCommon::FieldSlot(TzebRow* row, int field_number) const {
  // Field numbers run from 1 to field_count_. Anything else, or a null row, gives null.
  if (row == nullptr || field_number < 1 || field_number > field_count_) return nullptr;
  return row->DataArea() + field_offsets_[field_number];
}

uint8_t* TzebCommon::BookmarkEntry(TzebRow* row, int table_id) const {
  // The table_id is not checked here, so it must lie below AttachMaxCount.
  return row->DataArea() + bookmark_area_start_ +
         static_cast<size_t>(table_id) * kBookmarkEntrySize;
}

// ---------------------------------------------------------------- rows

VarBlock TzebCommon::MakeValueBlock(const void* bytes, size_t length, ValueKind kind) {
  // Outside a load, blocks use the plain MakeBlockCopy. During a load, field values go to
  // field_arena_ and blob values to blob_arena_, so ClearRows can drop them in bulk.
  if (!loading_blocks_) return MakeBlockCopy(bytes, length);
  return MakeBlockCopy(bytes, length, kind == ValueKind::kField ? field_arena_ : blob_arena_);
}

TzebRow* TzebCommon::AllocRow() const {
  auto* row = static_cast<TzebRow*>(std::malloc(RowSize()));
  if (row == nullptr) throw std::bad_alloc();
  // RowFlags must be set before ResetRow, which keeps only the arena flag. A zero here makes
  // FreeRowMemory free this row.
  row->RowFlags = 0;
  ResetRow(row);
  return row;
}

TzebRow* TzebCommon::AllocLoadedRow() {
  // A row larger than an arena piece falls back to the heap.
  if (RowSize() > BlockArena::kLargestPiece) return AllocRow();
  auto* row = reinterpret_cast<TzebRow*>(row_arena_.Allocate(RowSize()));
  row->RowFlags = TzebRow::kArenaFlag;
  ResetRow(row);
  return row;
}

void TzebCommon::FreeRowMemory(TzebRow* row) {
  // An arena row's memory is freed only when row_arena_ is released.
  if (!(row->RowFlags & TzebRow::kArenaFlag)) std::free(row);
}

void TzebCommon::ResetRow(TzebRow* row) const {
  row->RowPos = -1;
  row->SlotId = -1;
  row->UniqueId = -1;
  row->RowFlags &= TzebRow::kArenaFlag;
  row->RowStatus = rsUnmodified;
  row->TransLevel = -1;
  row->RowTag = 0;
  row->PriorVersion = nullptr;
  // Every slot starts zeroed, so each flag byte is null and each block pointer is empty.
  std::memset(row->DataArea(), 0, data_size_);
}

// Copies the header and every byte up to the variable-length area. For each variable-length slot
// it copies only the flag byte and leaves the target's own block pointer, so no two rows share a
// block. RowFlags is left as the target had it.
void TzebCommon::CopyRowInto(const TzebRow* source, TzebRow* target) const {
  target->RowPos = source->RowPos;
  target->SlotId = source->SlotId;
  target->UniqueId = source->UniqueId;
  target->RowStatus = source->RowStatus;
  target->PriorVersion = source->PriorVersion;
  target->TransLevel = source->TransLevel;
  target->RowTag = source->RowTag;
  std::memcpy(target->DataArea(), source->DataArea(), var_area_start_);
  for (int slot = 0; slot < var_count_; ++slot) {
    const size_t at = var_area_start_ + slot * kVarSlotSize;
    target->DataArea()[at] = source->DataArea()[at];
  }
}

TzebRow* TzebCommon::CloneRow(const TzebRow* source, bool with_blocks) const {
  // The clone comes from the heap and starts zeroed, so without with_blocks it holds the source's
  // flag bytes but no blocks, and its values then read through the stored row.
  TzebRow* clone = AllocRow();
  CopyRowInto(source, clone);
  if (with_blocks) {
    for (int slot = 0; slot < var_count_; ++slot) {
      const size_t at = var_area_start_ + slot * kVarSlotSize;
      const uint8_t* block = SlotBlock(source->DataArea() + at);
      uint8_t* target_slot = clone->DataArea() + at;
      ReleaseBlock(SlotBlock(target_slot));
      SetSlotBlock(target_slot, nullptr);
      if (block != nullptr) {
        SetSlotBlock(target_slot, CopyBlock(block));
        target_slot[0] = kValuePresent;
      }
    }
  }
  return clone;
}

void TzebCommon::FreeVarData(TzebRow* row) const {
  for (int slot = 0; slot < var_count_; ++slot) {
    uint8_t* at = row->DataArea() + var_area_start_ + slot * kVarSlotSize;
    // A block a load made goes with its arena: asking the arenas, not the
    // block, spares emptying a large table a read of every value.
    uint8_t* block = SlotBlock(at);
    // The block pointer is cleared and the flag set to null whether or not the block was released.
    if (!field_arena_.Contains(block) && !blob_arena_.Contains(block)) ReleaseBlock(block);
    SetSlotBlock(at, nullptr);
    at[0] = 0;
  }
}

void TzebCommon::FreeRow(TzebRow* row, RowParts parts) const {
  if (row == nullptr) return;
  const bool with_blocks = parts != RowParts::kRowOnly;
  const bool with_versions = parts == RowParts::kWithBlocksAndVersions;
  if (with_blocks) FreeVarData(row);
  // Prior versions are followed only for a stored row, and each one's memory is freed through the
  // arena check as the row's is.
  if (with_versions && row->IsStored()) {
    TzebRow* version = row->PriorVersion;
    while (version != nullptr) {
      TzebRow* older = version->PriorVersion;
      if (with_blocks) FreeVarData(version);
      FreeRowMemory(version);
      version = older;
    }
  }
  FreeRowMemory(row);
}

void TzebCommon::MoveVarData(TzebRow* source, TzebRow* target) const {
  for (int slot = 0; slot < var_count_; ++slot) {
    const size_t at = var_area_start_ + slot * kVarSlotSize;
    uint8_t* source_slot = source->DataArea() + at;
    uint8_t* target_slot = target->DataArea() + at;
    // A source block replaces the target's, which is released first. A null source with a zero
    // flag nulls the target. A null source with a nonzero flag leaves the target's block alone.
    // Blocks move before CopyRowInto, which copies only the flag bytes.
    if (uint8_t* block = SlotBlock(source_slot)) {
      ReleaseBlock(SlotBlock(target_slot));
      SetSlotBlock(target_slot, block);
      SetSlotBlock(source_slot, nullptr);
    } else if (source_slot[0] == 0) {
      ReleaseBlock(SlotBlock(target_slot));
      SetSlotBlock(target_slot, nullptr);
      target_slot[0] = 0;
    }
  }
  CopyRowInto(source, target);
}

void TzebCommon::TakeBlocks(TzebRow* source, TzebRow* target) const {
  for (int slot = 0; slot < var_count_; ++slot) {
    const size_t at = var_area_start_ + slot * kVarSlotSize;
    // The target's earlier pointers are overwritten without release, and the flag bytes are not
    // touched.
    SetSlotBlock(target->DataArea() + at, SlotBlock(source->DataArea() + at));
    SetSlotBlock(source->DataArea() + at, nullptr);
  }
}

bool TzebCommon::UniqueIdsExhaustedByNextRow() const {
  // This only refuses when no freed slot is waiting to be reused.
  return free_slots_.empty() && NextUniqueId + 1 >= kUniqueIdLimit;
}

namespace {

[[noreturn]] void RefuseExhaustedIds() {
  throw EMemTableFatalError("Bookmark counter is out of range. Please close and reopen table.");
}

}  // namespace

void TzebCommon::AppendStoredRow(TzebRow* row) {
  // The check refuses at NextUniqueId 2'147'483'599, since 2'147'483'599 + 1 reaches the limit, so
  // the last id handed out is 2'147'483'598. Unlike AddRow, this takes no lock and never reuses a
  // freed slot.
  if (NextUniqueId + 1 >= kUniqueIdLimit) RefuseExhaustedIds();
  row->SlotId = NextSlotId++;
  row->UniqueId = NextUniqueId++;
  row->RowFlags |= TzebRow::kStoredFlag;
  rows_.push_back(row);
}

void TzebCommon::AddRow(TzebRow* row) {
  StorageLock lock(*this);
  // Refused before anything is stored, so a failed post leaves no half-stored row.
  if (UniqueIdsExhaustedByNextRow()) RefuseExhaustedIds();
  if (free_slots_.empty()) {
    row->SlotId = NextSlotId++;
    row->UniqueId = NextUniqueId++;
    row->RowFlags |= TzebRow::kStoredFlag;
    rows_.push_back(row);
  } else {
    // Freed slots are reused last-in first-out. The unique id is always fresh, so a reused slot
    // never repeats an earlier id.
    row->SlotId = free_slots_.back();
    free_slots_.pop_back();
    row->UniqueId = NextUniqueId++;
    rows_[static_cast<size_t>(row->SlotId)] = row;
    row->RowFlags |= TzebRow::kStoredFlag;
  }
  if (EnableVersioning) row->RowStatus = rsInserted;
}

void TzebCommon::UnstoreRow(TzebRow* row) {
  StorageLock lock(*this);
  // The row itself is neither freed nor unflagged here, and its slot becomes the next one AddRow
  // reuses.
  free_slots_.push_back(row->SlotId);
  rows_[static_cast<size_t>(row->SlotId)] = nullptr;
}

void TzebCommon::KeepBeforeRewrite(TzebRow* row) {
  if (snapshot_ != nullptr) snapshot_->KeepBeforeRewrite(row);
}

void TzebCommon::FreeRemovedRow(TzebRow* row) {
  // While a snapshot is saving, it may take ownership of a removed row, which then must not be
  // freed here.
  if (snapshot_ != nullptr && snapshot_->TakeRemovedRow(row)) return;
  FreeRow(row, RowParts::kWithBlocksAndVersions);
}

void TzebCommon::RefuseEmptyingWhileSnapshotReads() const {
  if (snapshot_ != nullptr) {
    throw EMemTableError("The rows cannot be emptied while they are being saved.");
  }
}

void TzebCommon::ClearRows() {
  StorageLock lock(*this);
  RefuseEmptyingWhileSnapshotReads();
  // Rows are freed before the arenas go, because FreeVarData reads each arena row's slots.
  for (TzebRow* row : rows_) FreeRow(row, RowParts::kWithBlocksAndVersions);
  rows_.clear();
  // Only stored rows and their versions hold what a load put in the arenas.
  row_arena_.Release();
  field_arena_.Release();
  blob_arena_.Release();
  free_slots_.clear();
  // Counters restart from zero, and DrawDataId gives an id that differs from the one just used.
  NextSlotId = 0;
  NextUniqueId = 0;
  DeletedVersions = 0;
  DrawDataId();
}

}  // namespace notavo
