#include "storage/extended_float.h"

#include <bit>

namespace notavo {

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr int kBias = 16383;
constexpr uint16_t kSignBit = 0x8000;
constexpr uint16_t kExponentMask = 0x7FFF;
constexpr uint64_t kLeadingBit = uint64_t{1} << 63;

constexpr int kDoubleBias = 1023;
constexpr int kDoubleFractionBits = 52;
constexpr uint64_t kDoubleFractionMask = (uint64_t{1} << kDoubleFractionBits) - 1;
constexpr uint64_t kDoubleExponentAll = uint64_t{0x7FF} << kDoubleFractionBits;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << 51;

// value / 2^drop, rounded to nearest with ties to even. Callers pass values
// below 2^127, so every shift of 128 or more rounds to zero.
UInt128 ShiftRightRounded(UInt128 value, int drop) {
  if (drop <= 0) return value;
  if (drop >= 128) return 0;
  UInt128 kept = value >> drop;
  UInt128 rest = value & ((UInt128{1} << drop) - 1);
  UInt128 half = UInt128{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return kept;
}

uint16_t SignOf(bool negative) {
  return negative ? kSignBit : 0;
}

bool IsNegative(ExtendedFloat value) {
  return (value.sign_and_exponent & kSignBit) != 0;
}

// A normalised significand whose leading bit stands for 2^exponent.
ExtendedFloat Normalised(bool negative, uint64_t significand, int exponent) {
  int shift = std::countl_zero(significand);
  return {significand << shift,
          static_cast<uint16_t>(SignOf(negative) | (exponent - shift + kBias))};
}

// The exponent of bit 0 of the significand of a finite value.
int ExponentOfLowestBit(ExtendedFloat value) {
  int biased = value.sign_and_exponent & kExponentMask;
  return (biased == 0 ? 1 : biased) - kBias - 63;
}

}  // namespace

void ExtendedFloat::ToBytes(char* bytes) const {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(significand >> (8 * i));
  bytes[8] = static_cast<char>(sign_and_exponent);
  bytes[9] = static_cast<char>(sign_and_exponent >> 8);
}

ExtendedFloat ExtendedFloat::FromBytes(const char* bytes) {
  auto byte = [bytes](int i) { return static_cast<unsigned char>(bytes[i]); };
  ExtendedFloat value;
  for (int i = 0; i < 8; ++i) value.significand |= uint64_t{byte(i)} << (8 * i);
  value.sign_and_exponent = static_cast<uint16_t>(byte(8) | (byte(9) << 8));
  return value;
}

ExtendedFloat ExtendedFromDouble(double value) {
  auto bits = std::bit_cast<uint64_t>(value);
  bool negative = (bits >> 63) != 0;
  int exponent = static_cast<int>((bits >> kDoubleFractionBits) & 0x7FF);
  uint64_t fraction = bits & kDoubleFractionMask;
  if (exponent == 0x7FF) {
    return {kLeadingBit | (fraction << 11),
            static_cast<uint16_t>(SignOf(negative) | kExponentMask)};
  }
  if (exponent == 0) {
    if (fraction == 0) return {0, SignOf(negative)};
    return Normalised(negative, fraction, 63 - (kDoubleBias + kDoubleFractionBits - 1));
  }
  return {kLeadingBit | (fraction << 11),
          static_cast<uint16_t>(SignOf(negative) | (exponent - kDoubleBias + kBias))};
}

double ExtendedToDouble(ExtendedFloat value) {
  uint64_t sign = IsNegative(value) ? uint64_t{1} << 63 : 0;
  if ((value.sign_and_exponent & kExponentMask) == kExponentMask) {
    uint64_t fraction = value.significand << 1;
    if (fraction == 0) return std::bit_cast<double>(sign | kDoubleExponentAll);
    uint64_t payload = (value.significand >> 11) & kDoubleFractionMask;
    return std::bit_cast<double>(sign | kDoubleExponentAll | kDoubleQuietBit | payload);
  }
  if (value.significand == 0) return std::bit_cast<double>(sign);

  int shift = std::countl_zero(value.significand);
  uint64_t significand = value.significand << shift;
  int exponent = ExponentOfLowestBit(value) - shift + 63;  // of the leading bit
  if (exponent > kDoubleBias) return std::bit_cast<double>(sign | kDoubleExponentAll);

  // The rounded significand is added onto the exponent field, so a carry out
  // of the significand moves the exponent up, to infinity at the top.
  constexpr int kMinimumExponent = 1 - kDoubleBias;
  int drop = 63 - kDoubleFractionBits;
  uint64_t exponent_field = 0;
  if (exponent >= kMinimumExponent) {
    exponent_field = static_cast<uint64_t>(exponent - kMinimumExponent) << kDoubleFractionBits;
  } else {
    drop += kMinimumExponent - exponent;
  }
  auto rounded = static_cast<uint64_t>(ShiftRightRounded(significand, drop));
  return std::bit_cast<double>(sign | (exponent_field + rounded));
}

ExtendedFloat ExtendedFromInteger(int64_t value) {
  if (value == 0) return {};
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return Normalised(value < 0, magnitude, 63);
}

ExtendedFloat ExtendedFromTenThousandths(int64_t count) {
  if (count == 0) return {};
  uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  // Scale the numerator into [2^77, 2^78) so that the quotient has 64 or 65
  // bits; one halving then brings it to exactly 64.
  int scale = 78 - (64 - std::countl_zero(magnitude));
  UInt128 numerator = UInt128{magnitude} << scale;
  if ((numerator / 10000) >> 64 != 0) {
    numerator >>= 1;
    --scale;
  }
  // The numerator is a multiple of 2^13 and 5000 only of 2^3, so the rest is
  // never exactly half the divisor: rounding to nearest needs no tie rule.
  UInt128 quotient = numerator / 10000;
  if (numerator % 10000 > 5000) ++quotient;
  if (quotient >> 64 != 0) {
    quotient >>= 1;
    --scale;
  }
  return {static_cast<uint64_t>(quotient),
          static_cast<uint16_t>(SignOf(count < 0) | (63 - scale + kBias))};
}

std::optional<int64_t> TenThousandthsFromExtended(ExtendedFloat value) {
  if ((value.sign_and_exponent & kExponentMask) == kExponentMask) return std::nullopt;
  UInt128 scaled = UInt128{value.significand} * 10000;  // below 2^78
  int exponent = ExponentOfLowestBit(value);
  UInt128 magnitude;
  if (scaled == 0) {
    // A zero significand is zero whatever its exponent (which may be far
    // beyond any shift).
    magnitude = 0;
  } else if (exponent >= 0) {
    // scaled is at least 10000 > 2^13, so larger shifts overflow any count.
    if (exponent > 50) return std::nullopt;
    magnitude = scaled << exponent;
  } else {
    magnitude = ShiftRightRounded(scaled, -exponent);
  }
  UInt128 limit = (UInt128{1} << 63) - (IsNegative(value) ? 0 : 1);
  if (magnitude > limit) return std::nullopt;
  auto unsigned_count = static_cast<uint64_t>(magnitude);
  return static_cast<int64_t>(IsNegative(value) ? 0 - unsigned_count : unsigned_count);
}

}  // namespace notavo
