#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace notavo {

// One record: a header followed, in the same allocation, by the data area of
// field slots. Stored rows and the framework's record buffers share this form.
// Slots are byte-packed, so values inside the data area are read and written
// with memcpy (see ReadValue/WriteValue), never through typed pointers.
struct TzebRow {
  int32_t RowPos;      // position in the current order when fetched; -1 when none
  int32_t SlotId;      // index in the storage's row list; -1 when not stored
  int32_t UniqueId;    // identifier given when stored; -1 when none
  uint8_t RowFlags;    // bit 0: the row belongs to the storage; bit 1: in an arena
  uint8_t RowStatus;   // TzebRowStatus
  int32_t TransLevel;  // transaction level of the last change; -1 when none
  uint32_t RowTag;     // free value, copied with the row
  TzebRow* PriorVersion;

  uint8_t* DataArea() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* DataArea() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  bool IsStored() const { return (RowFlags & kStoredFlag) != 0; }

  static constexpr uint8_t kStoredFlag = 1;
  static constexpr uint8_t kArenaFlag = 2;  // freed with the storage's arena, never alone
};

// One stored row that a post or a delete added, rewrote or removed: where it
// stood in the table's current order (RowsInOrder) before and where it stands
// after (-1: not there), and its storage slot.
struct TzebRowChange {
  int PositionBefore = -1;
  int PositionAfter = -1;
  int32_t Slot = -1;

  bool operator==(const TzebRowChange&) const = default;
};

enum TzebRowStatus : uint8_t {
  rsUnmodified = 0,
  rsModified = 1,
  rsInserted = 2,
  rsDeleted = 3,
};

// The null indicator a value written through the engine receives.
inline constexpr uint8_t kValuePresent = 2;

// Asks the processor for the header of the row a few places ahead in a pass
// over rows: rows lie apart in memory, and a pass that waits for each in turn
// spends most of its time waiting.
inline void PrefetchRowAhead(std::span<TzebRow* const> rows, size_t position) {
  constexpr size_t kAhead = 16;
  if (position + kAhead < rows.size()) __builtin_prefetch(rows[position + kAhead]);
}

template <typename T>
T ReadValue(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

template <typename T>
void WriteValue(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}

}  // namespace notavo
