// The table's filter: the text, its parsed tree and the evaluation of a row,
// and the parts of table_filter.h it is made of.
#include <algorithm>
#include <cstring>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "query/filter_evaluator.h"
#include "query/filter_field_catalog.h"
#include "query/filter_parser.h"
#include "query/filter_record.h"
#include "query/mem_table.h"
#include "query/search_pattern.h"
#include "query/table_filter.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "table/var_block.h"

namespace notavo {

// A field without a slot counts as null too; the getters below read at slot plus one and expect a
// present value, so callers ask this first.
bool RowUnderTest::IsNull(int field_number) {
  const uint8_t* slot = Slot(field_number);
  return slot == nullptr || slot[0] == 0;
}

// Reads the stored width by type, and any other type as 32 bits: the bytes FF FF give -1 for
// ftSmallint and 65535 for ftWord.
int64_t RowUnderTest::GetInteger(int field_number) {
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

// Only ftFloat and ftCurrency hold a raw double in the slot; other types convert through the field
// object.
double RowUnderTest::GetFloat(int field_number) {
  switch (table_.Common().FieldTypeOf(field_number)) {
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
      return ReadValue<double>(Slot(field_number) + 1);
    default:
      return Field(field_number).AsFloat();
  }
}

// A date is stored as a day number and a time as a time of day; each becomes a time stamp, a time
// taking kDateDelta as its date, before conversion.
double RowUnderTest::GetDateTime(int field_number) {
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

// A boolean is two bytes, true when nonzero.
bool RowUnderTest::GetBoolean(int field_number) {
  return ReadValue<uint16_t>(Slot(field_number) + 1) != 0;
}

// Wide strings and byte fields are converted into converted_, so the returned view holds only
// until the next such call on this record; a null byte field gives an empty view without
// converting.
std::string_view RowUnderTest::GetText(int field_number) {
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

const uint8_t* RowUnderTest::Slot(int field_number) {
  return table_.Common().FieldSlot(row_, field_number);
}

const TField& RowUnderTest::Field(int field_number) {
  // Field numbers start at 1, the field list at 0.
  return *table_.Fields()[static_cast<size_t>(field_number - 1)];
}

// One catalog entry per table field, in the table's order, for the parser to resolve names and
// types.
FilterFieldCatalog CatalogOf(const TzebCustomMemTable& table) {
  std::vector<FilterField> fields;
  for (const auto& field : table.Fields()) {
    fields.push_back(
        {field->FieldName(), field->FieldNo(), field->DataType(), field->Size(), field->Kind()});
  }
  return FilterFieldCatalog(table.Name(), std::move(fields));
}

// Only prefetch hints that never change a result: the row and its field slots kRowsAhead rows on,
// and the block of each present variable-length field kBlocksAhead rows on.
void RowFetcher::FetchAhead(std::span<TzebRow* const> rows, size_t position) const {
  if (position + kRowsAhead < rows.size()) {
    TzebRow* row = rows[position + kRowsAhead];
    __builtin_prefetch(row);
    for (const int field : fields_) __builtin_prefetch(common_.FieldSlot(row, field));
  }
  if (position + kBlocksAhead < rows.size()) {
    TzebRow* row = rows[position + kBlocksAhead];
    for (const int field : fields_) {
      const uint8_t* slot = common_.FieldSlot(row, field);
      if (slot != nullptr && slot[0] != 0 && (common_.FieldFlags(field) & kFieldVariableLength))
        __builtin_prefetch(SlotBlock(slot));
    }
  }
}

namespace {

// Fewer rows than this a thread is not worth starting for.
constexpr size_t kRowsPerThread = 4096;

}  // namespace

void TestInSlices(std::span<TzebRow* const> rows,
                  const std::function<void(std::span<TzebRow* const>)>& test) {
  // Worked: 10000 rows on 8 cores give 10000/4096 = 2 slices of 5000; a helper tests rows 5000 to
  // 9999 while this thread tests 0 to 4999. Below 8192 rows there is one slice and no helper
  // thread.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t slices = std::clamp<size_t>(rows.size() / kRowsPerThread, 1, cores);
  const size_t slice_size = (rows.size() + slices - 1) / slices;
  std::vector<std::jthread> helpers;
  for (size_t start = slice_size; start < rows.size(); start += slice_size) {
    const std::span<TzebRow* const> slice =
        rows.subspan(start, std::min(slice_size, rows.size() - start));
    try {
      // A helper that cannot start leaves its slice to this thread; test is captured by reference,
      // which holds because the jthreads join when helpers leaves scope, before return.
      helpers.emplace_back([&test, slice] { test(slice); });
    } catch (const std::system_error&) {
      test(slice);
    }
  }
  // An empty span still reaches test once here, since zero rows give a slice size of 0.
  test(rows.first(std::min(slice_size, rows.size())));
}

void TzebMemTable::SetFilter(std::string text, FilterChange change) {
  // Read before keeps_verdicts_ is cleared: only a narrowing of a text filter that kept verdicts,
  // with no search set, may keep them.
  const bool narrows = change == FilterChange::kNarrows && keeps_verdicts_ && search_ == nullptr;
  filter_text_ = std::move(text);
  filter_tree_.reset();
  search_.reset();
  keeps_verdicts_ = false;
  // An inactive table keeps only the text; PrepareFilterExpression parses it later.
  if (!Active()) return;
  ParseFilter(narrows ? FilterChange::kNarrows : FilterChange::kReplaces);
  UpdateNeedsFiltering();
  if (filtered_) {
    TestUntestedRows();
    RefreshAfterFilterChange();
  }
}

void TzebMemTable::SetSearch(std::shared_ptr<const SearchPattern> pattern,
                             const std::vector<std::string>& field_names, FilterChange change) {
  // Kept verdicts carry over only from one search to a narrower search.
  const bool narrows = change == FilterChange::kNarrows && keeps_verdicts_ && search_ != nullptr;
  std::vector<int> fields;
  for (const std::string& name : field_names) fields.push_back(FieldByName(name).FieldNo());
  filter_text_.clear();
  filter_tree_.reset();
  search_ = std::move(pattern);
  search_fields_ = std::move(fields);
  // A search always keeps verdicts; clearing the pattern turns them off.
  keeps_verdicts_ = search_ != nullptr;
  if (narrows) {
    verdicts_.KeepFailures();
  } else {
    verdicts_.Forget();
  }
  if (!Active()) return;
  UpdateNeedsFiltering();
  if (filtered_) {
    TestUntestedRows();
    RefreshAfterFilterChange();
  }
}

void TzebMemTable::ParseFilter(FilterChange change) {
  // Cleared first, so that if parsing throws, no verdicts of the old filter are used.
  keeps_verdicts_ = false;
  filter_tree_ = ParseFilterText(CatalogOf(*this), filter_text_, FilterOptions, FormatSettings());
  // Verdicts are kept only for a tree that MatchesTextOnly; on narrowing KeepFailures keeps the
  // rows that failed, otherwise every verdict is forgotten.
  keeps_verdicts_ = filter_tree_ != nullptr && MatchesTextOnly(*filter_tree_);
  if (keeps_verdicts_ && change == FilterChange::kNarrows) {
    verdicts_.KeepFailures();
  } else {
    verdicts_.Forget();
  }
}

void TzebMemTable::PrepareFilterExpression() {
  // Parses only when neither a tree nor a search exists yet, as after SetFilter on an inactive
  // table.
  if (filter_tree_ == nullptr && search_ == nullptr && !filter_text_.empty()) ParseFilter();
  TestUntestedRows();
}

bool TzebMemTable::FilterExpressionAccepts(TzebRow* row) {
  const int32_t slot = VerdictSlot(row);
  // A row without a verdict slot is evaluated each time; otherwise the first evaluation is
  // recorded and later calls answer from it.
  if (slot < 0) return EvaluateFilter(row);
  switch (verdicts_.Of(slot)) {
    case FilterVerdicts::Verdict::kPasses:
      return true;
    case FilterVerdicts::Verdict::kFails:
      return false;
    case FilterVerdicts::Verdict::kUntested:
      break;
  }
  const bool passes = EvaluateFilter(row);
  verdicts_.Record(slot, passes);
  return passes;
}

// The rows a post made untested are tested together first. A row that sits
// at its own slot's position (the rows kept their order and none was
// deleted) needs no read for its slot.
bool TzebMemTable::FilterExpressionVerdictsInOrder(std::vector<bool>& accepted) {
  // False tells the caller to test the rows itself; accepted must already hold at least one entry
  // per row in order.
  if (!keeps_verdicts_) return false;
  TestUntestedRows();
  const std::vector<TzebRow*>& rows = RowsInOrder();
  const std::vector<TzebRow*>& stored = Common().Rows();
  // Followed once here, since the fast path below skips VerdictSlot, which would otherwise do it.
  FollowRowsInVerdicts();
  for (size_t position = 0; position < rows.size(); ++position) {
    TzebRow* row = rows[position];
    const int32_t slot = position < stored.size() && stored[position] == row
                             ? static_cast<int32_t>(position)
                             : VerdictSlot(row);
    const FilterVerdicts::Verdict verdict =
        slot >= 0 ? verdicts_.Of(slot) : FilterVerdicts::Verdict::kUntested;
    accepted[position] = verdict == FilterVerdicts::Verdict::kUntested
                             ? FilterExpressionAccepts(row)
                             : verdict == FilterVerdicts::Verdict::kPasses;
  }
  return true;
}

bool TzebMemTable::EvaluateFilter(TzebRow* row) {
  // With no search, a parsed tree must exist here.
  if (search_ != nullptr) return SearchAccepts(row);
  RowUnderTest record(*this, row);
  return EvaluateFilterTree(*filter_tree_, record);
}

// What is known of a stored row's texts is kept by its slot; the rows were
// followed (FollowRowsInVerdicts) before any row is tested.
bool TzebMemTable::SearchAccepts(TzebRow* row) {
  RowUnderTest record(*this, row);
  const std::vector<TzebRow*>& stored = Common().Rows();
  const int32_t slot = row->SlotId;
  // Only a stored row held at its own slot shares the known characters; FoundIn replaces a
  // kUnknown there, so later searches skip classifying that text.
  const bool kept = row->IsStored() && slot >= 0 && static_cast<size_t>(slot) < stored.size() &&
                    stored[static_cast<size_t>(slot)] == row;
  for (const int field : search_fields_) {
    ValueCharacters* known = kept ? known_characters_.Of(field, slot) : nullptr;
    ValueCharacters unknown = ValueCharacters::kUnknown;
    // The first field that holds a match accepts the row; with no search fields the row is
    // rejected.
    if (search_->FoundIn(record.GetText(field), known != nullptr ? *known : unknown)) return true;
  }
  return false;
}

void TzebMemTable::FollowRowsInVerdicts() {
  const auto changes_since = [this](uint64_t since) { return RowChangesSince(since); };
  // Brings the verdicts, and for a search the known characters, up to RowsVersion through the row
  // changes since each was last followed.
  verdicts_.Follow(RowsVersion(), Common().Rows().size(), changes_since);
  if (search_ != nullptr) {
    known_characters_.Follow(RowsVersion(), Common().Rows().size(), search_fields_,
                             changes_since);
  }
}

void TzebMemTable::KnowStoredTextCharacters(const TextCharactersBySlot& characters) {
  const auto changes_since = [this](uint64_t since) { return RowChangesSince(since); };
  known_characters_.Learn(RowsVersion(), Common().Rows().size(), characters, changes_since);
}

// Gives -1 when verdicts are not kept, for a row that is not stored, or when the slot now holds
// another row.
int32_t TzebMemTable::VerdictSlot(TzebRow* row) {
  if (!keeps_verdicts_ || !row->IsStored()) return -1;
  const std::vector<TzebRow*>& stored = Common().Rows();
  FollowRowsInVerdicts();
  const int32_t slot = row->SlotId;
  const bool held = slot >= 0 && static_cast<size_t>(slot) < stored.size() &&
                    stored[static_cast<size_t>(slot)] == row;
  return held ? slot : -1;
}

// A text-only filter reads nothing but the rows' own bytes, so the rows are
// shared out among threads. A slice stops at its first error: the rows it
// leaves untested raise that error once the cursor tests them.
void TzebMemTable::TestUntestedRows() {
  if (!keeps_verdicts_) return;
  // By slot, the rows need not be read to know which are untested.
  const std::vector<TzebRow*>& stored = Common().Rows();
  FollowRowsInVerdicts();
  std::vector<TzebRow*> untested;
  // Collected by slot, skipping empty slots, before any thread starts.
  for (size_t slot = 0; slot < stored.size(); ++slot) {
    if (stored[slot] != nullptr &&
        verdicts_.Of(static_cast<int32_t>(slot)) == FilterVerdicts::Verdict::kUntested)
      untested.push_back(stored[slot]);
  }
  // Prefetches the search fields, or else the fields the tree reads.
  const RowFetcher fetcher(Common(), search_ != nullptr ? search_fields_ : FieldsRead(*filter_tree_));
  TestInSlices(untested, [this, &fetcher](std::span<TzebRow* const> rows) {
    try {
      for (size_t position = 0; position < rows.size(); ++position) {
        fetcher.FetchAhead(rows, position);
        // Record runs only after EvaluateFilter returns, so a row that throws stays kUntested.
        verdicts_.Record(rows[position]->SlotId, EvaluateFilter(rows[position]));
      }
    } catch (const std::exception&) {
    }
  });
}

}  // namespace notavo
