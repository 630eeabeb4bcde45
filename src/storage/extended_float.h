#pragma once

#include <cstdint>
#include <optional>

namespace notavo {

// An 80-bit extended precision number as the data file holds it: a 64-bit
// significand whose leading bit is written out, then 15 bits of exponent
// biased by 16383 and the sign in the top bit. Every double converts to it
// exactly, and so does every 64-bit integer.
//
// Bit patterns the x87 unit would refuse (unnormals, pseudo-denormals) are read
// for the value their bits describe; an all-ones exponent gives an infinity
// when the 63 fraction bits are zero and a NaN otherwise.
struct ExtendedFloat {
  static constexpr int kSize = 10;

  uint64_t significand = 0;
  uint16_t sign_and_exponent = 0;

  // The kSize bytes of the file, little-endian: significand, then sign and exponent.
  void ToBytes(char* bytes) const;
  static ExtendedFloat FromBytes(const char* bytes);

  friend bool operator==(const ExtendedFloat&, const ExtendedFloat&) = default;
};

// Exact. NaN keeps its sign and the top bits of its payload.
ExtendedFloat ExtendedFromDouble(double value);

// The nearest double, ties to even. Magnitudes beyond the double range give
// an infinity, tiny ones a denormal or a zero of the same sign.
double ExtendedToDouble(ExtendedFloat value);

// Exact.
ExtendedFloat ExtendedFromInteger(int64_t value);

// Currency and BCD amounts are counts of ten-thousandths. An amount is written
// as the count divided by 10000, rounded once to the nearest extended value,
// and read back as the value times 10000 rounded to the
// nearest whole count, halves to even. Reading gives nothing for a NaN, an
// infinity or a count outside the 64-bit range.
ExtendedFloat ExtendedFromTenThousandths(int64_t count);
std::optional<int64_t> TenThousandthsFromExtended(ExtendedFloat value);

}  // namespace notavo
