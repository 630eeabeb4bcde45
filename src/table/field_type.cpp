/*
 * Classifies FieldType values for the memory table. It tells which types always keep their values
 * in variable-length blocks, which types the table refuses, and which types hold a moment. It also
 * gives the framework's text name of each type.
 */
#include "table/field_type.h"

#include <array>

namespace notavo {

// ftBytes and ftVarBytes are not counted as block types.
bool IsBlobType(FieldType type) {
  switch (type) {
    case FieldType::ftBlob:
    case FieldType::ftMemo:
    case FieldType::ftGraphic:
    case FieldType::ftFmtMemo:
    case FieldType::ftParadoxOle:
    case FieldType::ftDBaseOle:
    case FieldType::ftTypedBinary:
    case FieldType::ftOraBlob:
    case FieldType::ftOraClob:
      return true;
    default:
      return false;
  }
}

bool IsDateTimeType(FieldType type) {
  return type == FieldType::ftDate || type == FieldType::ftTime ||
         type == FieldType::ftDateTime || type == FieldType::ftTimeStamp;
}

bool IsRefusedType(FieldType type) {
  switch (type) {
    case FieldType::ftUnknown:
    case FieldType::ftCursor:
    case FieldType::ftReference:
    case FieldType::ftDataSet:
    case FieldType::ftVariant:
    case FieldType::ftInterface:
    case FieldType::ftIDispatch:
      return true;
    default:
      return false;
  }
}

std::string_view FieldTypeName(FieldType type) {
  // The names follow the enum order, so position n holds the name of the type numbered n. The
  // array's length is checked against kFieldTypeCount at compile time.
  static constexpr std::array<std::string_view, kFieldTypeCount> kNames = {
      "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
      "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
      "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
      "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
      "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
      "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid",
      "ftTimeStamp",  "ftFMTBcd"};
  // A value outside the enum, such as 40 cast to FieldType, falls back to "ftUnknown" instead of
  // reading past the array.
  auto index = static_cast<size_t>(type);
  return index < kNames.size() ? kNames[index] : std::string_view("ftUnknown");
}

}  // namespace notavo
