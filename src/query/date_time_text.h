#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "query/format_settings.h"
#include "table/date_time.h"

namespace notavo {

// Date-time values are day counts from 30 December 1899 with the time of day
// as the fraction; a negative value counts days back with the fraction still
// forward from that day's midnight. Years 1 to 9999 are valid.

// Reads a date laid out as `format` says: three numbers in the format's order of
// day, month and year, divided by the format's separator ('/' there meaning the
// date separator). A year of one or two digits means 2000-2049 for 00-49 and
// 1950-1999 for 50-99.
std::optional<double> ParseDate(std::string_view text, const FormatSettings& formats,
                                std::string_view format);

// Reads h:n[:s[.z]] with an optional AM or PM marker; the separator is the first
// one the format uses (':' there meaning the time separator).
std::optional<double> ParseTime(std::string_view text, const FormatSettings& formats,
                                std::string_view format);

// Reads a date (short date format), a date and a time divided by blanks, or a time alone.
std::optional<double> ParseDateTime(std::string_view text, const FormatSettings& formats);

// The short date, followed by a blank and the long time unless the time is midnight.
// Nothing outside years 1-9999.
std::optional<std::string> FormatDateTime(double value, const FormatSettings& formats);

}  // namespace notavo
