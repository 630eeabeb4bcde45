#include "cli/csv.h"

#include "cli/cli_errors.h"
#include "cli/utf8_text.h"

namespace notavo::cli {

namespace {

class CsvParser {
 public:
  explicit CsvParser(std::string_view text) : text_(text) {}

  std::vector<CsvRecord> ParseAll() {
    std::vector<CsvRecord> records;
    while (at_ < text_.size()) records.push_back(ParseRecord());
    return records;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const {
    throw CommandError("Invalid CSV at line " + std::to_string(line_) + ": " + std::string(what) +
                       ".");
  }

  // Moves past a line break at the position; false when there is none.
  bool SkipLineBreak() {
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
      record.push_back(at_ < text_.size() && text_[at_] == '"' ? ParseQuoted() : ParsePlain());
      if (at_ >= text_.size() || SkipLineBreak()) return record;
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
        line_ = opening_line;
        Fail("a quoted field is not closed");
      }
      const char c = text_[at_++];
      if (c == '"') {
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
  size_t line_ = 1;
};

bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::vector<CsvRecord> ParseCsv(std::string_view text) {
  return CsvParser(WithoutByteOrderMark(text)).ParseAll();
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
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

}  // namespace notavo::cli
