#pragma once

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

// Appends one record, quoting the fields that need it and ending with CRLF.
void AppendCsvRecord(std::string& out, const CsvRecord& record);

}  // namespace notavo::cli
