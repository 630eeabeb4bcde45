// The table's filter: the text, its parsed tree and the evaluation of a row.
#include <cstring>

#include "query/filter_evaluator.h"
#include "query/filter_field_catalog.h"
#include "query/filter_parser.h"
#include "query/filter_record.h"
#include "query/mem_table.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "table/var_block.h"
#include "text/windows_1252.h"

namespace notavo {
namespace {

// The row under test as the filter reads it: straight from the row's slots,
// texts as views of the row's own bytes.
class RowUnderTest final : public FilterRecord {
 public:
  RowUnderTest(TzebCustomMemTable& table, TzebRow* row) : table_(table), row_(row) {}

  bool IsNull(int field_number) override {
    const uint8_t* slot = Slot(field_number);
    return slot == nullptr || slot[0] == 0;
  }

  int64_t GetInteger(int field_number) override {
    const uint8_t* value = Slot(field_number) + 1;
    switch (table_.Common().FieldTypeOf(field_number)) {
      case FieldType::ftSmallint:
        return ReadValue<int16_t>(value);
      case FieldType::ftWord:
        return ReadValue<uint16_t>(value);
      case FieldType::ftLargeint:
        return ReadValue<int64_t>(value);
      default:
        return ReadValue<int32_t>(value);
    }
  }

  double GetFloat(int field_number) override {
    switch (table_.Common().FieldTypeOf(field_number)) {
      case FieldType::ftFloat:
      case FieldType::ftCurrency:
        return ReadValue<double>(Slot(field_number) + 1);
      default:
        return Field(field_number).AsFloat();
    }
  }

  double GetDateTime(int field_number) override {
    const uint8_t* value = Slot(field_number) + 1;
    switch (table_.Common().FieldTypeOf(field_number)) {
      case FieldType::ftDate:
        return TimeStampToDateTime({ReadValue<int32_t>(value), 0});
      case FieldType::ftTime:
        return TimeStampToDateTime({kDateDelta, ReadValue<int32_t>(value)});
      case FieldType::ftDateTime:
        return NativeToDateTime(ReadValue<double>(value));
      default:
        return Field(field_number).AsDateTime();
    }
  }

  bool GetBoolean(int field_number) override {
    return ReadValue<uint16_t>(Slot(field_number) + 1) != 0;
  }

  std::string_view GetText(int field_number) override {
    const TField& field = Field(field_number);
    switch (field.DataType()) {
      case FieldType::ftWideString:
        converted_ = field.AsString();
        return converted_;
      case FieldType::ftBytes:
      case FieldType::ftVarBytes:
        if (IsNull(field_number)) return {};
        converted_ = field.AsString();
        return converted_;
      default:
        return table_.FieldText(row_, field);
    }
  }

 private:
  const uint8_t* Slot(int field_number) { return table_.Common().FieldSlot(row_, field_number); }
  const TField& Field(int field_number) {
    return *table_.Fields()[static_cast<size_t>(field_number - 1)];
  }

  TzebCustomMemTable& table_;
  TzebRow* row_;
  std::string converted_;
};

FilterFieldCatalog CatalogOf(const TzebCustomMemTable& table) {
  std::vector<FilterField> fields;
  for (const auto& field : table.Fields()) {
    fields.push_back(
        {field->FieldName(), field->FieldNo(), field->DataType(), field->Size(), field->Kind()});
  }
  return FilterFieldCatalog(table.Name(), std::move(fields));
}

}  // namespace

void TzebMemTable::SetFilter(std::string text) {
  filter_text_ = std::move(text);
  filter_tree_.reset();
  if (!Active()) return;
  ParseFilter();
  UpdateNeedsFiltering();
  if (filtered_) RefreshAfterFilterChange();
}

void TzebMemTable::ParseFilter() {
  filter_tree_ = ParseFilterText(CatalogOf(*this), filter_text_, FilterOptions, FormatSettings());
}

void TzebMemTable::PrepareFilterExpression() {
  if (filter_tree_ == nullptr && !filter_text_.empty()) ParseFilter();
}

bool TzebMemTable::FilterExpressionAccepts(TzebRow* row) {
  RowUnderTest record(*this, row);
  return EvaluateFilterTree(*filter_tree_, record);
}

}  // namespace notavo
