// The table's field access: which row a read or write targets, slot reads
// and writes, variable-length values and blobs.
#include <algorithm>
#include <cstring>

#include "table/blob_stream.h"
#include "table/errors.h"
#include "table/mem_table.h"
#include "table/var_block.h"

namespace notavo {
namespace {

// These are the states in which SetFieldDataHook writes; any other raises the not-in-edit-mode
// error.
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
  // A 10-byte field holding "abc" keeps 4 bytes, the zero included; with no zero it keeps all 10.
  if (type == FieldType::ftString || type == FieldType::ftFixedChar) {
    const void* zero = std::memchr(bytes, 0, size);
    return zero == nullptr ? size : static_cast<const uint8_t*>(zero) - bytes + 1;
  }
  if (type == FieldType::ftWideString && size >= 4) {
    // The leading 4 bytes count the bytes that follow, capped at the field's size: size 20 with a
    // count of 6 keeps 10. A field shorter than 4 bytes keeps everything.
    return std::min<size_t>(size, 4 + static_cast<size_t>(ReadValue<uint32_t>(bytes)));
  }
  return size;
}

TzebCommon::ValueKind ValueKindOf(const TField& field) {
  return field.IsBlob() ? TzebCommon::ValueKind::kBlob : TzebCommon::ValueKind::kField;
}

}  // namespace

// ---------------------------------------------------------------- working row and field access

namespace {

// The table pointer ties the override to one table, so other tables read by the same thread are
// unaffected.
struct WorkingRowOverride {
  const TzebCustomMemTable* table = nullptr;
  TzebRow* row = nullptr;
};
thread_local WorkingRowOverride working_row_override;

}  // namespace

void TzebCustomMemTable::SetWorkingRowOverride(TzebRow* row) {
  // A null row also clears the table, so WorkingRow falls back to the dataset state.
  working_row_override = {row != nullptr ? this : nullptr, row};
}

TzebRow* TzebCustomMemTable::WorkingRow() {
  if (working_row_override.table == this) return working_row_override.row;
  switch (State()) {
    case TDataSetState::dsBrowse:
      // An empty table in browse has no row to read from.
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
      // A buffer with no stored slot is its own old value. Otherwise the chain of prior versions
      // is followed to the oldest.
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
  // The first byte of a slot marks whether a value is present; the value follows it.
  if (slot == nullptr || slot[0] == 0) return {};
  if (!(common_->FieldFlags(field.FieldNo()) & kFieldVariableLength)) {
    const auto* text = reinterpret_cast<const char*>(slot + 1);
    return {text, strnlen(text, field.DataSize())};
  }
  const uint8_t* block = SlotBlock(slot);
  // A buffer may hold no block of its own; the stored row in the same slot supplies the text then.
  if (block == nullptr && row->SlotId >= 0 &&
      static_cast<size_t>(row->SlotId) < common_->Rows().size()) {
    if (TzebRow* stored = common_->Rows()[static_cast<size_t>(row->SlotId)]) {
      block = SlotBlock(SlotOf(stored, field));
    }
  }
  if (block == nullptr) return {};
  std::string_view text = BlockText(block);
  // A non-blob block keeps the string's terminating zero (StoredLength), so the text is cut at the
  // first zero; blob bytes are returned whole.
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
  // A missing slot or absent value reads as null (false). A null destination just asks whether a
  // value is present.
  if (slot == nullptr || slot[0] == 0) return false;
  // Only data fields that the storage flags as variable-length are kept in blocks; every other
  // field is copied straight from the slot.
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
    // A buffer's missing block falls back to its stored row. A row with no slot has nothing to
    // fall back on and throws only when a value is wanted; without a destination it reports
    // present.
    if (row->SlotId >= 0) {
      TzebRow* stored = static_cast<size_t>(row->SlotId) < common_->Rows().size()
                            ? common_->Rows()[static_cast<size_t>(row->SlotId)]
                            : nullptr;
      if (stored != nullptr) block = SlotBlock(SlotOf(stored, field));
    } else if (destination != nullptr) {
      throw EMemTableInvalidRecord("Invalid record ");
    }
  }
  // Blob bytes are not copied here; they are read through the blob stream.
  if (field.IsBlob() || destination == nullptr || block == nullptr) return true;
  std::string bytes(BlockText(block));
  if ((common_->FieldFlags(field.FieldNo()) & kFieldCompressed) && OnDecompressField) {
    OnDecompressField(*this, const_cast<TField&>(field), bytes);
  }
  // The destination is zeroed first, so a shorter stored value leaves the tail zero, and a longer
  // decompressed one is cut to DataSize.
  std::memset(destination, 0, field.DataSize());
  std::memcpy(destination, bytes.data(), std::min(bytes.size(), field.DataSize()));
  return true;
}

void TzebCustomMemTable::SetFieldDataHook(TField& field, const void* source) {
  // A closed table ignores the write before the lock is taken.
  if (!open_) return;
  StorageLock lock(*common_);
  if (!IsWritableState(State())) DatabaseError("Dataset is not in edit mode.", Name());
  TzebRow* row = WorkingRow();
  uint8_t* slot = SlotOf(row, field);
  if (slot == nullptr) return;
  // The set-key and calculated-fields rows accept values even on read-only fields.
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
  // Writes made while calculating, filtering or setting a new value raise no field-change notice.
  if (state != TDataSetState::dsCalcFields && state != TDataSetState::dsFilter &&
      state != TDataSetState::dsNewValue) {
    NotifyFieldChange(field);
  }
}

void TzebCustomMemTable::WriteVariableLength(uint8_t* slot, const TField& field,
                                             const void* source) {
  // The old block is released first; a null source leaves the slot with no block, the null value.
  ReleaseBlock(SlotBlock(slot));
  SetSlotBlock(slot, nullptr);
  if (source == nullptr) return;
  if ((common_->FieldFlags(field.FieldNo()) & kFieldCompressed) && OnCompressField) {
    // The compression event gets the field's full DataSize and stores whatever bytes it leaves.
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
  // Only blob fields get a stream; any other field throws.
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
  // A compression event needs the base class's stream path, and non-blob fields take it too.
  if (OnCompressBlobStream || !field.IsBlob()) {
    TDataSet::SetBlobData(field, bytes);
    return;
  }
  StorageLock lock(*common_);
  CheckBlobWritable(field);
  uint8_t* slot = SlotOf(WorkingRow(), field);
  if (slot == nullptr) return;
  ReleaseBlock(SlotBlock(slot));
  // Empty bytes store the null value: no block and the present mark cleared.
  SetSlotBlock(slot, bytes.empty() ? nullptr
                                   : common_->MakeValueBlock(bytes.data(), bytes.size(),
                                                             TzebCommon::ValueKind::kBlob));
  slot[0] = bytes.empty() ? 0 : kValuePresent;
  NotifyFieldChange(field);
}

void TzebCustomMemTable::CloseBlob(TField& field) {
  const bool on_row = row_cursor_ >= 0 && row_cursor_ < CurrentIndex().Count();
  // On a stored row while inactive or in edit, closing leaves the value alone; otherwise the
  // active buffer's blob value is dropped to null.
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
  // While the storage's NotificationBlock is set, no data event reaches the dataset.
  if (common_->NotificationBlock) return;
  TDataSet::DataEvent(event, field, distance);
}

}  // namespace notavo
