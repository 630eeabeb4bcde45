/*
 * Gives a memory stream over one blob field of the table's working row. The constructor takes the
 * storage lock, checks that the field may be written unless the mode is read-only, and finds the
 * field's slot in the working row. When the row's SlotId indexes the stored rows, it also finds
 * the same field's slot in the stored row. Write mode then empties the value, and the other modes
 * load it. The destructor stores modified bytes under the lock, passing them through
 * OnCompressBlobStream when that is set. It reports a failure through ReportApplicationError
 * instead of letting it escape.
 */
#include "table/blob_stream.h"

#include "table/errors.h"
#include "table/mem_table.h"
#include "table/var_block.h"

namespace notavo {

TzebBlobStream::TzebBlobStream(TzebCustomMemTable& table, TField& field, TBlobStreamMode mode)
    : table_(table), field_(field), mode_(mode) {
  TzebCommon& common = table_.Common();
  StorageLock lock(common);
  if (mode != TBlobStreamMode::bmRead) table_.CheckBlobWritable(field);
  working_row_ = table_.WorkingRow();
  // Without a working row or slot, the stream stays empty and the destructor stores nothing.
  if (working_row_ == nullptr) return;
  slot_ = common.FieldSlot(working_row_, field.FieldNo());
  if (slot_ == nullptr) return;
  if (working_row_->SlotId >= 0 &&
      static_cast<size_t>(working_row_->SlotId) < common.Rows().size()) {
    stored_row_ = common.Rows()[static_cast<size_t>(working_row_->SlotId)];
    stored_slot_ = common.FieldSlot(stored_row_, field.FieldNo());
  }
  if (mode == TBlobStreamMode::bmWrite) {
    Truncate();
  } else {
    Load();
  }
}

void TzebBlobStream::Truncate() {
  Clear();
  ReleaseBlock(SlotBlock(slot_));
  SetSlotBlock(slot_, nullptr);
  // A zero flag byte marks the value as null.
  slot_[0] = 0;
  modified_ = true;
}

void TzebBlobStream::Load() {
  const uint8_t* block = SlotBlock(slot_);
  if (block == nullptr) {
    // A zero flag byte means null. A nonzero flag without a block of the row's own means the value
    // still lives in the stored row's block, as in a row cloned without its blocks.
    if (slot_[0] == 0 || stored_slot_ == nullptr) return;
    block = SlotBlock(stored_slot_);
    if (block == nullptr) return;
  }
  if (table_.OnDecompressBlobStream) {
    table_.OnDecompressBlobStream(table_, BlockText(block), Buffer());
  } else {
    Buffer().assign(BlockText(block));
  }
  SetPosition(0);
}

size_t TzebBlobStream::Write(const char* data, size_t size) {
  // Writes to a stream opened for reading never make the destructor store anything.
  if (mode_ != TBlobStreamMode::bmRead) modified_ = true;
  return MemoryStream::Write(data, size);
}

void TzebBlobStream::StoreBytes() {
  ReleaseBlock(SlotBlock(slot_));
  SetSlotBlock(slot_, nullptr);
  std::string compressed;
  std::string_view kept = Bytes();
  if (table_.OnCompressBlobStream) {
    table_.OnCompressBlobStream(table_, kept, compressed);
    kept = compressed;
  }
  // An empty result, after any compression, is stored as null rather than as an empty block.
  if (kept.empty()) {
    slot_[0] = 0;
  } else {
    SetSlotBlock(slot_, MakeBlockCopy(kept.data(), kept.size()));
    slot_[0] = kValuePresent;
  }
  table_.NotifyFieldChange(field_);
}

TzebBlobStream::~TzebBlobStream() {
  if (!modified_ || slot_ == nullptr) return;
  try {
    StorageLock lock(table_.Common());
    StoreBytes();
  } catch (const std::exception& error) {
    ReportApplicationError(error);
  }
}

}  // namespace notavo
