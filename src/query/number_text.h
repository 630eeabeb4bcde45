#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace notavo {

// Text forms of numbers inside filters; no thousands separators anywhere.

// Leading blanks, an optional sign and decimal digits. Nothing when the text
// is no whole number or lies outside the 64-bit range.
std::optional<int64_t> ParseInteger(std::string_view text);

// Blanks, an optional sign, digits with at most one decimal separator, an
// optional exponent (E or e, optional sign, digits), blanks. Nothing when the
// text is no number or its value is not finite.
std::optional<double> ParseFloat(std::string_view text, char decimal_separator);

// At most 15 significant digits, the shortest form: fixed notation for
// exponents from -5 to 14, else scientific as 1.5E20 or 1E-6.
std::string FormatFloat(double value, char decimal_separator);

// The whole part of a value, clamped to the 64-bit range (NaN gives 0).
int64_t TruncateToInteger(double value);

}  // namespace notavo
