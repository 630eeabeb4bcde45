#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace notavo::cli {

using CsvRecord = std::vector<std::string>;

// Reads CSV as RFC 4180 writes it: records end with CRLF (a bare LF is taken
// too), fields are separated by commas, and a field holding a comma, a quote
// or a line break is quoted, its quotes doubled. A final line break adds no
// record, and a byte order mark at the start is skipped. Malformed input (a
// quote inside an unquoted field, text after a closing quote, a quoted field
// never closed) raises CommandError "Invalid CSV at line L: what was wrong."
std::vector<CsvRecord> ParseCsv(std::string_view text);

// Fills `into` with up to `size` bytes of the input; fewer only at its end.
using ReadPiece = std::function<size_t(char* into, size_t size)>;
// Pieces of a text already in memory, which must outlive the reads.
ReadPiece PiecesOf(std::string_view text);

// Reads the same CSV a record at a time from input that comes in pieces (of
// 64 KiB),
// holding no more of it than the record being read and the piece after it:
// an import of a million cards never has them all in memory twice. The rules
// and the messages are ParseCsv's.
class CsvReader {
 public:
  explicit CsvReader(ReadPiece read);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record; false at the end of the input.
  bool Next(CsvRecord& record);

 private:
  class RecordParser;

  // Where the record that starts at start_ ends (past its line break), or
  // npos while the input read so far does not tell.
  size_t FindRecordEnd();
  // Drops the records read and reads another piece; the search for the
  // record's end goes on from where it stopped, so a long record is scanned
  // once however many pieces it takes.
  void ReadMore();

  ReadPiece read_;
  std::unique_ptr<RecordParser> parser_;
  std::string buffer_;
  size_t start_ = 0;    // the next record's first byte in the buffer
  size_t scanned_ = 0;  // how far the search for its end has come
  bool in_quotes_ = false;
  bool ended_ = false;  // the input has no more
  bool started_ = false;
};

// Appends one record, quoting the fields that need it and ending with CRLF.
void AppendCsvRecord(std::string& out, const CsvRecord& record);

}  // namespace notavo::cli
