/*
 * Checks that a format was given, then runs its save or load sequence on a stream or on a file
 * these functions open. A save that is not an append writes into a FileReplacement and commits
 * only after SaveTable returns, so a failed save never reaches the commit.
 */
#include "storage/table_format_io.h"

#include "storage/binary_stream_format.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "storage/file_stream.h"
#include "storage/stream_format.h"
#include "table/errors.h"
#include "table/mem_table.h"

namespace notavo {

namespace {

// Returns a reference, so callers use the checked format without further null tests.
TzebCustomStreamFormat& RequireFormat(TzebCustomStreamFormat* format) {
  if (format == nullptr) throw EMemTableError("No format specified.");
  return *format;
}

}  // namespace

void SaveToStreamWithFormat(TzebCustomMemTable& table, ByteStream& stream,
                            TzebCustomStreamFormat* format) {
  RequireFormat(format).SaveTable(table, stream);
}

void LoadFromStreamWithFormat(TzebCustomMemTable& table, ByteStream& stream,
                              TzebCustomStreamFormat* format) {
  RequireFormat(format).LoadTable(table, stream);
}

void SaveToFileWithFormat(TzebCustomMemTable& table, const std::string& file_name,
                          TzebCustomStreamFormat* format) {
  if (!table.Active()) {
    DatabaseError("Cannot perform this operation on a closed dataset", table.Name());
  }
  TzebCustomStreamFormat& checked_format = RequireFormat(format);
  // Appending writes into the existing file opened read-write; when the file does not exist, the
  // replacement path creates it instead.
  if (checked_format.sfAppend.Contains(sfSaveAppend) && FileExists(file_name)) {
    FileStream file(file_name, FileStream::Mode::kOpenReadWrite);
    checked_format.SaveTable(table, file);
    file.Close();
    return;
  }
  // Commit is reached only when SaveTable returns without throwing.
  FileReplacement replacement(file_name);
  checked_format.SaveTable(table, replacement.Stream());
  replacement.Commit();
}

void LoadFromFileWithFormat(TzebCustomMemTable& table, const std::string& file_name,
                            TzebCustomStreamFormat* format) {
  TzebCustomStreamFormat& checked_format = RequireFormat(format);
  // The format is checked before the file is opened, so a missing format never touches the file.
  FileStream file(file_name, FileStream::Mode::kOpenRead);
  checked_format.LoadTable(table, file);
}

void StreamFromFileWithFormat(TzebCustomMemTable& table, const std::string& file_name,
                              TzebCustomBinaryStreamFormat& format, RecordSink& sink) {
  // Takes the format by reference, so no format check is needed here.
  FileStream file(file_name, FileStream::Mode::kOpenRead);
  format.StreamTable(table, file, sink);
}

}  // namespace notavo
