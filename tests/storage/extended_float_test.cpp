/*
 * Tests conversions between ExtendedFloat, the ten-byte extended float kept in files, and doubles,
 * 64-bit integers and currency counts in ten-thousandths. Fixed tables pin exact file bytes and
 * round-half-to-even narrowing, and they hold on any host. Random sweeps check that every double
 * round-trips. Where the compiler's long double has this 80-bit format, they also compare each
 * conversion with the hardware's. Small helpers move values between ExtendedFloat, raw bytes, hex
 * text and long double.
 */
#include "storage/extended_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "test_support.h"

namespace notavo {
namespace {

using testing::Hex;
using testing::ToHex;

// Serializes to exactly ExtendedFloat::kSize bytes, so ToHex can compare the result with the byte
// strings.
std::string BytesOf(ExtendedFloat value) {
  char bytes[ExtendedFloat::kSize];
  value.ToBytes(bytes);
  return std::string(bytes, sizeof bytes);
}

// The temporary from Hex lives until the end of the full expression, so its data pointer stays
// valid while FromBytes reads it.
ExtendedFloat FromHex(std::string_view hex) {
  return ExtendedFloat::FromBytes(Hex(hex).data());
}

// Compares bit patterns, so -0.0 and 0.0 differ here, unlike with ==.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// On x86 the compiler's long double is the very format of the file, and the
// x87 unit rounds correctly: an independent judge of every conversion.
constexpr bool kHardwareExtended = LDBL_MANT_DIG == 64 && sizeof(long double) >= 10;

// Meaningful only when kHardwareExtended holds; with a 16-byte long double the bytes past kSize
// stay zero from the initializer.
long double Hardware(ExtendedFloat value) {
  long double number = 0;
  std::memcpy(&number, BytesOf(value).data(), ExtendedFloat::kSize);
  return number;
}

// The buffer has the full long double size so the memcpy fits; on x86 the ten file bytes come
// first in it.
ExtendedFloat FromHardware(long double number) {
  char bytes[sizeof(long double)];
  std::memcpy(bytes, &number, sizeof number);
  return ExtendedFloat::FromBytes(bytes);
}

TEST(ExtendedFloatTest, DoublesHaveTheirFileBytes) {
  struct Case {
    double value;
    const char* bytes;
  };
  const Case cases[] = {
      {0.0, "00 00 00 00 00 00 00 00 00 00"},
      {-0.0, "00 00 00 00 00 00 00 00 00 80"},
      {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
      {0.5, "00 00 00 00 00 00 00 80 FE 3F"},
      {-2.0, "00 00 00 00 00 00 00 80 00 C0"},
      {40137.604166666664, "00 A8 AA AA AA 9A C9 9C 0E 40"},
      {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
      {-std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF FF"},
      {std::numeric_limits<double>::quiet_NaN(), "00 00 00 00 00 00 00 C0 FF 7F"},
      {std::numeric_limits<double>::max(), "00 F8 FF FF FF FF FF FF FE 43"},
      {std::numeric_limits<double>::min(), "00 00 00 00 00 00 00 80 01 3C"},
      {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 CD 3B"},
  };
  // Each case is checked both ways: the double widens to the listed bytes, and those bytes narrow
  // back to the same double.
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(BytesOf(ExtendedFromDouble(c.value))), c.bytes) << c.value;
    double back = ExtendedToDouble(FromHex(c.bytes));
    // A NaN only has to stay a NaN; its bits need not match.
    EXPECT_TRUE(SameBits(back, c.value) || (std::isnan(back) && std::isnan(c.value))) << c.value;
  }
}

TEST(ExtendedFloatTest, EveryDoubleSurvivesTheRoundTrip) {
  std::mt19937_64 random(251);
  for (int i = 0; i < 200000; ++i) {
    // Any 64-bit pattern is a double, so the sweep draws normals, infinities and NaNs alike.
    auto value = std::bit_cast<double>(random());
    // The mask keeps the sign and fraction but clears the double's exponent field, giving a
    // denormal or zero.
    if (i % 4 == 0) value = std::bit_cast<double>(random() & 0x800FFFFFFFFFFFFF);  // denormals
    ExtendedFloat extended = ExtendedFromDouble(value);
    double back = ExtendedToDouble(extended);
    // For a NaN the test asks only that it stays a NaN with the same sign.
    if (std::isnan(value)) {
      ASSERT_TRUE(std::isnan(back));
      ASSERT_EQ(std::signbit(back), std::signbit(value));
    } else {
      ASSERT_TRUE(SameBits(back, value)) << value;
      if constexpr (kHardwareExtended) {
        // Widening a double to long double is exact, so the hardware gives the one correct answer
        // for ExtendedFromDouble.
        ASSERT_EQ(extended, FromHardware(value)) << value;
      }
    }
  }
}

// Cases at the edges of rounding, written out so that they hold on any host.
TEST(ExtendedFloatTest, NarrowingRoundsToNearestEven) {
  struct Case {
    const char* bytes;
    double expected;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"00 04 00 00 00 00 00 80 FF 3F", 1.0},            // 1 + 2^-53: tie, stays even
      {"01 04 00 00 00 00 00 80 FF 3F", 1.0 + 0x1p-52},  // just above the tie
      {"00 0C 00 00 00 00 00 80 FF 3F", 1.0 + 0x1p-51},  // tie, rounds up to even
      {"00 FC FF FF FF FF FF FF FF 3F", 2.0},            // carry into the exponent
      {"00 FC FF FF FF FF FF FF FE 43", infinity},       // carry past the largest double
      {"00 00 00 00 00 00 00 80 FF 43", infinity},       // 2^1024
      {"00 00 00 00 00 00 00 80 CC 3B", 0.0},            // 2^-1075: tie with zero
      {"01 00 00 00 00 00 00 80 CC 3B", tiny},           // just above it
      {"00 00 00 00 00 00 00 C0 CD 3B", 2 * tiny},       // 1.5 * 2^-1074: tie, to even
      {"FF FF FF FF FF FF FF FF 00 3C", 0x1p-1022},      // denormal carried to normal
      {"00 00 00 00 00 00 00 80 01 00", 0.0},            // far below the double range
      {"00 00 00 00 00 00 00 80 01 80", -0.0},           // keeps its sign
      {"01 00 00 00 00 00 00 00 00 00", 0.0},            // extended denormal
      {"00 00 00 00 00 00 00 40 FF 3F", 0.5},            // unnormal: the value its bits say
      {"00 00 00 00 00 00 00 00 FF 7F", infinity},       // pseudo-infinity
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameBits(ExtendedToDouble(FromHex(c.bytes)), c.expected)) << c.bytes;
  }
  EXPECT_TRUE(std::isnan(ExtendedToDouble(FromHex("01 00 00 00 00 00 00 80 FF 7F"))));
  EXPECT_TRUE(std::isnan(ExtendedToDouble(FromHex("00 00 00 00 00 00 00 40 FF FF"))));
}

TEST(ExtendedFloatTest, NarrowingAgreesWithTheHardware) {
  if constexpr (!kHardwareExtended) GTEST_SKIP() << "no 80-bit long double here";
  std::mt19937_64 random(16383);
  // Biased exponents within 1100 of 16383 span the whole double range with margin at both ends, so
  // overflow to infinity and denormal or zero results are drawn often.
  std::uniform_int_distribution<int> near_doubles(16383 - 1100, 16383 + 1100);
  for (int i = 0; i < 300000; ++i) {
    // Setting the top significand bit, the explicit integer bit, gives a normal encoding.
    ExtendedFloat value{random() | (uint64_t{1} << 63), 0};
    // random() % 0x7FFF reaches at most 0x7FFE, so no infinity or NaN is drawn and SameBits can
    // compare every result exactly.
    int exponent = i % 8 == 0 ? static_cast<int>(random() % 0x7FFF) : near_doubles(random);
    // In the normal double range, clearing the 11 bits a double drops makes the value exact, and
    // keeping only the highest of them puts it exactly halfway between two doubles.
    if (i % 3 == 0) value.significand &= ~uint64_t{0x7FF} | (random() % 2 ? 0x400 : 0);  // ties
    // With exponent 0 the integer bit must be clear, or the encoding would be a pseudo-denormal
    // rather than a true one.
    if (exponent == 0) value.significand &= ~(uint64_t{1} << 63);  // a true denormal
    value.sign_and_exponent = static_cast<uint16_t>(exponent | (random() % 2 ? 0x8000 : 0));
    // The x87 narrowing of the same bytes is the reference result.
    double expected = static_cast<double>(Hardware(value));
    ASSERT_TRUE(SameBits(ExtendedToDouble(value), expected)) << ToHex(BytesOf(value));
  }
}

TEST(ExtendedFloatTest, IntegersWidenExactly) {
  struct Case {
    int64_t value;
    const char* bytes;
  };
  // A value such as 2^53 + 1, which no double holds, must still widen exactly, because the
  // significand has 64 bits.
  const Case cases[] = {
      {0, "00 00 00 00 00 00 00 00 00 00"},
      {1, "00 00 00 00 00 00 00 80 FF 3F"},
      {-3, "00 00 00 00 00 00 00 C0 00 C0"},
      {(int64_t{1} << 53) + 1, "00 04 00 00 00 00 00 80 34 40"},
      {std::numeric_limits<int64_t>::max(), "FE FF FF FF FF FF FF FF 3D 40"},
      {std::numeric_limits<int64_t>::min(), "00 00 00 00 00 00 00 80 3E C0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(BytesOf(ExtendedFromInteger(c.value))), c.bytes) << c.value;
  }
  if constexpr (kHardwareExtended) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
      // Shifting the unsigned draw varies the magnitude; only an unshifted draw can come out
      // negative in the cast.
      auto value = static_cast<int64_t>(random() >> (i % 64));
      ASSERT_EQ(ExtendedFromInteger(value), FromHardware(static_cast<long double>(value))) << value;
    }
  }
}

TEST(ExtendedFloatTest, CurrencyAmountsAreDividedOnceAndComeBackExactly) {
  // 10000 ten-thousandths gives the same bytes as 1.0 in the double table above.
  EXPECT_EQ(ToHex(BytesOf(ExtendedFromTenThousandths(10000))), "00 00 00 00 00 00 00 80 FF 3F");
  EXPECT_EQ(ToHex(BytesOf(ExtendedFromTenThousandths(0))), "00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(ToHex(BytesOf(ExtendedFromTenThousandths(123400))), "A4 70 3D 0A D7 A3 70 C5 02 40");

  std::mt19937_64 random(10000);
  for (int i = 0; i < 100000; ++i) {
    // Shifting the signed value keeps its sign, so negative counts appear at every magnitude,
    // unlike in the integer sweep above.
    auto count = static_cast<int64_t>(random()) >> (i % 64);
    // The first two rounds force in the two extremes of int64_t.
    if (i == 0) count = std::numeric_limits<int64_t>::min();
    if (i == 1) count = std::numeric_limits<int64_t>::max();
    ExtendedFloat amount = ExtendedFromTenThousandths(count);
    ASSERT_EQ(TenThousandthsFromExtended(amount), count);
    if constexpr (kHardwareExtended) {
      // Matching the long double quotient shows that the amount is count / 10000 rounded just
      // once.
      ASSERT_EQ(amount, FromHardware(static_cast<long double>(count) / 10000.0L)) << count;
    }
  }
}

TEST(ExtendedFloatTest, CurrencyReadingRoundsHalvesToEven) {
  struct Case {
    double amount;
    std::optional<int64_t> count;
  };
  // 0.09375 times 10000 is 937.5, which goes to the even 938; 922337203685477 gives
  // 9223372036854770000, just below the int64_t maximum 9223372036854775807, while 1e15 would give
  // 1e19, so no count exists for it.
  const Case cases[] = {
      {12.34, 123400},
      {-12.34, -123400},
      {0.03125, 312},  // 312.5 ten-thousandths: a tie, to the even neighbour
      {0.09375, 938},  // 937.5
      {-0.03125, -312},
      {0.00004, 0},
      {0.00006, 1},
      {-0.0, 0},
      {922337203685477.0, 9223372036854770000},
      {1e15, std::nullopt},  // beyond the 64-bit count
      {-1e300, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::denorm_min(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TenThousandthsFromExtended(ExtendedFromDouble(c.amount)), c.count) << c.amount;
  }
  // A zero significand under a huge exponent, as a damaged file may hold one:
  // zero, without shifting by the exponent.
  EXPECT_EQ(TenThousandthsFromExtended(ExtendedFloat{0, 0x40FF}), 0);
}

}  // namespace
}  // namespace notavo
