#pragma once

#include "../table/card_shaped_table.h"
#include "query/mem_table.h"

namespace notavo::testing {

// The query layer's tests run on the table with its filter and indexes.
using CardTableTest = CardTableFixture<TzebMemTable>;

inline std::unique_ptr<TzebMemTable> OpenCardTable() { return OpenCardShapedTable<TzebMemTable>(); }

}  // namespace notavo::testing
