/*
 * Turns date and time texts into day-count values and back, guided by a format string and the
 * locale settings. Parsing trims blanks and splits the text into digit runs at the first separator
 * the format uses; the order of the format's D, M and Y letters decides which number is which.
 * Times first remove an AM or PM marker and a decimal fraction. Formatting decodes the value and
 * walks the format in runs of equal letters, padding each part and swapping '/' and ':' for the
 * locale's separators.
 */
#include "query/date_time_text.h"

#include <cmath>
#include <vector>

#include "text/character_rules.h"

namespace notavo {
namespace {

// The first separator a format uses, with '/' and ':' standing for the locale's.
char FormatSeparator(std::string_view format, char fallback, const FormatSettings& formats) {
  // Letters and blanks are skipped. Example: "dd.mm.yyyy" gives '.', and "yyyy/mm/dd" gives the
  // locale's date separator; a format made only of letters falls back.
  for (char c : format) {
    if (IsAsciiLetter(c) || c == ' ') continue;
    if (c == '/') return formats.date_separator;
    if (c == ':') return formats.time_separator;
    return c;
  }
  return fallback;
}

// `digits` counts every digit, even those past the ninth; callers use it to reject long runs and
// to tell two-digit years apart.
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
      // Only the first nine digits are accumulated, so `value` stays within int; a longer run is
      // rejected below.
      if (run.digits < 9) run.value = run.value * 10 + (text[pos] - '0');
      ++run.digits;
      ++pos;
    }
    // An empty run rejects a leading, trailing or doubled separator, such as "/5/2024", "1//2" or
    // "12/".
    if (run.digits == 0 || run.digits > 9) return std::nullopt;
    numbers.push_back(run);
    if (pos == text.size()) return numbers;
    // A separator of '\0' stops at any non-digit, so that call accepts exactly one run.
    if (text[pos] != separator) return std::nullopt;
    ++pos;
  }
}

std::optional<double> EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return std::nullopt;
  }
  // The whole milliseconds since midnight are divided by kMillisecondsPerDay; the 1000.0 makes the
  // division floating point.
  return ((hour * 60 + minute) * 60 + second) * 1000.0 / kMillisecondsPerDay +
         millisecond / kMillisecondsPerDay;
}

// Pads with zeros but never shortens, so Padded(2024, 2) stays "2024"; this is why two-digit years
// take year % 100.
std::string Padded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string FormatWith(std::string_view format, const CivilDateTime& at,
                       const FormatSettings& formats) {
  bool twelve_hour = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // This first pass finds an AM/PM marker anywhere in the format, because an hour that comes
    // before the marker must already know to use the 12-hour clock.
    if (StartsWithText(format.substr(i), "AMPM") || StartsWithText(format.substr(i), "AM/PM"))
      twelve_hour = true;
  }
  std::string text;
  size_t i = 0;
  while (i < format.size()) {
    const std::string_view rest = format.substr(i);
    if (StartsWithText(rest, "AMPM") || StartsWithText(rest, "AM/PM")) {
      text += at.hour < 12 ? formats.time_am_string : formats.time_pm_string;
      i += StartsWithText(rest, "AMPM") ? 4 : 5;
      continue;
    }
    const char letter = UpperAscii(format[i]);
    // A run groups the same letter in either case, so "dd" is 2 and "yyyy" is 4.
    size_t run = 1;
    while (i + run < format.size() && UpperAscii(format[i + run]) == letter) ++run;
    // Any run of two or more letters pads to two digits, so "ddd" still prints "05".
    const size_t width = run >= 2 ? 2 : 1;
    switch (letter) {
      case 'D':
        text += Padded(at.day, width);
        break;
      case 'M':
        text += Padded(at.month, width);
        break;
      case 'Y':
        // One or two Ys print two digits, and three or more print four.
        text += run <= 2 ? Padded(at.year % 100, 2) : Padded(at.year, 4);
        break;
      case 'H': {
        int hour = at.hour;
        // Hour 0 becomes 12, 12 stays 12, and 13 becomes 1.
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
        // "zzz" pads to three digits; a shorter run prints the number unpadded.
        text += Padded(at.millisecond, run >= 3 ? 3 : 1);
        break;
      default:
        // Other characters are copied one by one, with '/' and ':' replaced, so blanks and literal
        // text pass through.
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
  // A format that lacks any of the three letters falls back to month, day, year. Example:
  // "dd.mm.yy" gives "DMY".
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
  // The locale's markers are tried before plain "AM" and "PM"; the first match wins, and empty
  // markers are skipped.
  for (const auto& [marker, shift] : {std::pair<std::string_view, int>{formats.time_am_string, 0},
                                      {formats.time_pm_string, 12},
                                      {"AM", 0},
                                      {"PM", 12}}) {
    if (!marker.empty() && text.size() >= marker.size() &&
        StartsWithText(text.substr(text.size() - marker.size()), marker)) {
      hour_shift = shift;
      // The marker is removed and blanks trimmed, so "3:15 PM" becomes "3:15".
      text = TrimBlanks(text.substr(0, text.size() - marker.size()));
      break;
    }
  }
  const char separator = FormatSeparator(format, formats.time_separator, formats);
  int millisecond = 0;
  // When the time separator is also the decimal separator, no fraction is looked for, so
  // "10.30.15" is split only at '.'.
  const size_t fraction =
      separator == formats.decimal_separator ? text.npos : text.find(formats.decimal_separator);
  if (fraction != text.npos) {
    const auto milliseconds = SplitNumbers(text.substr(fraction + 1), '\0');
    if (!milliseconds || (*milliseconds)[0].digits > 3) return std::nullopt;
    millisecond = (*milliseconds)[0].value;
    // Scales to milliseconds: ".5" gives 500, ".25" gives 250 and ".123" gives 123.
    for (size_t d = (*milliseconds)[0].digits; d < 3; ++d) millisecond *= 10;
    text = text.substr(0, fraction);
  }
  const auto numbers = SplitNumbers(text, separator);
  if (!numbers || numbers->size() < 2 || numbers->size() > 3) return std::nullopt;
  // A fraction needs seconds, so "10:30.5" is rejected.
  if (fraction != std::string_view::npos && numbers->size() != 3) return std::nullopt;
  int hour = (*numbers)[0].value;
  if (hour_shift >= 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // Example: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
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
  // If the part before the blank is not a date, the whole text is tried as a time, so "3:15 PM"
  // still parses.
  if (!date) return ParseTime(text, formats, formats.long_time_format);
  const auto time = ParseTime(text.substr(blank + 1), formats, formats.long_time_format);
  if (!time) return std::nullopt;
  // On a negative date the time still runs forward from midnight, so it is subtracted: date -1
  // with time 0.25 gives -1.25.
  return *date < 0 ? *date - *time : *date + *time;
}

std::optional<std::string> FormatDateTime(double value, const FormatSettings& formats) {
  const auto at = DecodeDateTime(value);
  if (!at) return std::nullopt;
  std::string text = FormatWith(formats.short_date_format, *at, formats);
  // At exactly midnight the time part and its blank are left out.
  if (at->hour != 0 || at->minute != 0 || at->second != 0 || at->millisecond != 0) {
    text += ' ';
    text += FormatWith(formats.long_time_format, *at, formats);
  }
  return text;
}

}  // namespace notavo
