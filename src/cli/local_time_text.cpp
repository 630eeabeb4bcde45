/*
 * Converts between TDateTime values and the fixed text "YYYY-MM-DDTHH:MM:SS.mmm". Formatting
 * decodes the value into calendar parts and prints them zero-padded. Parsing walks the text with
 * one shared position that Digits and Separator both advance, reading fixed-width digit runs and
 * single separator bytes, then checks ranges and the calendar before encoding.
 */
#include "cli/local_time_text.h"

#include <chrono>
#include <cstdio>

namespace notavo::cli {

namespace {

// Reads `count` decimal digits at `at`, moving past them.
std::optional<int> Digits(std::string_view text, size_t& at, size_t count) {
  // Too few bytes left fails before any digit is read, and a sign or blank counts as a non-digit,
  // so "+12" fails as a year.
  if (text.size() < at + count) return std::nullopt;
  int value = 0;
  for (size_t end = at + count; at < end; ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return value;
}

bool Separator(std::string_view text, size_t& at, char expected) {
  if (at >= text.size() || text[at] != expected) return false;
  ++at;
  return true;
}

// Whether the date is one of the calendar's, in the years from 1 on; four
// digits end it at 9999.
bool IsCalendarDate(int year, int month, int day) {
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // ok() checks the day against the month's real length, leap years included (2023-02-29 fails);
  // the second test shuts out year 0.
  return date.ok() && date.year() >= std::chrono::year{1};
}

}  // namespace

std::optional<std::string> FormatLocalTime(TDateTime value) {
  const std::optional<CivilDateTime> parts = DecodeDateTime(value);
  if (!parts) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts->year, parts->month,
                parts->day, parts->hour, parts->minute, parts->second, parts->millisecond);
  return text;
}

std::optional<TDateTime> ParseLocalTime(std::string_view text) {
  size_t at = 0;
  const auto year = Digits(text, at, 4);
  if (!year || !Separator(text, at, '-')) return std::nullopt;
  const auto month = Digits(text, at, 2);
  if (!month || !Separator(text, at, '-')) return std::nullopt;
  const auto day = Digits(text, at, 2);
  if (!day || !Separator(text, at, 'T')) return std::nullopt;
  const auto hour = Digits(text, at, 2);
  if (!hour || !Separator(text, at, ':')) return std::nullopt;
  const auto minute = Digits(text, at, 2);
  if (!minute || !Separator(text, at, ':')) return std::nullopt;
  const auto second = Digits(text, at, 2);
  if (!second) return std::nullopt;
  // With nothing after the seconds the milliseconds stay 0; any byte after them must be '.'
  // followed by exactly three digits, so "...:05.5" fails while "...:05.500" gives 500.
  std::optional<int> millisecond = 0;
  if (at < text.size() && (!Separator(text, at, '.') || !(millisecond = Digits(text, at, 3)))) {
    return std::nullopt;
  }
  // Bytes left after the milliseconds ("...:05.5001") fail here; hour 24 and second 60 are
  // refused.
  if (at != text.size() || !IsCalendarDate(*year, *month, *day) || *hour > 23 || *minute > 59 ||
      *second > 59) {
    return std::nullopt;
  }
  return EncodeDateTime({*year, *month, *day, *hour, *minute, *second, *millisecond});
}

}  // namespace notavo::cli
