#pragma once

#include <cstdint>
#include <string_view>

namespace notavo {

// The dataset framework's field types. The numbering is part of the data file
// and of error messages ("Datatype 22 not supported."), so it never changes.
enum class FieldType : uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
  ftTimeStamp = 36,
  ftFMTBcd = 37,
};

inline constexpr int kFieldTypeCount = 38;

// What a field is to the framework: backed by a stored value or computed.
enum class FieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// Types whose values always live in a variable-length block.
bool IsBlobType(FieldType type);

// Types the memory table refuses to hold.
bool IsRefusedType(FieldType type);

// Types that hold a moment or a part of one: ftDate, ftTime, ftDateTime and
// ftTimeStamp. Their values read as a day count with the time as fraction.
bool IsDateTimeType(FieldType type);

// The framework's name of a type, as "ftString".
std::string_view FieldTypeName(FieldType type);

}  // namespace notavo
