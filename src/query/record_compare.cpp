/*
 * Orders two rows by the fields of an index field list; in each row's data area a field's slot
 * starts with a null flag byte, and the value follows it. ValueOf gives a field's bytes trimmed to
 * their used length, reaching a variable-length field's bytes through its block, or through the
 * stored row at the same SlotId when a record buffer has no block of its own. CompareRecordKeys
 * stops at the first field that decides, and CompareIndexRecords adds the position tie-break.
 */
#include "query/record_compare.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "query/compare_values.h"
#include "table/common.h"
#include "table/mem_table.h"
#include "table/var_block.h"

namespace notavo {
namespace {

// The block a record buffer reads through to: the stored row's.
const uint8_t* StoredBlock(const TzebCommon& common, const TzebRow* row, int32_t offset) {
  if (row->SlotId < 0 || static_cast<size_t>(row->SlotId) >= common.Rows().size()) return nullptr;
  const TzebRow* stored = common.Rows()[static_cast<size_t>(row->SlotId)];
  return stored == nullptr ? nullptr : SlotBlock(stored->DataArea() + offset);
}

// Strings end at their zero byte; a wide string carries its byte count.
TzebFieldValue Contents(FieldType type, TzebFieldValue value) {
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftGuid:
      // strnlen never reads past Size, so a string that fills its whole slot without a zero byte
      // keeps every byte.
      value.Size = strnlen(reinterpret_cast<const char*>(value.Data), value.Size);
      return value;
    case FieldType::ftWideString: {
      if (value.Size < 4) return {value.Data, 0};
      // The count is capped at the bytes after the 4-byte prefix: a count of 100 in a 20-byte
      // value gives 16.
      const size_t count = std::min<size_t>(ReadValue<uint32_t>(value.Data), value.Size - 4);
      return {value.Data + 4, count};
    }
    default:
      return value;
  }
}

// Nullopt stands for a null or a calculated field; a present value with no block to read gives a
// default TzebFieldValue, which compares as a value, not as a null.
std::optional<TzebFieldValue> ValueOf(const TzebCommon& common, const TzebRow* row,
                                      const TzebFieldList::Entry& entry) {
  // Calculated fields have no slot in a row of this table.
  if (entry.FieldNumber < 1) return std::nullopt;
  const uint8_t* slot = row->DataArea() + entry.Offset;
  if (slot[0] == 0) return std::nullopt;
  const FieldType type = entry.Field->DataType();
  if (!(common.FieldFlags(entry.FieldNumber) & kFieldVariableLength)) {
    return Contents(type, {slot + 1, entry.Field->DataSize()});
  }
  const uint8_t* block = SlotBlock(slot);
  if (block == nullptr) block = StoredBlock(common, row, entry.Offset);
  if (block == nullptr) return TzebFieldValue{};
  return Contents(type, {BlockBytes(block), BlockLength(block)});
}

// With neither row placed (RowPos below 0) the UniqueIds decide: 7 against 3 gives 1, and 3
// against 7 gives -1; the two bool subtractions give -1, 0 or 1 without overflow.
int OrderOfEqualKeys(const TzebRow* key, const TzebRow* record) {
  const bool key_placed = key->RowPos >= 0;
  const bool record_placed = record->RowPos >= 0;
  if (!key_placed && !record_placed) {
    return (key->UniqueId > record->UniqueId) - (key->UniqueId < record->UniqueId);
  }
  if (!key_placed) return -1;
  if (!record_placed) return 1;
  return 0;
}

}  // namespace

int CompareRecordKeys(TzebCustomMemTable& table, const TzebFieldList& fields, TzebRow* key,
                      TzebRow* record) {
  const TzebCommon& common = table.Common();
  const int locale_id = common.LocaleID();
  for (const TzebFieldList::Entry& entry : fields.Entries()) {
    const TzebifoOptions options = entry.Options;
    const std::optional<TzebFieldValue> key_value = ValueOf(common, key, entry);
    if (!key_value && (options & mtifoIgnoreNull)) continue;
    const std::optional<TzebFieldValue> record_value = ValueOf(common, record, entry);
    int result;
    bool full = true;
    if (key_value && record_value) {
      result = CompareFieldValues(entry.Field->DataType(), *key_value, *record_value, options,
                                  locale_id, full);
    } else {
      // A missing value counts as smaller: a null key against a present record value gives -1,
      // turned to 1 under mtifoDescending; two nulls give 0 and the loop goes on.
      result = key_value ? 1 : (record_value ? -1 : 0);
      if (options & mtifoDescending) result = -result;
    }
    // A field that compared only in part (full false) decides even at 0, so the fields after it
    // are not read.
    if (result != 0 || !full) return result;
  }
  return 0;
}

int CompareIndexRecords(TzebCustomMemTable& table, const TzebFieldList& fields, TzebRow* key,
                        TzebRow* record, TieBreak tie_break) {
  const int result = CompareRecordKeys(table, fields, key, record);
  if (result != 0 || tie_break == TieBreak::kNone) return result;
  const int tie = OrderOfEqualKeys(key, record);
  // Only the first field's direction turns the tie-break; an empty field list leaves it as it is.
  const bool descending = fields.Count() > 0 && (fields[0].Options & mtifoDescending);
  return descending ? -tie : tie;
}

}  // namespace notavo
