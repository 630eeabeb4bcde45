/*
 * Converts between numbers and text that uses a chosen decimal separator. ParseInteger and
 * ParseFloat check the text against a strict grammar before handing it to std::from_chars, and
 * they return nullopt instead of throwing. FormatFloat turns a double into at most 15 significant
 * digits, in plain or E notation. TruncateToInteger clamps a double into the int64 range, and none
 * of these functions shares state.
 */
#include "query/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace notavo {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Returns the first position at or after pos that is not a digit, which is pos itself when there
// are no digits there.
size_t SkipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

}  // namespace

std::optional<int64_t> ParseInteger(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const size_t digits_end = SkipDigits(text, pos);
  // Only leading spaces are skipped, so "", "-" and "12 " all fail here.
  if (digits_end == pos || digits_end != text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  const auto result = std::from_chars(text.data() + pos, text.data() + digits_end, magnitude);
  if (result.ec != std::errc()) return std::nullopt;
  // A negative value may reach 2^63, so "-9223372036854775808" parses; a positive one stops at
  // 2^63-1.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return std::nullopt;
  // Unsigned negation wraps modulo 2^64, and the cast then yields the negative value; a magnitude
  // of 2^63 gives INT64_MIN.
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

std::optional<double> ParseFloat(std::string_view text, char decimal_separator) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && text[start] == ' ') ++start;
  while (end > start && text[end - 1] == ' ') --end;
  text = text.substr(start, end - start);

  // Checked against the accepted grammar first, then rewritten with a full
  // stop for the locale-independent converter.
  std::string plain;
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  size_t mantissa_digits = 0;
  const size_t int_end = SkipDigits(text, pos);
  mantissa_digits += int_end - pos;
  plain.append(text.substr(pos, int_end - pos));
  pos = int_end;
  if (pos < text.size() && text[pos] == decimal_separator) {
    const size_t frac_end = SkipDigits(text, pos + 1);
    mantissa_digits += frac_end - pos - 1;
    plain += '.';
    plain.append(text.substr(pos + 1, frac_end - pos - 1));
    pos = frac_end;
  }
  // A digit is needed on at least one side of the separator: "5," and ",5" pass with a ','
  // separator, while "," fails.
  if (mantissa_digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    plain += 'e';
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) plain += text[pos++];
    const size_t exp_end = SkipDigits(text, pos);
    // "1e" and "1e+" fail here because the exponent has no digits.
    if (exp_end == pos) return std::nullopt;
    plain.append(text.substr(pos, exp_end - pos));
    pos = exp_end;
  }
  if (pos != text.size()) return std::nullopt;

  double value = 0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // An overflow such as "1e400" is rejected here, either through the error code or as infinity.
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::string FormatFloat(double value, char decimal_separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  char buffer[64];
  // Fourteen digits after the point make 15 significant digits: 1234.5 becomes
  // "1.23450000000000e+03".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  std::string_view scientific(buffer, result.ptr - buffer);
  std::string text;
  if (scientific.front() == '-') {
    text += '-';
    scientific.remove_prefix(1);
  }
  const size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  // from_chars for integers does not accept a leading '+'.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // An exponent below -5 or of 15 and above switches to E notation: 1.5e20 becomes "1.5E20".
  if (exponent < -5 || exponent >= 15) {
    text += digits[0];
    if (digits.size() > 1) {
      text += decimal_separator;
      text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
  } else if (exponent >= 0) {
    const auto integer_digits = static_cast<size_t>(exponent) + 1;
    // 1200 gives the digits "12" with exponent 3, which is padded to "1200"; 1234.5 splits after 4
    // digits.
    if (digits.size() <= integer_digits) {
      text += digits;
      text.append(integer_digits - digits.size(), '0');
    } else {
      text.append(digits, 0, integer_digits);
      text += decimal_separator;
      text.append(digits, integer_digits);
    }
  } else {
    // 0.00125 has exponent -3, so two zeros follow the separator: "0.00125".
    text += '0';
    text += decimal_separator;
    text.append(static_cast<size_t>(-exponent - 1), '0');
    text += digits;
  }
  return text;
}

int64_t TruncateToInteger(double value) {
  if (std::isnan(value)) return 0;
  // This literal rounds to exactly 2^63 as a double, so any value at or above it clamps to the
  // maximum.
  constexpr double kLimit = 9223372036854775807.0;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  // The cast truncates toward zero, so -2.7 gives -2.
  return static_cast<int64_t>(value);
}

}  // namespace notavo
