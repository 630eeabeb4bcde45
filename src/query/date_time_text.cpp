#include "query/date_time_text.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "query/ansi_text.h"

namespace notavo {
namespace {

constexpr double kMillisecondsPerDay = 86'400'000.0;
// Days from 1 January 1970 back to 30 December 1899.
constexpr long kUnixEpochDay = 25'569;
constexpr double kFirstValidDay = -693'593;  // 1 January 0001
constexpr double kLastValidDay = 2'958'465;  // 31 December 9999

// Days since 1 January 1970 of a proleptic Gregorian date.
long DaysFromCivil(long year, long month, long day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long year_of_era = year - era * 400;
  const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void CivilFromDays(long days, CivilDateTime& out) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long day_of_era = days - era * 146097;
  const long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long month_index = (5 * day_of_year + 2) / 153;
  out.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  out.month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  out.year = static_cast<int>(year_of_era + era * 400 + (out.month <= 2));
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The first separator a format uses, with '/' and ':' standing for the locale's.
char FormatSeparator(std::string_view format, char fallback, const FormatSettings& formats) {
  for (char c : format) {
    if (IsLetter(c) || c == ' ') continue;
    if (c == '/') return formats.date_separator;
    if (c == ':') return formats.time_separator;
    return c;
  }
  return fallback;
}

struct NumberRun {
  int value = 0;
  size_t digits = 0;
};

// Numbers divided by one separator character; nothing when the text holds anything else.
std::optional<std::vector<NumberRun>> SplitNumbers(std::string_view text, char separator) {
  std::vector<NumberRun> numbers;
  size_t pos = 0;
  while (true) {
    NumberRun run;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (run.digits < 9) run.value = run.value * 10 + (text[pos] - '0');
      ++run.digits;
      ++pos;
    }
    if (run.digits == 0 || run.digits > 9) return std::nullopt;
    numbers.push_back(run);
    if (pos == text.size()) return numbers;
    if (text[pos] != separator) return std::nullopt;
    ++pos;
  }
}

std::optional<double> EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  return ((hour * 60 + minute) * 60 + second) * 1000.0 / kMillisecondsPerDay +
         millisecond / kMillisecondsPerDay;
}

std::string Padded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string FormatWith(std::string_view format, const CivilDateTime& at,
                       const FormatSettings& formats) {
  bool twelve_hour = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (StartsWithTextAscii(format.substr(i), "AMPM") ||
        StartsWithTextAscii(format.substr(i), "AM/PM"))
      twelve_hour = true;
  }
  std::string text;
  size_t i = 0;
  while (i < format.size()) {
    const std::string_view rest = format.substr(i);
    if (StartsWithTextAscii(rest, "AMPM") || StartsWithTextAscii(rest, "AM/PM")) {
      text += at.hour < 12 ? formats.time_am_string : formats.time_pm_string;
      i += StartsWithTextAscii(rest, "AMPM") ? 4 : 5;
      continue;
    }
    const char letter = UpperAscii(format[i]);
    size_t run = 1;
    while (i + run < format.size() && UpperAscii(format[i + run]) == letter) ++run;
    const size_t width = run >= 2 ? 2 : 1;
    switch (letter) {
      case 'D':
        text += Padded(at.day, width);
        break;
      case 'M':
        text += Padded(at.month, width);
        break;
      case 'Y':
        text += run <= 2 ? Padded(at.year % 100, 2) : Padded(at.year, 4);
        break;
      case 'H': {
        int hour = at.hour;
        if (twelve_hour) hour = hour % 12 == 0 ? 12 : hour % 12;
        text += Padded(hour, width);
        break;
      }
      case 'N':
        text += Padded(at.minute, width);
        break;
      case 'S':
        text += Padded(at.second, width);
        break;
      case 'Z':
        text += Padded(at.millisecond, run >= 3 ? 3 : 1);
        break;
      default:
        for (size_t k = 0; k < run; ++k) {
          const char c = format[i + k];
          text += c == '/' ? formats.date_separator : c == ':' ? formats.time_separator : c;
        }
        break;
    }
    i += run;
  }
  return text;
}

}  // namespace

std::optional<CivilDateTime> DecodeDateTime(double value) {
  if (!(value >= kFirstValidDay && value < kLastValidDay + 1)) return std::nullopt;
  double whole_days = std::trunc(value);
  auto milliseconds = std::llround(std::fabs(value - whole_days) * kMillisecondsPerDay);
  if (milliseconds >= static_cast<long long>(kMillisecondsPerDay)) {
    milliseconds -= static_cast<long long>(kMillisecondsPerDay);
    whole_days += value < 0 ? -1 : 1;
    if (whole_days < kFirstValidDay || whole_days > kLastValidDay) return std::nullopt;
  }
  CivilDateTime at;
  CivilFromDays(static_cast<long>(whole_days) - kUnixEpochDay, at);
  at.millisecond = static_cast<int>(milliseconds % 1000);
  at.second = static_cast<int>(milliseconds / 1000 % 60);
  at.minute = static_cast<int>(milliseconds / 60'000 % 60);
  at.hour = static_cast<int>(milliseconds / 3'600'000);
  return at;
}

std::optional<double> EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
}

