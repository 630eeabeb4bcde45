#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "table/block_arena.h"
#include "table/field_def.h"
#include "table/row.h"
#include "table/var_block.h"

namespace notavo {

class RowSnapshot;
class TzebCustomMemTable;

inline constexpr int ZEB_MAX_FIELDS = 256;

enum class TzebPerformance : uint8_t { mtpfFast, mtpfBalanced, mtpfSmall };
enum class TzebVersioningMode : uint8_t { mtvm1SinceCheckPoint, mtvmAllSinceCheckPoint };

// Bits of a field's FieldFlags byte.
inline constexpr uint8_t kFieldVariableLength = 1;
inline constexpr uint8_t kFieldCompressed = 2;

// A variable-length slot: indicator byte, then a block reference.
inline constexpr size_t kVarSlotSize = 1 + sizeof(uint8_t*);
// A bookmark entry: a reference to the stored row a buffer came from, then its flag byte.
inline constexpr size_t kBookmarkEntrySize = sizeof(TzebRow*) + 1;

// The storage behind a table: its rows, the row layout, the counters that
// hand out slots, identifiers and auto-increment values, and the lock taken
// around every access. The table that creates it owns it and its rows.
class TzebCommon {
 public:
  // Asked, during the layout, about a long field the rule keeps in a block.
  using SetupFieldEvent = std::function<void(int field_number, uint8_t& field_flags)>;

  explicit TzebCommon(TzebCustomMemTable* owner);
  ~TzebCommon();
  TzebCommon(const TzebCommon&) = delete;
  TzebCommon& operator=(const TzebCommon&) = delete;

  // --- the lock: re-entrant, skipped while Standalone
  void Lock();
  void Unlock();
  bool Standalone = false;

  // --- layout
  // Lays out the rows for the definitions; fails for an empty or refused
  // definition. Field numbers count the definitions depth-first from 1.
  void BuildRowLayout(const TFieldDefs& definitions, const SetupFieldEvent& on_setup_field);
  // Blobs, and values of more than 12 characters or bytes outside the fast
  // performance, live in blocks of their own. Texts of more than 12
  // characters always do: a row would otherwise reserve four bytes of UTF-8
  // for every character, most of them never used, and every pass over the
  // rows would read past them.
  bool UsesVarBlock(FieldType type, int size) const;
  size_t DataSize() const { return data_size_; }
  size_t RowSize() const { return sizeof(TzebRow) + data_size_; }
  int FieldCount() const { return field_count_; }
  // The per-field facts below take a field number from 1 to FieldCount(),
  // after BuildRowLayout; other numbers are not checked.
  int32_t FieldOffset(int field_number) const { return field_offsets_[field_number]; }
  uint8_t FieldFlags(int field_number) const { return field_flags_[field_number]; }
  FieldType FieldTypeOf(int field_number) const { return field_types_[field_number]; }
  int FieldSizeOf(int field_number) const { return field_sizes_[field_number]; }
  size_t CalcAreaStart() const { return calc_area_start_; }
  size_t BookmarkAreaStart() const { return bookmark_area_start_; }
  size_t VarAreaStart() const { return var_area_start_; }
  int VarFieldCount() const { return var_count_; }
  // The slot of a field (1-based number) in a row; null without a row or field.
  uint8_t* FieldSlot(TzebRow* row, int field_number) const;
  uint8_t* BookmarkEntry(TzebRow* row, int table_id) const;

  // --- rows
  // A new row of the layout's size, all zero: owned by the caller until
  // AddRow or AppendStoredRow hands it to the storage; FreeRow frees it.
  TzebRow* AllocRow() const;
  // The same for a row a load reads, from the rows' arena: FreeRow leaves it
  // where it is, and it goes with the other loaded rows when the storage is
  // emptied. Only for rows that become stored rows or their versions.
  TzebRow* AllocLoadedRow();
  void ResetRow(TzebRow* row) const;
  void CopyRowInto(const TzebRow* source, TzebRow* target) const;
  TzebRow* CloneRow(const TzebRow* source, bool with_blocks) const;
  void FreeVarData(TzebRow* row) const;
  // What freeing a row frees besides it: nothing (its blocks belong to
  // another row), its blocks, or its blocks and its prior versions.
  enum class RowParts { kRowOnly, kWithBlocks, kWithBlocksAndVersions };
  void FreeRow(TzebRow* row, RowParts parts) const;
  void MoveVarData(TzebRow* source, TzebRow* target) const;
  // Hands every block of source to target, whose slots hold none; source keeps
  // its indicators but no blocks.
  void TakeBlocks(TzebRow* source, TzebRow* target) const;
  // Stores the row (a free slot first), giving it its slot and identifier;
  // the storage owns it from then on. Fails, storing nothing, when the
  // identifiers are used up.
  void AddRow(TzebRow* row);
  void UnstoreRow(TzebRow* row);
  // Frees every row; fails (EMemTableError) while a snapshot reads them.
  void ClearRows();
  // Fails as ClearRows does while a snapshot reads the rows, for a caller
  // that must know before it changes anything.
  void RefuseEmptyingWhileSnapshotReads() const;
  // Whether storing one more row would use up the unique identifiers.
  bool UniqueIdsExhaustedByNextRow() const;
  const std::vector<TzebRow*>& Rows() const { return rows_; }
  // Stores a row as the file reader delivers it: after every stored row,
  // with the next slot and identifier. Fails like AddRow.
  void AppendStoredRow(TzebRow* row);
  // Makes room for this many rows at once, ahead of a load.
  void ReserveRows(size_t count) { rows_.reserve(count); }

