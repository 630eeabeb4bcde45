#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "query/filter_field_catalog.h"
#include "query/filter_record.h"

namespace notavo {

class TField;
class TzebCommon;
class TzebCustomMemTable;
struct TzebRow;

// The parts the table's filter is made of. The filter itself (the text, its
// tree or a search, the remembered answers in FilterVerdicts, the test of the
// untested rows across the cores) is TzebMemTable's, declared in
// query/mem_table.h and defined in table_filter.cpp beside these.

// The fields of the table as a filter text may name them.
FilterFieldCatalog CatalogOf(const TzebCustomMemTable& table);

// A stored row (or record buffer) as the filter reads it: straight from the
// row's slots, texts as views of the row's own bytes. The table and the row
// must outlive it; a text stays valid until the next GetText or until the
// row changes.
class RowUnderTest final : public FilterRecord {
 public:
  RowUnderTest(TzebCustomMemTable& table, TzebRow* row) : table_(table), row_(row) {}

  bool IsNull(int field_number) override;
  int64_t GetInteger(int field_number) override;
  double GetFloat(int field_number) override;
  double GetDateTime(int field_number) override;
  bool GetBoolean(int field_number) override;
  std::string_view GetText(int field_number) override;

 private:
  const uint8_t* Slot(int field_number);
  const TField& Field(int field_number);

  TzebCustomMemTable& table_;
  TzebRow* row_;
  std::string converted_;
};

// Fetches what the filter will read of the rows a few places ahead, in two
// steps: first the rows and their slots, then, once the slots are at hand,
// the blocks of their variable-length values. A text-only filter spends far
// more time waiting for a row's text than matching it. The storage must
// outlive it.
class RowFetcher {
 public:
  RowFetcher(const TzebCommon& common, std::vector<int> fields)
      : common_(common), fields_(std::move(fields)) {}

  // Called for each position of a pass over the rows, before the row there
  // is tested.
  void FetchAhead(std::span<TzebRow* const> rows, size_t position) const;

 private:
  static constexpr size_t kRowsAhead = 16;
  static constexpr size_t kBlocksAhead = 8;

  const TzebCommon& common_;
  std::vector<int> fields_;
};

// Runs the test on consecutive slices of the rows that together hold each
// row once, a slice a core, the first on the calling thread; returns when
// every slice is done. Fewer rows than a few thousand stay one slice. The
// test must be safe to run on distinct slices at once and must not throw.
void TestInSlices(std::span<TzebRow* const> rows,
                  const std::function<void(std::span<TzebRow* const>)>& test);

}  // namespace notavo
