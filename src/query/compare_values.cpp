/*
 * Compares one field's key value with a record value and returns -1, 0 or 1 for sorting and
 * locating. CompareFieldValues first sets `full`, then CompareAscending picks a comparer by field
 * type: numbers are read from their native bytes, timestamps and packed decimals are decoded, and
 * strings go to the ordinal or locale comparison in collation.h. Only a partial-key cut of a
 * string clears `full`. The descending option is applied last, by flipping the sign.
 */
#include "query/compare_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "query/collation.h"
#include "table/row.h"
#include "text/utf8.h"

namespace notavo {
namespace {

template <typename T>
int CompareNumbers(T key, T value) {
  // Yields -1, 0 or 1 without subtracting, so it cannot overflow; for doubles a NaN on either side
  // makes both tests false and compares equal.
  return (key > value) - (key < value);
}

template <typename T>
int CompareNative(TzebFieldValue key, TzebFieldValue value) {
  return CompareNumbers(ReadValue<T>(key.Data), ReadValue<T>(value.Data));
}

std::string_view AsText(TzebFieldValue value) {
  return {reinterpret_cast<const char*>(value.Data), value.Size};
}

std::u16string AsWideText(TzebFieldValue value) {
  // An odd byte count drops the last byte; memcpy copies byte by byte, so Data needs no char16_t
  // alignment.
  std::u16string text(value.Size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), value.Data, text.size() * 2);
  return text;
}

// Partial keys match the record values that begin with them: the record text
// is cut to the key's length, and such a comparison is not full.
std::u16string_view CutForPartialKey(std::u16string_view key, std::u16string_view value,
                                     TzebifoOptions options, bool& full) {
  // Example: key "ab" and record "abcd" give "ab" with full false; record "a" stays "a" but full
  // is still cleared; equal lengths leave everything as it was.
  if ((options & mtifoPartial) && key.size() != value.size()) {
    value = value.substr(0, std::min(key.size(), value.size()));
    full = false;
  }
  return value;
}

// A UTF-8 record text is cut to as many characters as the key holds.
std::string_view CutForPartialKey(std::string_view key, std::string_view value,
                                  TzebifoOptions options, bool& full) {
  if ((options & mtifoPartial) && key.size() != value.size()) {
    full = false;
    // The sizes tested are bytes, but the cut counts characters, so a multi-byte character is
    // never split: key "é" (two bytes, one character) keeps one character of the record.
    return FirstCharacters(value, CountCharacters(key));
  }
  return value;
}

int CompareStrings(TzebFieldValue key_value, TzebFieldValue record_value, TzebifoOptions options,
                   int locale_id, bool& full) {
  const std::string_view key = AsText(key_value);
  const std::string_view value = CutForPartialKey(key, AsText(record_value), options, full);
  const bool case_insensitive = (options & mtifoCaseInsensitive) != 0;
  // IgnoreLocale wins over the locale, so locale_id is unused here; partial cutting has already
  // happened either way.
  if (options & mtifoIgnoreLocale) return CompareTextOrdinal(key, value, case_insensitive);
  return CompareTextLocale(key, value, locale_id, case_insensitive);
}

int CompareWideStrings(TzebFieldValue key_value, TzebFieldValue record_value,
                       TzebifoOptions options, int locale_id, bool& full) {
  // Both texts are copied into aligned strings; `value` views `whole`, which must outlive the
  // comparison below.
  const std::u16string key = AsWideText(key_value);
  const std::u16string whole = AsWideText(record_value);
  const std::u16string_view value =
      CutForPartialKey(std::u16string_view(key), std::u16string_view(whole), options, full);
  const bool case_insensitive = (options & mtifoCaseInsensitive) != 0;
  if (options & mtifoIgnoreLocale) return CompareWideTextOrdinal(key, value, case_insensitive);
  return CompareWideTextLocale(key, value, locale_id, case_insensitive);
}

// Year, month, day, hour, minute and second as 16-bit numbers, then the
// fraction as a 32-bit number.
int CompareTimeStamps(TzebFieldValue key, TzebFieldValue value) {
  // Six 16-bit fields at offsets 0, 2, ..., 10 are compared in order and the first difference
  // decides, so equal years with months 3 and 4 give -1 at once.
  for (size_t at = 0; at < 12; at += 2) {
    const int result =
        CompareNumbers(ReadValue<uint16_t>(key.Data + at), ReadValue<uint16_t>(value.Data + at));
    if (result != 0) return result;
  }
  return CompareNumbers(ReadValue<uint32_t>(key.Data + 12), ReadValue<uint32_t>(value.Data + 12));
}

// A packed decimal (precision byte; sign bit and places; two digits a byte,
// high nibble first) as a currency amount: rounded to four places.
long double BcdAsCurrency(const uint8_t* data) {
  // The digit count is capped at 64, so at most 32 digit bytes after the two header bytes are
  // read; places keeps the low six bits, and 0x80 is the sign.
  const int precision = std::min<int>(data[0], 64);
  const int places = data[1] & 0x3F;
  long double digits = 0;
  for (int i = 0; i < precision; ++i) {
    const uint8_t pair = data[2 + i / 2];
    digits = digits * 10 + ((i % 2 == 0) ? pair >> 4 : pair & 0x0F);
  }
  // The result is in ten-thousandths. Example: precision 5, places 2, bytes 12 34 50 give digits
  // 12345, so 12345 * 10000 / 100 = 1234500; with places 6 and digits 1234567 the result is
  // 12345.67, rounded to 12346.
  const long double amount = std::roundl(digits * 10000.0L / std::pow(10.0L, places));
  return (data[1] & 0x80) ? -amount : amount;
}

int CompareAscending(FieldType type, TzebFieldValue key, TzebFieldValue value,
                     TzebifoOptions options, int locale_id, bool& full) {
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftGuid:
      return CompareStrings(key, value, options, locale_id, full);
    case FieldType::ftWideString:
      return CompareWideStrings(key, value, options, locale_id, full);
    case FieldType::ftSmallint:
      return CompareNative<int16_t>(key, value);
    case FieldType::ftWord:
      return CompareNative<uint16_t>(key, value);
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
    case FieldType::ftDate:
    case FieldType::ftTime:
      return CompareNative<int32_t>(key, value);
    case FieldType::ftLargeint:
      return CompareNative<int64_t>(key, value);
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftDateTime:
      return CompareNative<double>(key, value);
    case FieldType::ftBoolean:
      // Booleans compare by being nonzero, so false sorts before true whatever nonzero value is
      // stored.
      return CompareNumbers(ReadValue<uint16_t>(key.Data) != 0,
                            ReadValue<uint16_t>(value.Data) != 0);
    case FieldType::ftTimeStamp:
      return CompareTimeStamps(key, value);
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
      return CompareNumbers(BcdAsCurrency(key.Data), BcdAsCurrency(value.Data));
    // Types that are not listed, such as blobs, compare equal, so the order among them is left to
    // whatever comes next.
    default:
      return 0;
  }
}

}  // namespace

int CompareFieldValues(FieldType type, TzebFieldValue key, TzebFieldValue value,
                       TzebifoOptions options, int locale_id, bool& full) {
  // Set before dispatch so that only a partial string cut can clear it.
  full = true;
  const int result = CompareAscending(type, key, value, options, locale_id, full);
  // The sign flips after the comparison, so descending never touches `full`.
  return (options & mtifoDescending) ? -result : result;
}

}  // namespace notavo
