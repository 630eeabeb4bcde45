// Finding a row by the values of key fields: Locate, and the search behind
// it and Lookup.
#include <variant>

#include "query/index_search.h"
#include "query/locate_key.h"
#include "query/mem_table.h"
#include "query/record_compare.h"
#include "table/temporary_state.h"
#include "table/errors.h"

namespace notavo {
namespace {

// Indexes serve a search only once the current index is this long.
constexpr int kIndexedSearchMinimum = 21;

// Stores the value as a write to the field stores it: null stays null, text
// is cut to a string field's size, numbers convert to the field's type
// (whole numbers are days for date and time fields).
void AssignKeyValue(TField& field, const Variant& value) {
  if (IsNull(value)) {
    field.SetData(nullptr);
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    field.SetAsString(*text);
  } else if (const auto* number = std::get_if<double>(&value)) {
    field.SetAsFloat(*number);
  } else {
    const int64_t integer =
        std::holds_alternative<bool>(value) ? std::get<bool>(value) : std::get<int64_t>(value);
    if (field.DataType() == FieldType::ftBoolean) {
      field.SetAsBoolean(integer != 0);
    } else if (IsDateTimeType(field.DataType())) {
      field.SetAsDateTime(static_cast<double>(integer));
    } else {
      field.SetAsLargeInt(integer);
    }
  }
}

// The most recently added ordered index whose key fields begin with the
// search's, in order and with the same case rule.
const TzebIndex* IndexForKeys(const TzebIndexes& indexes, const TzebFieldList& key_fields) {
  const auto& all = indexes.All();
  for (auto index = all.rbegin(); index != all.rend(); ++index) {
    const TzebFieldList& fields = (*index)->KeyFields;
    if (!(*index)->Ordered || fields.Count() < key_fields.Count()) continue;
    bool matches = true;
    for (int i = 0; i < key_fields.Count() && matches; ++i) {
      matches = fields[i].Field == key_fields[i].Field &&
                (fields[i].Options & mtifoCaseInsensitive) ==
                    (key_fields[i].Options & mtifoCaseInsensitive);
    }
    if (matches) return index->get();
  }
  return nullptr;
}

}  // namespace

LocateKey::LocateKey(TzebMemTable& table, std::string_view key_fields,
                     const std::vector<Variant>& values, TLocateOptions options)
    : table_(table) {
  ParseKeyFieldList(fields_, table, table.Common(), key_fields);
  const TzebifoOptions forced = ((options & locCaseInsensitive) ? mtifoCaseInsensitive : 0) |
                                ((options & locPartialKey) ? mtifoPartial : 0);
  for (int i = 0; i < fields_.Count(); ++i) fields_[i].Options |= forced;
  row_ = table.Common().AllocRow();
  try {
    table.FillKeyRow(row_, fields_, values);
  } catch (...) {
    table.Common().FreeRow(row_, TzebCommon::RowParts::kWithBlocks);
    throw;
  }
}

LocateKey::~LocateKey() {
  table_.Common().FreeRow(row_, TzebCommon::RowParts::kWithBlocks);
}

bool LocateKey::Matches(TzebRow& row) {
  return CompareIndexRecords(table_, fields_, row_, &row, TieBreak::kNone) == 0;
}

bool TzebMemTable::Locate(std::string_view key_fields, const std::vector<Variant>& values,
                          TLocateOptions options) {
  DoBeforeScroll();
  const int position = SearchKeyValues(key_fields, values, options);
  found_ = position >= 0;
  if (!found_) return false;
  row_cursor_ = position;
  Resync(ResyncMode::kExactCentered);
  DoAfterScroll();
  return true;
}

int TzebMemTable::SearchKeyValues(std::string_view key_fields, const std::vector<Variant>& values,
                                  TLocateOptions options) {
  CheckBrowseMode();
  CursorPosChanged();
  LocateKey key(*this, key_fields, values, options);
  return SearchThroughIndexes(key.Fields(), key.Row());
}

// Key field i takes value i. Values come as a list, so the "invalid
// dimension count" of a multi-dimensional array cannot arise.
void TzebMemTable::FillKeyRow(TzebRow* key, const TzebFieldList& fields,
                              const std::vector<Variant>& values) {
  if (fields.Count() == 0) throw EMemTableError("There must be at least one field");
  if (values.size() == 1 && fields.Count() > 1) throw EMemTableError("More fields than values");
  if (values.size() < static_cast<size_t>(fields.Count())) {
    throw ERangeError("Variant or safe array index out of bounds");
  }
  const TemporaryState state(*this, TDataSetState::dsSetKey);
  const TemporaryWorkingRow working_row(key_row_, key);
  for (int i = 0; i < fields.Count(); ++i) {
    AssignKeyValue(*fields[i].Field, values[static_cast<size_t>(i)]);
  }
}

int TzebMemTable::SearchThroughIndexes(TzebFieldList& key_fields, TzebRow* key) {
  if (CurrentIndex().Ordered && CurrentIndex().Count() >= kIndexedSearchMinimum) {
    const TzebIndex* index = IndexForKeys(indexes_, key_fields);
    if (index == nullptr && AutoAddIndexes) index = &AddAutomaticIndex(key_fields);
    if (index != nullptr) return SearchThroughIndex(*index, key_fields, key);
  }
  return ScanCurrentIndex(key_fields, key);
}

int TzebMemTable::SearchThroughIndex(const TzebIndex& index, TzebFieldList& key_fields,
                                     TzebRow* key) {
  key_fields.MergeOptions(index.KeyFields);
  const TzebIndexSearch search =
      SearchIndex(*this, index, &key_fields, key, KeyMatch::kEqual, HiddenRecords::kPassedOver);
  if (!search.Found || search.Result != 0 || search.Position < 0 ||
      search.Position >= index.Count()) {
    return -1;
  }
  TzebRow* row = index.References[static_cast<size_t>(search.Position)];
  if (&index == current_index_) return search.Position;
  return SearchIndexForRecord(*this, CurrentIndex(), row);
}

int TzebMemTable::ScanCurrentIndex(const TzebFieldList& key_fields, TzebRow* key) {
  StorageLock lock(*common_);
  const TzebIndex& index = CurrentIndex();
  for (int position = 0; position < index.Count(); ++position) {
    TzebRow* row = index.References[static_cast<size_t>(position)];
    if (CompareIndexRecords(*this, key_fields, key, row, TieBreak::kNone) == 0 &&
        AcceptRecord(row, false)) {
      return position;
    }
  }
  return -1;
}

}  // namespace notavo