  // --- the snapshot reading the rows from another thread (row_snapshot.h)
  RowSnapshot* Snapshot() const { return snapshot_; }
  // Called by the snapshot as it begins (itself) and ends (null).
  void SetSnapshot(RowSnapshot* snapshot) { snapshot_ = snapshot; }
  // Under the lock, before a stored row is rewritten in place.
  void KeepBeforeRewrite(TzebRow* row);
  // Under the lock, for a stored row just removed: frees it as a delete does
  // (blocks and versions), unless the snapshot still reads it.
  void FreeRemovedRow(TzebRow* row);

  // --- value blocks
  // A block holding a copy of the bytes: while a load reads records, from
  // an arena of the load, which lives until the storage is emptied
  // (block_arena.h); at any other time from the heap, so that editing leaves
  // no holes. Short values such as names and blobs such as bodies take
  // arenas of their own, so that a pass over the names reads names only.
  enum class ValueKind { kField, kBlob };
  VarBlock MakeValueBlock(const void* bytes, size_t length, ValueKind kind);
  // While one lives, a load is reading records.
  class LoadingScope {
   public:
    explicit LoadingScope(TzebCommon& common) : common_(common) { common_.loading_blocks_ = true; }
    ~LoadingScope() { common_.loading_blocks_ = false; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

   private:
    TzebCommon& common_;
  };

  // --- counters
  // NextUniqueId and NextSlotId only grow while rows are stored; identifiers
  // stay below kUniqueIdLimit because every row is stored through AddRow or
  // AppendStoredRow, which check it.
  uint32_t DataId() const { return data_id_; }
  int32_t NextUniqueId = 0;
  int32_t NextSlotId = 0;
  int DeletedVersions = 0;
  int32_t AutoIncMinValue = 0;
  int32_t LastAutoInc = -1;

  // --- locale of string comparisons
  int LocaleID() const { return locale_id_; }
  int LanguageID() const { return language_id_; }
  int SubLanguageID() const { return sub_language_id_; }
  int SortID() const { return sort_id_; }
  void SetLocaleID(int locale_id);
  void SetLanguageID(int value);
  void SetSubLanguageID(int value);
  void SetSortID(int value);

  // --- settings
  TzebPerformance Performance = TzebPerformance::mtpfFast;
  int AttachMaxCount = 1;
  TzebVersioningMode VersioningMode = TzebVersioningMode::mtvm1SinceCheckPoint;
  bool EnableVersioning = false;
  int32_t TransLevel = 0;
  bool NotificationBlock = false;

  TzebCustomMemTable* Owner() const { return owner_; }
  std::vector<TzebCustomMemTable*>& AttachedTables() { return attached_tables_; }

 private:
  static void FreeRowMemory(TzebRow* row);
  void DrawDataId();
  void ComposeLocaleID();

  TzebCustomMemTable* owner_;
  std::recursive_mutex mutex_;
  // Declared before the rows, so that it goes after them.
  BlockArena row_arena_;
  BlockArena field_arena_;
  BlockArena blob_arena_;
  bool loading_blocks_ = false;
  std::vector<TzebRow*> rows_;
  std::vector<int32_t> free_slots_;
  RowSnapshot* snapshot_ = nullptr;
  std::vector<TzebCustomMemTable*> attached_tables_;

  int field_count_ = 0;
  std::array<int32_t, ZEB_MAX_FIELDS + 1> field_offsets_{};
  std::array<uint8_t, ZEB_MAX_FIELDS + 1> field_flags_{};
  std::array<FieldType, ZEB_MAX_FIELDS + 1> field_types_{};
  std::array<int, ZEB_MAX_FIELDS + 1> field_sizes_{};
  size_t calc_area_start_ = 0;
  size_t bookmark_area_start_ = 0;
  size_t var_area_start_ = 0;
  int var_count_ = 0;
  size_t data_size_ = 0;

  uint32_t data_id_ = 0;
  int locale_id_ = 1024;
  int language_id_ = 0;
  int sub_language_id_ = 1;
  int sort_id_ = 0;
};

// Holds the storage lock for a scope.
class StorageLock {
 public:
  explicit StorageLock(TzebCommon& common) : common_(common) { common_.Lock(); }
  ~StorageLock() { common_.Unlock(); }
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;

 private:
  TzebCommon& common_;
};

// Reads and writes the block reference of a variable-length slot.
inline uint8_t* SlotBlock(const uint8_t* slot) {
  return ReadValue<uint8_t*>(slot + 1);
}
inline void SetSlotBlock(uint8_t* slot, uint8_t* block) {
  WriteValue(slot + 1, block);
}

}  // namespace notavo
