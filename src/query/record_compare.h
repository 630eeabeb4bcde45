#pragma once

#include "table/field_list.h"
#include "table/row.h"

namespace notavo {

class TzebCustomMemTable;

// Compares the key fields of a key record K with a record A of the table, in
// list order, and answers with the first field that differs or that did not
// compare whole (a partial string key). A null key value is skipped under
// mtifoIgnoreNull; otherwise a null sorts before every present value (after
// them under mtifoDescending) and two nulls are equal. Values kept in blocks
// are compared by their contents, through to the stored row for a record
// buffer.
int CompareRecordKeys(TzebCustomMemTable& table, const TzebFieldList& fields, TzebRow* key,
                      TzebRow* record);

// Whether rows with equal keys are then ordered by their positions.
enum class TieBreak { kNone, kByPosition };

// CompareRecordKeys, followed for equal keys, with TieBreak::kByPosition, by
// the rows' cursor positions: without positions on either side the
// smaller identifier comes first; a row without a position comes before one
// with it; two rows with positions stay equal. The tie-break turns with a
// descending first key field.
int CompareIndexRecords(TzebCustomMemTable& table, const TzebFieldList& fields, TzebRow* key,
                        TzebRow* record, TieBreak tie_break);

}  // namespace notavo
