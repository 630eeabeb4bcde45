/*
 * Checks CompareFieldValues, which compares a key with a field value, both given as raw bytes of a
 * FieldType, and returns their order as a sign. The helpers build those bytes: Native through
 * WriteValue, Text and Wide from character data, Stamp as a 16-byte date and time, and Bcd as
 * packed decimal. One table of cases covers each type, the descending, locale, case and partial
 * options, and the flag the call sets to tell whether the whole key took part.
 */
#include "query/compare_values.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/row.h"

namespace notavo::testing {
namespace {

using Bytes = std::vector<uint8_t>;

template <typename T>
Bytes Native(T value) {
  // Makes sizeof(T) bytes, laid out as WriteValue writes the value.
  Bytes bytes(sizeof(T));
  WriteValue(bytes.data(), value);
  return bytes;
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes Wide(std::u16string_view text) {
  // Two bytes per UTF-16 unit, in the machine's byte order, with no terminator.
  Bytes bytes(text.size() * 2);
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

Bytes Stamp(uint16_t year, uint16_t month, uint16_t day, uint32_t fraction) {
  // Year, month and day go at offsets 0, 2 and 4 and the fraction at 12; every other byte stays
  // zero.
  Bytes bytes(16, 0);
  WriteValue(bytes.data(), year);
  WriteValue(bytes.data() + 2, month);
  WriteValue(bytes.data() + 4, day);
  WriteValue(bytes.data() + 12, fraction);
  return bytes;
}

// Packed decimal: precision, sign bit and places, then two digits a byte.
Bytes Bcd(std::string_view digits, int places, bool negative = false) {
  // All 34 bytes start at zero, so digit nibbles past the last digit stay 0.
  Bytes bytes(34, 0);
  bytes[0] = static_cast<uint8_t>(digits.size());
  bytes[1] = static_cast<uint8_t>(places | (negative ? 0x80 : 0));
  for (size_t i = 0; i < digits.size(); ++i) {
    const auto digit = static_cast<uint8_t>(digits[i] - '0');
    // Even-numbered digits fill the high nibble, so Bcd("125", 1) gives bytes 3, 1, 0x12, 0x50,
    // that is 12.5.
    bytes[2 + i / 2] |= i % 2 == 0 ? static_cast<uint8_t>(digit << 4) : digit;
  }
  return bytes;
}

struct Case {
  const char* what;
  FieldType type;
  Bytes key;
  Bytes value;
  TzebifoOptions options;
  // Only the sign of the result is compared, through Sign.
  int expected;  // sign
  // Whether the call should report that the whole key was compared.
  bool full = true;
};

int Sign(int value) {
  // Sign(-7) is 0 - 1 = -1, Sign(7) is 1 - 0 = 1, and Sign(0) is 0.
  return (value > 0) - (value < 0);
}

TEST(CompareFieldValuesTest, EachTypeComparesByItsValue) {
  // "bcd places" reads 100 with two places as 1.00, equal to 1. "bcd as currency" reads 1.00001
  // and still finds it equal to 1. Partial cases flag a shorter key as not compared in full.
  const Case cases[] = {
      {"smallint", FieldType::ftSmallint, Native<int16_t>(-3), Native<int16_t>(2), 0, -1},
      {"word is unsigned", FieldType::ftWord, Native<uint16_t>(65535), Native<uint16_t>(1), 0, 1},
      {"integer", FieldType::ftInteger, Native<int32_t>(7), Native<int32_t>(7), 0, 0},
      {"auto-increment", FieldType::ftAutoInc, Native<int32_t>(10), Native<int32_t>(9), 0, 1},
      {"largeint", FieldType::ftLargeint, Native<int64_t>(1LL << 40), Native<int64_t>(1LL << 41), 0,
       -1},
      {"float exact", FieldType::ftFloat, Native(1.5), Native(1.5000000001), 0, -1},
      {"currency", FieldType::ftCurrency, Native(2.25), Native(2.25), 0, 0},
      {"date-time", FieldType::ftDateTime, Native(100.0), Native(99.5), 0, 1},
      {"date", FieldType::ftDate, Native<int32_t>(738000), Native<int32_t>(738001), 0, -1},
      {"time", FieldType::ftTime, Native<int32_t>(1000), Native<int32_t>(999), 0, 1},
      {"false before true", FieldType::ftBoolean, Native<uint16_t>(0), Native<uint16_t>(1), 0, -1},
      {"any nonzero is true", FieldType::ftBoolean, Native<uint16_t>(2), Native<uint16_t>(1), 0, 0},
      {"time stamp month", FieldType::ftTimeStamp, Stamp(2026, 1, 31, 0), Stamp(2026, 2, 1, 0), 0,
       -1},
      {"time stamp fraction", FieldType::ftTimeStamp, Stamp(2026, 1, 1, 5), Stamp(2026, 1, 1, 4), 0,
       1},
      {"bcd places", FieldType::ftBCD, Bcd("100", 2), Bcd("1", 0), 0, 0},
      {"bcd sign", FieldType::ftFMTBcd, Bcd("125", 1), Bcd("3", 0, true), 0, 1},
      {"bcd as currency", FieldType::ftBCD, Bcd("100001", 5), Bcd("1", 0), 0, 0},
      {"bytes have no order", FieldType::ftBytes, Text("a"), Text("b"), 0, 0},
      {"descending", FieldType::ftInteger, Native<int32_t>(1), Native<int32_t>(2), mtifoDescending,
       1},
      {"locale", FieldType::ftString, Text("apple"), Text("Banana"), 0, -1},
      {"codes", FieldType::ftString, Text("apple"), Text("Banana"), mtifoIgnoreLocale, 1},
      {"codes without case", FieldType::ftFixedChar, Text("bob"), Text("BOB"),
       mtifoIgnoreLocale | mtifoCaseInsensitive, 0},
      {"locale with case", FieldType::ftString, Text("bob"), Text("BOB"), 0, -1},
      {"locale without case", FieldType::ftGuid, Text("bob"), Text("BOB"), mtifoCaseInsensitive, 0},
      {"wide", FieldType::ftWideString, Wide(u"bob"), Wide(u"BOB"), mtifoCaseInsensitive, 0},
      {"partial prefix", FieldType::ftString, Text("Bo"), Text("Bob"), mtifoPartial, 0, false},
      {"partial longer key", FieldType::ftString, Text("Bobby"), Text("Bob"), mtifoPartial, 1,
       false},
      {"partial same length", FieldType::ftString, Text("Bob"), Text("Bob"), mtifoPartial, 0, true},
      {"partial differs", FieldType::ftString, Text("Ba"), Text("Bob"), mtifoPartial, -1, false},
      {"partial wide", FieldType::ftWideString, Wide(u"Bo"), Wide(u"Bob"), mtifoPartial, 0, false},
      {"partial descending", FieldType::ftString, Text("Ba"), Text("Bob"),
       mtifoPartial | mtifoDescending, 1, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so a call that never sets it fails the check.
    bool full = !c.full;
    const int result = CompareFieldValues(c.type, {c.key.data(), c.key.size()},
                                          {c.value.data(), c.value.size()}, c.options, 1024, full);
    EXPECT_EQ(Sign(result), c.expected) << c.what;
    EXPECT_EQ(full, c.full) << c.what;
  }
}

}  // namespace
}  // namespace notavo::testing
