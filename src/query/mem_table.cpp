// The query layer's table: construction, opening, and the seams the storage
// side of the table asks for positions and orders in sorted indexes.
#include "query/mem_table.h"

#include "query/filter_tree.h"
#include "query/index_search.h"
#include "query/record_compare.h"
#include "table/errors.h"

namespace notavo {

TzebMemTable::TzebMemTable(std::string name) : TzebCustomMemTable(std::move(name)) {}

TzebMemTable::~TzebMemTable() {
  if (!Active()) return;
  try {
    Close();
  } catch (const std::exception& error) {
    ReportApplicationError(error);
  }
}

void TzebMemTable::InternalOpen() {
  TzebCustomMemTable::InternalOpen();
  CreateIndexesFromDefs();
}

void TzebMemTable::DoAfterOpen() {
  for (const auto& index : indexes_.All()) index->Ordered = false;
  SyncIndexesWithDefs();
  ApplyIndexSelection();
  if (!filter_text_.empty()) ParseFilter();
  TzebCustomMemTable::DoAfterOpen();
}

int TzebMemTable::PositionInIndex(const TzebIndex& index, TzebRow* row) {
  return SearchIndexForRecord(*this, index, row);
}

int TzebMemTable::CompareByIndexKeys(const TzebIndex& index, TzebRow* a, TzebRow* b) {
  return CompareIndexRecords(*this, index.KeyFields, a, b, TieBreak::kByPosition);
}

}  // namespace notavo
