#pragma once

namespace notavo {

class TzebCustomMemTable;
struct TzebRow;

// Takes the records of a data file one at a time as a reader hands them
// over (TzebCustomBinaryStreamFormat::StreamTable), instead of the table
// keeping them: a command that only looks at each card once needs no more
// memory than one card's.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // Called once the table is open with the file's columns, before the first
  // record is handed over; the place to set the filter or search the records
  // are to pass. The table holds no records, or every record when the file
  // was loaded whole.
  virtual void Begin(TzebCustomMemTable& table) = 0;

  // A record the table's cursor would come to: one the row-order index takes
  // (never a deleted one) and the table's filter lets through, in the file's
  // order. Its values are read through the table's fields, which point at
  // `row` until the call returns; the row is reused for the next record.
  virtual void Take(TzebCustomMemTable& table, TzebRow& row) = 0;
};

}  // namespace notavo
