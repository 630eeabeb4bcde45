/*
 * Reads and writes CSV. CsvReader pulls input through read_ into buffer_ in 64 KiB pieces, and
 * FindRecordEnd looks for a line break outside quotes to cut out one record's text. The one
 * RecordParser then splits that text into fields and checks them, keeping its line count from one
 * record to the next. AppendCsvRecord writes records in the same form.
 */
#include "cli/csv.h"

#include <algorithm>

#include "cli/cli_errors.h"
#include "cli/utf8_text.h"

namespace notavo::cli {

namespace {

// Only these four characters would change how the field reads back; any other field is written as
// it stands.
bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

// Reads one record's text, the line numbers counting on from record to record.
class CsvReader::RecordParser {
 public:
  CsvRecord Parse(std::string_view text) {
    text_ = text;
    at_ = 0;
    return ParseRecord();
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const {
    throw CommandError("Invalid CSV at line " + std::to_string(line_) + ": " + std::string(what) +
                       ".");
  }

  // Moves past a line break at the position; false when there is none.
  bool SkipLineBreak() {
    // CRLF is tried first so that it counts as one break and one line, not two.
    if (text_.substr(at_, 2) == "\r\n") {
      at_ += 2;
    } else if (at_ < text_.size() && text_[at_] == '\n') {
      ++at_;
    } else {
      return false;
    }
    ++line_;
    return true;
  }

  CsvRecord ParseRecord() {
    CsvRecord record;
    for (;;) {
      // A field that starts with a quote is quoted; anything else is plain, so ",," yields an
      // empty field.
      record.push_back(at_ < text_.size() && text_[at_] == '"' ? ParseQuoted() : ParsePlain());
      // Each text handed in is exactly one record, so a line break here can only be its last
      // bytes; "a,b\r\n" gives {"a", "b"}.
      if (at_ >= text_.size() || SkipLineBreak()) return record;
      // ParsePlain stops only at a comma or a line break, so this fails only after a quoted field,
      // as in "\"a\"x".
      if (text_[at_] != ',') Fail("a comma or a line break must follow a quoted field");
      ++at_;
    }
  }

  std::string ParsePlain() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' &&
           text_.substr(at_, 2) != "\r\n") {
      if (text_[at_] == '"') Fail("a quote inside a field that is not quoted");
      ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::string ParseQuoted() {
    const size_t opening_line = line_;
    ++at_;
    std::string field;
    for (;;) {
      if (at_ >= text_.size()) {
        // The message names the line where the quote opened, not the last line of the input.
        line_ = opening_line;
        Fail("a quoted field is not closed");
      }
      const char c = text_[at_++];
      if (c == '"') {
        // A lone quote closes the field. A doubled one skips its second quote and keeps the first,
        // so "a""b" reads as a"b.
        if (at_ >= text_.size() || text_[at_] != '"') return field;
        ++at_;
      } else if (c == '\n') {
        ++line_;
      }
      field += c;
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  // Parse never resets this, so line numbers keep counting across records.
  size_t line_ = 1;
};


CsvReader::CsvReader(ReadPiece read)
    : read_(std::move(read)), parser_(std::make_unique<RecordParser>()) {}

CsvReader::~CsvReader() = default;

bool CsvReader::Next(CsvRecord& record) {
  if (!started_) {
    started_ = true;
    ReadMore();
    // Both offsets start past any byte order mark, so it is neither scanned nor parsed.
    start_ = scanned_ = buffer_.size() - WithoutByteOrderMark(buffer_).size();
  }
  for (;;) {
    size_t end = FindRecordEnd();
    // Once the input has ended, bytes left without a final line break make up the last record.
    if (end == std::string::npos && ended_) end = buffer_.size();
    if (end != std::string::npos) {
      // Nothing is left, so a final line break adds no empty record.
      if (start_ == end) return false;
      record = parser_->Parse(std::string_view(buffer_).substr(start_, end - start_));
      start_ = scanned_ = end;
      in_quotes_ = false;
      return true;
    }
    ReadMore();
  }
}

// A quote opens or closes a quoted field (a doubled one does both), so a line
// break outside quotes ends the record; in malformed input the end may come
// later than the record parser's, which fails before it all the same.
size_t CsvReader::FindRecordEnd() {
  for (; scanned_ < buffer_.size(); ++scanned_) {
    const char c = buffer_[scanned_];
    if (c == '"') {
      in_quotes_ = !in_quotes_;
    } else if (c == '\n' && !in_quotes_) {
      return ++scanned_;
    }
  }
  return std::string::npos;
}

void CsvReader::ReadMore() {
  // Consumed records are dropped first, and scanned_ shifts with them, so the search resumes where
  // it stopped.
  buffer_.erase(0, start_);
  scanned_ -= start_;
  start_ = 0;
  // Small enough that a short input costs little to take in.
  constexpr size_t piece = size_t{64} << 10;
  const size_t had = buffer_.size();
  buffer_.resize(had + piece);
  const size_t read = read_(buffer_.data() + had, piece);
  buffer_.resize(had + read);
  // By ReadPiece's contract a short read means the end. Input of an exact multiple of the piece
  // size ends on a later read that returns 0.
  ended_ = read < piece;
}

ReadPiece PiecesOf(std::string_view text) {
  // The lambda is mutable so its copy of the view shrinks with each call. Once the view is empty,
  // every call returns 0.
  return [text](char* into, size_t size) mutable {
    const size_t taken = std::min(size, text.size());
    text.copy(into, taken);
    text.remove_prefix(taken);
    return taken;
  };
}

std::vector<CsvRecord> ParseCsv(std::string_view text) {
  CsvReader reader(PiecesOf(text));
  std::vector<CsvRecord> records;
  for (CsvRecord record; reader.Next(record);) records.push_back(std::move(record));
  return records;
}

void AppendCsvRecord(std::string& out, const CsvRecord& record) {
  for (size_t index = 0; index < record.size(); ++index) {
    if (index > 0) out += ',';
    const std::string& field = record[index];
    if (!NeedsQuotes(field)) {
      out += field;
      continue;
    }
    out += '"';
    for (char c : field) {
      // Quotes are doubled, so say "x" is written as "say ""x""".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

}  // namespace notavo::cli