std::optional<double> ParseDate(std::string_view text, const FormatSettings& formats,
                                std::string_view format) {
  const auto numbers =
      SplitNumbers(TrimBlanks(text), FormatSeparator(format, formats.date_separator, formats));
  if (!numbers || numbers->size() != 3) return std::nullopt;

  // The order of day, month and year is that of their first letters in the format.
  std::string order;
  for (char c : format) {
    const char letter = UpperAscii(c);
    if ((letter == 'D' || letter == 'M' || letter == 'Y') && order.find(letter) == order.npos)
      order += letter;
  }
  if (order.size() != 3) order = "MDY";
  int day = 0;
  int month = 0;
  int year = 0;
  for (size_t i = 0; i < 3; ++i) {
    const NumberRun& run = (*numbers)[i];
    if (order[i] == 'D') day = run.value;
    if (order[i] == 'M') month = run.value;
    if (order[i] == 'Y')
      year = run.digits <= 2 ? run.value + (run.value < 50 ? 2000 : 1900) : run.value;
  }
  return EncodeDate(year, month, day);
}

std::optional<double> ParseTime(std::string_view text, const FormatSettings& formats,
                                std::string_view format) {
  text = TrimBlanks(text);
  int hour_shift = -1;  // -1: 24-hour clock, 0: AM, 12: PM
  for (const auto& [marker, shift] : {std::pair<std::string_view, int>{formats.time_am_string, 0},
                                      {formats.time_pm_string, 12},
                                      {"AM", 0},
                                      {"PM", 12}}) {
    if (!marker.empty() && text.size() >= marker.size() &&
        StartsWithTextAscii(text.substr(text.size() - marker.size()), marker)) {
      hour_shift = shift;
      text = TrimBlanks(text.substr(0, text.size() - marker.size()));
      break;
    }
  }
  const char separator = FormatSeparator(format, formats.time_separator, formats);
  int millisecond = 0;
  const size_t fraction =
      separator == formats.decimal_separator ? text.npos : text.find(formats.decimal_separator);
  if (fraction != text.npos) {
    const auto milliseconds = SplitNumbers(text.substr(fraction + 1), '\0');
    if (!milliseconds || (*milliseconds)[0].digits > 3) return std::nullopt;
    millisecond = (*milliseconds)[0].value;
    for (size_t d = (*milliseconds)[0].digits; d < 3; ++d) millisecond *= 10;
    text = text.substr(0, fraction);
  }
  const auto numbers = SplitNumbers(text, separator);
  if (!numbers || numbers->size() < 2 || numbers->size() > 3) return std::nullopt;
  if (fraction != std::string_view::npos && numbers->size() != 3) return std::nullopt;
  int hour = (*numbers)[0].value;
  if (hour_shift >= 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    hour = hour % 12 + hour_shift;
  }
  const int second = numbers->size() == 3 ? (*numbers)[2].value : 0;
  return EncodeTime(hour, (*numbers)[1].value, second, millisecond);
}

std::optional<double> ParseDateTime(std::string_view text, const FormatSettings& formats) {
  text = TrimBlanks(text);
  const size_t blank = text.find(' ');
  if (blank == text.npos) {
    if (auto date = ParseDate(text, formats, formats.short_date_format)) return date;
    return ParseTime(text, formats, formats.long_time_format);
  }
  const auto date = ParseDate(text.substr(0, blank), formats, formats.short_date_format);
  if (!date) return ParseTime(text, formats, formats.long_time_format);
  const auto time = ParseTime(text.substr(blank + 1), formats, formats.long_time_format);
  if (!time) return std::nullopt;
  return *date < 0 ? *date - *time : *date + *time;
}

std::optional<std::string> FormatDateTime(double value, const FormatSettings& formats) {
  const auto at = DecodeDateTime(value);
  if (!at) return std::nullopt;
  std::string text = FormatWith(formats.short_date_format, *at, formats);
  if (at->hour != 0 || at->minute != 0 || at->second != 0 || at->millisecond != 0) {
    text += ' ';
    text += FormatWith(formats.long_time_format, *at, formats);
  }
  return text;
}

double CurrentDateTime() {
  const auto now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double date = static_cast<double>(
      DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + kUnixEpochDay);
  return date +
         ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000.0 / kMillisecondsPerDay;
}

}  // namespace notavo
