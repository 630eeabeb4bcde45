#pragma once

#include "table/field_list.h"
#include "table/index.h"
#include "table/row.h"

namespace notavo {

class TzebCustomMemTable;

// What a key search found: the last comparison's result (negative: the key
// sorts before the record there), whether a record matched, and a position:
// the match, or where the key would be inserted; -1 for an empty index.
struct TzebIndexSearch {
  int Result = 0;
  bool Found = false;
  int Position = -1;
};

// What a key search takes: only an equal key, or also the first record the
// key sorts before (the place where the key belongs).
enum class KeyMatch { kEqual, kEqualOrNext };
// Whether a key search passes over the records the table hides.
enum class HiddenRecords { kSearched, kPassedOver };

// Finds the first record of the index whose key fields (the index's own when
// `key_fields` is null) equal the key record's. An ordered sorted index of
// more than 20 records is searched by halves, any other one record by record.
TzebIndexSearch SearchIndex(TzebCustomMemTable& table, const TzebIndex& index,
                            const TzebFieldList* key_fields, TzebRow* key, KeyMatch match,
                            HiddenRecords hidden);

// Position of a stored record in the index, or -1: an ordered index of more
// than 5 records is entered by identifier (row order) or by the record's key
// (sorted) before the record itself is looked for by identifier.
int SearchIndexForRecord(TzebCustomMemTable& table, const TzebIndex& index, TzebRow* row);

}  // namespace notavo
