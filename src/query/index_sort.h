#pragma once

#include "table/index.h"

namespace notavo {

class TzebCustomMemTable;

// Puts the references of a sorted index into key order, records with equal
// keys by the tie-break of CompareIndexRecords, and marks the index ordered:
// a quick sort that leaves ranges of five or fewer entries alone, then one
// insertion pass. Runs under the storage lock and reports mtpcSort 0 and
// 100. A unique index with two equal keys raises EMemTableDupKey "Duplicate
// index value. Operation aborted." after the sort, keeping the duplicates.
void SortIndex(TzebCustomMemTable& table, TzebIndex& index);

}  // namespace notavo
