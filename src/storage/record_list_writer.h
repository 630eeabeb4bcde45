#pragma once

#include <functional>
#include <vector>

#include "table/index.h"

namespace notavo {

class ByteStream;
class RowSnapshot;
class TField;
class TzebCustomMemTable;
struct TzebRow;

// Which rows a save writes, and how.
struct RecordListOptions {
  bool TypeHeader = true;          // the column types before the records
  bool UnmodifiedRows = true;      // rows never changed since the last load
  bool InsertedThenDeleted = false;  // deleted rows that were added since
  bool OlderVersions = false;      // a row's prior versions after it
  int Limit = -1;                  // at most this many records when above 0
};

// Whether the table lets a row into the save (its filter, its visible
// statuses); called on the thread that writes, with the row's values readable.
using RecordAcceptance = std::function<bool(TzebRow& row)>;
// How far the record list has come, in percent.
using SaveProgress = std::function<void(int percent)>;

// Writes the record list of the binary data file (binary_stream_format.h) to
// `target`: the type header, then a list per written row with its status and
// the `columns`' values, taken from the snapshot's rows as they stood.
//
// Values are read through the table's fields with the calling thread's
// working-row override, so this may run on a thread other than the table's
// while the table goes on changing (row_snapshot.h); `accepts` must then be
// safe on that thread. Rows are read a few hundred at a time into memory
// under the storage lock and handed to `target` after it is let go, so the
// table's thread never waits for the disk. True when no limit cut the list
// short. Fails as the stream does (EWriteError), or as a value does.
bool WriteRecordList(ByteStream& target, TzebCustomMemTable& table,
                     const std::vector<TField*>& columns, const RowSnapshot& rows,
                     const RecordListOptions& options, const RecordAcceptance& accepts,
                     const SaveProgress& progress);

}  // namespace notavo
