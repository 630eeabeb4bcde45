// Reading fields of the row a locate would find, without moving to it.
#include "query/mem_table.h"
#include "table/temporary_state.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

// Maps the field's data type onto a Variant: a null field gives an empty Variant, every integer
// width widens to a 64-bit integer, float and currency become double, the date and time kinds
// become a date-time, and any other type falls back to the field's string text.
Variant ValueOf(const TField& field) {
  if (field.IsNull()) return {};
  switch (field.DataType()) {
    case FieldType::ftSmallint:
    case FieldType::ftWord:
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
      return field.AsLargeInt();
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
      return field.AsFloat();
    case FieldType::ftBoolean:
      return field.AsBoolean();
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
      return field.AsDateTime();
    default:
      return field.AsString();
  }
}

}  // namespace

std::vector<Variant> TzebMemTable::Lookup(std::string_view key_fields,
                                          const std::vector<Variant>& values,
                                          std::string_view result_fields) {
  // Options 0 means none, so this finds the same row as a Locate without options would; the result
  // is a position in the current index, not a row.
  const int position = SearchKeyValues(key_fields, values, 0);
  found_ = position >= 0;
  if (!found_) return {};
  TzebRow* row = CurrentIndex().References[static_cast<size_t>(position)];
  const TemporaryState state(*this, TDataSetState::dsCalcFields);
  // For as long as these two objects live, field reads are made in the calc-fields state against
  // the found row, so the cursor does not move.
  const TemporaryWorkingRow working_row(calc_row_, row);
  std::vector<Variant> result;
  size_t start = 0;
  // Splits on ';' and trims each name: "NAME; TEXT" gives "NAME" (end 4, start 5) then "TEXT" (end
  // npos, so end 10, start 11 ends the loop). An empty result_fields gives an empty vector even
  // when the row was found.
  while (start < result_fields.size()) {
    size_t end = result_fields.find(';', start);
    if (end == std::string_view::npos) end = result_fields.size();
    result.push_back(ValueOf(FieldByName(TrimBlanks(result_fields.substr(start, end - start)))));
    start = end + 1;
  }
  return result;
}

}  // namespace notavo
