#pragma once

#include "card_shaped_table.h"

namespace notavo::testing {

// The table layer's tests run on the table alone.
using CardTableTest = CardTableFixture<RowOrderTable>;

}  // namespace notavo::testing
