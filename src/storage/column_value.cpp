/*
 * Moves single column values between a field of the table's working row and a value reader or
 * writer, choosing the value form from the encoding FileEncodingOf gives the field's type. Writing
 * takes the field's value and emits it. Reading takes one value, refuses what the table cannot
 * hold and stores it through the field's setter. Skipping consumes one value with no field at all.
 * Wide strings pass through their native byte layout, and Windows-1252 conversion turns byte texts
 * and wide strings into text that the file can hold.
 */
#include "storage/column_value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "storage/file_type_table.h"
#include "storage/value_reader.h"
#include "storage/value_writer.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "table/field.h"
#include "table/mem_table.h"
#include "text/stream_errors.h"
#include "text/utf8.h"
#include "text/windows_1252.h"

namespace notavo {

namespace {

using enum FileValueEncoding;

// The fraction of a negative day count is the time of its own day, so
// -693593.9 still falls on the first valid day.
constexpr double kDayBeforeFirstValidDay = kFirstValidDay - 1;
// Day counts must lie strictly between these two bounds, so both the first and the last valid day
// are accepted, fractions included.
constexpr double kDayAfterLastValidDay = kLastValidDay + 1;
// This is 2^63 exactly; any double at or above it lies outside int64_t.
constexpr double kTwoToThe63 = 9223372036854775808.0;
constexpr double kTenThousand = 10000.0;

[[noreturn]] void InvalidPropertyValue() {
  throw EReadError(kInvalidPropertyValue);
}

// A wide string's native form: a 32-bit byte count, then that many bytes of UTF-16.
std::string WideStringAsUtf8(const TField& field) {
  std::vector<char> native(field.DataSize());
  field.GetData(native.data());
  uint32_t bytes = 0;
  std::memcpy(&bytes, native.data(), sizeof bytes);
  // The count is bounded by the buffer. A stored count of 10 with a DataSize of 12 gives min(10,
  // 8) / 2 = 4 UTF-16 units, and an odd byte count drops its last byte.
  const size_t units = std::min<size_t>(bytes, native.size() - sizeof bytes) / 2;
  std::u16string utf16(units, u'\0');
  std::memcpy(utf16.data(), native.data() + sizeof bytes, units * 2);
  return Utf16ToUtf8(utf16);
}

void SetWideStringFromUtf8(TField& field, std::string_view utf8) {
  // A character that does not fit whole is left out: half a surrogate pair
  // would be no character at all.
  const std::u16string utf16 = Utf8ToUtf16(utf8, static_cast<size_t>(field.Size()));
  // The buffer is zero-filled, so the bytes past the text are zero. The first four bytes hold the
  // byte count, for example 6 for 3 units.
  std::vector<char> native(field.DataSize(), '\0');
  const auto bytes = static_cast<uint32_t>(utf16.size() * 2);
  std::memcpy(native.data(), &bytes, sizeof bytes);
  std::memcpy(native.data() + sizeof bytes, utf16.data(), bytes);
  field.SetData(native.data());
}

// Whether the text of a string or large-object value can be taken from the
// row as it is, without a copy: nothing decompresses it on the way out.
bool TextReadsInPlace(TzebCustomMemTable& table, const TField& field) {
  // A large object reads in place only when no blob decompression handler is set. A String or
  // FixedChar reads in place when its column is not flagged compressed or when no field
  // decompressor is set.
  if (field.IsBlob()) return !table.OnDecompressBlobStream;
  if (field.DataType() != FieldType::ftString && field.DataType() != FieldType::ftFixedChar) {
    return false;
  }
  return !(table.Common().FieldFlags(field.FieldNo()) & kFieldCompressed) ||
         !table.OnDecompressField;
}

enum class TextKind { kCharacters, kBytes };

void WriteTextAs(ValueWriter& writer, std::string_view text, TextKind kind) {
  if (kind == TextKind::kBytes) {
    writer.WriteText(Windows1252ToUtf8(text));
  } else {
    writer.WriteText(text);
  }
}

void WriteText(ValueWriter& writer, TzebCustomMemTable& table, const TField& field, TextKind kind) {
  if (TextReadsInPlace(table, field)) {
    // The in-place path reads the row's text directly; the other path goes through AsString, which
    // applies any decompression.
    WriteTextAs(writer, table.FieldText(table.WorkingRow(), field), kind);
  } else {
    WriteTextAs(writer, field.AsString(), kind);
  }
}

void ReadNumberInto(ValueReader& reader, TField& field) {
  const double value = reader.ReadNumber();
  if (field.DataType() == FieldType::ftLargeint) {
    // The negated test also refuses NaN, because every comparison with NaN is false.
    if (!(value >= -kTwoToThe63 && value < kTwoToThe63)) InvalidPropertyValue();
    field.SetAsLargeInt(static_cast<int64_t>(value));
  } else if (IsDateTimeType(field.DataType())) {
    // A value of exactly zero stands for an empty date and clears the field instead of setting
    // one.
    if (value == 0.0) {
      field.Clear();
      return;
    }
    if (!(value > kDayBeforeFirstValidDay && value < kDayAfterLastValidDay)) InvalidPropertyValue();
    field.SetAsDateTime(value);
  } else {
    field.SetAsFloat(value);
  }
}

}  // namespace

void WriteColumnValue(ValueWriter& writer, TzebCustomMemTable& table, const TField& field) {
  switch (FileEncodingOf(field.DataType())) {
    case kInteger:
      writer.WriteInteger(static_cast<int32_t>(field.AsLargeInt()));
      break;
    case kBoolean:
      writer.WriteBoolean(field.AsBoolean());
      break;
    case kNumber:
      writer.WriteNumber(field.AsFloat());
      break;
    case kDecimalAmount:
      // The amount is stored as ten-thousandths rounded to the nearest. For example, 12.3456 is
      // written as 123456, and reading divides 123456 by 10000 to get 12.3456 back.
      writer.WriteCurrency(std::llround(field.AsFloat() * kTenThousand));
      break;
    case kUtf8InText:
      // The file has always held a wide string's UTF-8 bytes as if they were
      // Windows-1252 characters.
      writer.WriteText(Windows1252ToUtf8(WideStringAsUtf8(field)));
      break;
    case kBytesInText:
      WriteText(writer, table, field, TextKind::kBytes);
      break;
    case kText:
      WriteText(writer, table, field, TextKind::kCharacters);
      break;
    case kNotAccepted:
      throw EMemTableError(FormatMessage(kUnknownFieldType, {FileTypeName(field.DataType())}));
  }
}

TextRead ReadColumnValue(ValueReader& reader, TField& field) {
  switch (FileEncodingOf(field.DataType())) {
    case kInteger:
      field.SetAsInteger(reader.ReadInteger());
      break;
    case kBoolean:
      field.SetAsBoolean(reader.ReadBoolean());
      break;
    case kNumber:
      ReadNumberInto(reader, field);
      break;
    case kDecimalAmount:
      field.SetAsFloat(static_cast<double>(reader.ReadCurrency()) / kTenThousand);
      break;
    case kUtf8InText:
      // This undoes the writing: the text read is turned back into the bytes it stood for, which
      // are the UTF-8 of the wide string.
      SetWideStringFromUtf8(field, Utf8ToWindows1252(reader.ReadTextView()));
      break;
    case kBytesInText:
      field.SetAsString(Utf8ToWindows1252(reader.ReadTextView()));
      break;
    case kText: {
      const std::string_view text = reader.ReadTextView();
      field.SetAsString(text);
      // Only plain text reports what was read; every other case returns the empty TextRead.
      return {text, reader.LastTextCharacters()};
    }
    case kNotAccepted:
      InvalidPropertyValue();
  }
  return {};
}

void SkipColumnValue(ValueReader& reader, FieldType type) {
  switch (FileEncodingOf(type)) {
    case kInteger:
      reader.ReadInteger();
      break;
    case kBoolean:
      reader.ReadBoolean();
      break;
    case kNumber:
    case kDecimalAmount:
      reader.ReadNumber();
      break;
    case kUtf8InText:
    case kBytesInText:
    case kText:
      reader.ReadTextView();
      break;
    case kNotAccepted:
      InvalidPropertyValue();
  }
}

}  // namespace notavo
