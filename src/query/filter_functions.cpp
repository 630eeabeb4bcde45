/*
 * Computes the filter language's built-in functions from an argument value that has already been
 * evaluated. CallFilterFunction switches on the function. The case and trim functions map the text
 * of one argument. SUBSTRING and the formatted DATE and TIME forms read a list of arguments. The
 * date parts decode a date-time number into calendar fields, and GETDATE reads the clock. Every
 * conversion of an argument to text, number or date-time goes through the given FormatSettings.
 * Most functions give null for a null argument, and a value that cannot be decoded or parsed
 * raises EConvertError.
 */
#include "query/filter_functions.h"

#include <cmath>
#include <cstdint>

#include "query/date_time_text.h"
#include "query/number_text.h"
#include "query/query_errors.h"
#include "text/character_rules.h"
#include "text/utf8.h"

namespace notavo {
namespace {

using Kind = FilterValue::Kind;

// Runs a text-to-text map on one argument. The storage string lives for the whole call because the
// view that TextOf returns may point into it.
template <typename Map>
FilterValue MapText(const FilterValue& argument, const FormatSettings& formats, Map map) {
  if (argument.IsNull()) return {};
  std::string storage;
  return FilterValue::String(map(TextOf(argument, formats, storage)));
}

// Changes each byte on its own, so the result has exactly as many bytes as the text.
std::string ChangeCase(std::string_view text, char (*change)(char)) {
  std::string result(text);
  for (char& c : result) c = change(c);
  return result;
}

// The leading digits of a text as a number, 0 when there are none.
int64_t LeadingDigits(std::string_view text) {
  int64_t number = 0;
  for (char c : text) {
    // Stops at the first non-digit, or once number exceeds INT64_MAX / 100, so that number * 10 +
    // 9 cannot overflow. For 12ab the result is 12.
    if (c < '0' || c > '9' || number > INT64_MAX / 100) break;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Expects a list of at least two items: the text, a start counted from 1 in characters, and an
// optional length. A length of 0, or no length, means up to the end.
FilterValue Substring(const FilterValue& arguments, const FormatSettings& formats) {
  if (arguments.kind() != Kind::kList)
    throw EMemTableFilterError("Invalid or missing parameter for function SUBSTRING");
  const auto& items = arguments.AsList();
  if (items[0].IsNull()) return {};
  std::string text_storage;
  const std::string_view text = TextOf(items[0], formats, text_storage);
  int64_t start = TruncateToInteger(NumberOf(items[1], formats));
  int64_t length = items.size() > 2 ? TruncateToInteger(NumberOf(items[2], formats)) : 0;
  if (length == 0) {
    // SUBSTRING(NAME, 2,3) under a decimal comma reads 2,3 as one number.
    std::string start_storage;
    const std::string_view start_text = TextOf(items[1], formats, start_storage);
    const size_t comma = start_text.find(',');
    // With a decimal comma, the second item's text is 2,3. NumberOf truncates it to start 2, and
    // the digits after the comma give length 3.
    if (comma != start_text.npos) length = LeadingDigits(start_text.substr(comma + 1));
  }
  // A start below 1 counts from the first character, so SUBSTRING('abc', 0, 2) gives 'ab'.
  if (start < 1) start = 1;
  const auto offset = static_cast<uint64_t>(start - 1);
  // A start past the end, or a negative length, gives an empty string rather than an error.
  if (offset >= text.size() || length < 0) return FilterValue::String({});
  const std::string_view rest = text.substr(OffsetOfCharacter(text, offset));
  if (length == 0) return FilterValue::String(std::string(rest));
  // SUBSTRING('abcdef', 2, 3) has offset 1 and rest 'bcdef', and its first three characters give
  // 'bcd'.
  return FilterValue::String(std::string(FirstCharacters(rest, static_cast<size_t>(length))));
}

// Reads the argument as a date-time number and splits it into calendar fields. A number that
// DecodeDateTime rejects raises EConvertError, which shows the number with the locale's decimal
// separator.
CivilDateTime Decoded(const FilterValue& argument, const FormatSettings& formats) {
  const double value = DateTimeOf(argument, formats);
  const auto at = DecodeDateTime(value);
  if (!at) {
    throw EConvertError(FormatMessage("'%s' is not a valid date and time",
                                      {FormatFloat(value, formats.decimal_separator)}));
  }
  return *at;
}

// The member pointer selects which decoded field YEAR through SECOND returns.
FilterValue DatePart(const FilterValue& argument, const FormatSettings& formats,
                     int CivilDateTime::*part) {
  if (argument.IsNull()) return {};
  return FilterValue::Integer(Decoded(argument, formats).*part);
}

// DATE(s, format) and TIME(s, format) read s with the given format.
template <typename Parse>
FilterValue ParseWithFormat(const FilterValue& arguments, const FormatSettings& formats,
                            Parse parse, std::string_view what) {
  // Callers pass a list here, and items[1] is the format text. A text the parser rejects raises
  // EConvertError, which names the kind of value that was expected.
  const auto& items = arguments.AsList();
  if (items[0].IsNull()) return {};
  std::string text_storage;
  std::string format_storage;
  const std::string_view text = TextOf(items[0], formats, text_storage);
  const auto value = parse(text, formats, TextOf(items[1], formats, format_storage));
  if (!value) throw EConvertError(FormatMessage("'%s' is not a valid %s", {text, what}));
  return FilterValue::DateTime(*value);
}

}  // namespace

FilterValue CallFilterFunction(FilterFunction function, const FilterValue& arguments,
                               const FormatSettings& formats) {
  switch (function) {
    case FilterFunction::kUpper:
      return MapText(arguments, formats,
                     [](std::string_view s) { return ChangeCase(s, UpperAscii); });
    case FilterFunction::kLower:
      return MapText(arguments, formats,
                     [](std::string_view s) { return ChangeCase(s, LowerAscii); });
    case FilterFunction::kTrim:
      return MapText(arguments, formats,
                     [](std::string_view s) { return std::string(TrimBlanks(s)); });
    case FilterFunction::kTrimLeft:
      return MapText(arguments, formats,
                     [](std::string_view s) { return std::string(TrimBlanksLeft(s)); });
    case FilterFunction::kTrimRight:
      return MapText(arguments, formats,
                     [](std::string_view s) { return std::string(TrimBlanksRight(s)); });
    case FilterFunction::kSubstring:
      return Substring(arguments, formats);
    case FilterFunction::kYear:
      return DatePart(arguments, formats, &CivilDateTime::year);
    case FilterFunction::kMonth:
      return DatePart(arguments, formats, &CivilDateTime::month);
    case FilterFunction::kDay:
      return DatePart(arguments, formats, &CivilDateTime::day);
    case FilterFunction::kHour:
      return DatePart(arguments, formats, &CivilDateTime::hour);
    case FilterFunction::kMinute:
      return DatePart(arguments, formats, &CivilDateTime::minute);
    case FilterFunction::kSecond:
      return DatePart(arguments, formats, &CivilDateTime::second);
    case FilterFunction::kDate:
      if (arguments.IsNull()) return {};
      if (arguments.kind() == Kind::kList)
        return ParseWithFormat(arguments, formats, ParseDate, "date");
      // Without a format, DATE drops the fraction of the date-time number, and TIME below keeps
      // only that fraction. For 45000.75, DATE gives 45000 and TIME gives 0.75.
      return FilterValue::Integer(TruncateToInteger(DateTimeOf(arguments, formats)));
    case FilterFunction::kTime: {
      if (arguments.IsNull()) return {};
      if (arguments.kind() == Kind::kList)
        return ParseWithFormat(arguments, formats, ParseTime, "time");
      const double value = DateTimeOf(arguments, formats);
      // fabs keeps the fraction positive for negative numbers, so -1.25 gives 0.25.
      return FilterValue::Float(std::fabs(value - std::trunc(value)));
    }
    case FilterFunction::kGetDate:
      return FilterValue::DateTime(Now());
  }
  // Reached only for a value outside the listed enumerators, since every case returns. The message
  // shows the value as a number.
  throw EMemTableFilterError(
      FormatMessage("Invalid function name %s", {std::to_string(static_cast<int>(function))}));
}

}  // namespace notavo
