// Finding a row by the values of key fields: Locate, and the search behind
// it and Lookup.
#include <variant>

#include "query/index_search.h"
#include "query/mem_table.h"
#include "query/record_compare.h"
#include "table/temporary_state.h"
#include "table/errors.h"

namespace notavo {
namespace {

// Indexes serve a search only once the current index is this long.
constexpr int kIndexedSearchMinimum = 21;

// A row of the table's layout for the length of a search.
class ScratchRow {
 public:
  explicit ScratchRow(const TzebCommon& common) : common_(common), row_(common.AllocRow()) {}
  ~ScratchRow() { common_.FreeRow(row_, TzebCommon::RowParts::kWithBlocks); }
  ScratchRow(const ScratchRow&) = delete;
  ScratchRow& operator=(const ScratchRow&) = delete;
  TzebRow* Get() const { return row_; }

 private:
  const TzebCommon& common_;
  TzebRow* row_;
};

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
  TzebFieldList fields;
  ParseKeyFieldList(fields, *this, *common_, key_fields);
  const TzebifoOptions forced = ((options & locCaseInsensitive) ? mtifoCaseInsensitive : 0) |
                                ((options & locPartialKey) ? mtifoPartial : 0);
  for (int i = 0; i < fields.Count(); ++i) fields[i].Options |= forced;
  const ScratchRow key(*common_);
  FillKeyRow(key.Get(), fields, values);
  return SearchThroughIndexes(fields, key.Get());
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
