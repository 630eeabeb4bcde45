/*
 * Writes a table's rows as nested lists through a ValueWriter. An optional type header with the
 * column count and data types comes first. Then comes one list per written row, holding its
 * current version and, when asked, each prior version down the PriorVersion chain. Rows are
 * visited in pieces of kRowsPerPiece, and each piece is encoded into a memory buffer and handed to
 * the target before the next. This keeps memory to one piece and lets progress be reported per
 * piece.
 */
#include "storage/record_list_writer.h"

#include "storage/column_value.h"
#include "storage/value_writer.h"
#include "table/field.h"
#include "table/mem_table.h"
#include "table/row.h"
#include "table/row_snapshot.h"
#include "text/memory_stream.h"

namespace notavo {

namespace {

// The rows read under one hold of the storage lock: short enough that a post
// on the table's thread never waits long, long enough that taking the lock
// costs nothing next to writing them.
constexpr size_t kRowsPerPiece = 256;


// A row counts as inserted since load when the oldest version in its PriorVersion chain has the
// inserted status, whatever later versions say.
bool InsertedSinceLoad(const TzebRow& row) {
  const TzebRow* oldest = &row;
  while (oldest->PriorVersion != nullptr) oldest = oldest->PriorVersion;
  return oldest->RowStatus == rsInserted;
}

void WriteRecordVersion(ValueWriter& writer, TzebCustomMemTable& table, TzebRow& row,
                        const std::vector<TField*>& columns) {
  // Points the table at this version before any field is read. Each version is written as a status
  // integer, then for each column a null flag and, only when not null, the value.
  table.SetWorkingRowOverride(&row);
  writer.WriteInteger(row.RowStatus);
  for (TField* field : columns) {
    const bool is_null = field->IsNull();
    writer.WriteBoolean(is_null);
    if (!is_null) WriteColumnValue(writer, table, *field);
  }
}

}  // namespace

bool WriteRecordList(ByteStream& target, TzebCustomMemTable& table,
                     const std::vector<TField*>& columns, const RowSnapshot& rows,
                     const RecordListOptions& options, const RecordAcceptance& accepts,
                     const SaveProgress& progress) {
  const WorkingRowScope working_row(table);
  MemoryStream piece;
  ValueWriter writer(piece);
  // Flushes the writer into the piece and copies the piece to the target. It then empties the
  // piece and rewinds it, so the next piece starts at byte zero.
  const auto hand_over_piece = [&] {
    writer.Flush();
    target.WriteBuffer(piece.Bytes().data(), piece.Bytes().size());
    piece.Buffer().clear();
    piece.SetPosition(0);
  };
  if (options.TypeHeader) {
    writer.WriteListBegin();
    writer.WriteInteger(static_cast<int32_t>(columns.size()));
    for (TField* field : columns) writer.WriteInteger(static_cast<int32_t>(field->DataType()));
    writer.WriteListEnd();
  }
  writer.WriteListBegin();
  const size_t count = rows.Size();
  int written = 0;
  // A Limit of 0 or less means no limit. written counts only rows actually written, so skipped
  // rows do not use it up.
  const auto limit_reached = [&] { return options.Limit > 0 && written == options.Limit; };
  const auto write_row = [&](TzebRow& row) {
    if (limit_reached()) return;
    // The override is set before accepts, so the test judges this row.
    table.SetWorkingRowOverride(&row);
    if (!accepts(row)) return;
    if (!options.UnmodifiedRows && row.RowStatus == rsUnmodified) return;
    if (!options.InsertedThenDeleted && row.RowStatus == rsDeleted && InsertedSinceLoad(row)) {
      return;
    }
    writer.WriteListBegin();
    WriteRecordVersion(writer, table, row, columns);
    if (options.OlderVersions) {
      for (TzebRow* older = row.PriorVersion; older != nullptr; older = older->PriorVersion) {
        WriteRecordVersion(writer, table, *older, columns);
      }
    }
    writer.WriteListEnd();
    ++written;
  };
  for (size_t first = 0; first < count && !limit_reached(); first += kRowsPerPiece) {
    // For example, with 1000 rows the pieces start at 0, 256, 512 and 768 and report 0, 25, 51 and
    // 76 percent.
    if (progress) progress(static_cast<int>(first * 100 / count));
    rows.Visit(first, kRowsPerPiece, write_row);
    hand_over_piece();
  }
  writer.WriteListEnd();
  // The closing list end goes out in a final piece of its own after the last rows.
  hand_over_piece();
  // Returns false whenever the limit was reached, even when the limit's last row was also the
  // table's last.
  return !limit_reached();
}

}  // namespace notavo
