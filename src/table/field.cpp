/*
 * Implements the typed accessors of a field over the native byte layout an engine stores for each
 * field type. Every read sizes a zero-filled scratch buffer by NativeDataSize, asks the dataset
 * for the working record's data and decodes it; every write encodes into such a buffer and hands
 * it to the dataset, which marks the record modified. Blob fields go through the dataset's blob
 * streams instead. Conversions between types chain through AsLargeInt, AsDateTime and
 * SetAsLargeInt, so their rules for null and bad input carry over.
 */
#include "table/field.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "table/dataset.h"
#include "table/errors.h"
#include "table/row.h"
#include "text/utf8.h"

namespace notavo {
namespace {

// A scratch buffer for one native value; small values stay on the stack.
class NativeBuffer {
 public:
  // The buffer starts zeroed, so a string copied in shorter than the slot is already terminated
  // and the unused bytes of a slot are zero.
  explicit NativeBuffer(size_t size) : size_(size) {
    if (size > sizeof(inline_)) heap_.resize(size);
    std::memset(data(), 0, size);
  }
  uint8_t* data() { return heap_.empty() ? inline_ : heap_.data(); }
  size_t size() const { return size_; }

 private:
  uint8_t inline_[256];  // a text of 50 characters takes up to 201 bytes
  std::vector<uint8_t> heap_;
  size_t size_;
};

// from_chars refuses a leading '+', so it is skipped here; trailing characters, an empty text and
// values beyond int64 all give false.
bool ParseInteger(std::string_view text, int64_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && begin != end;
}

[[noreturn]] void RaiseConvertError(std::string_view pattern, std::string_view text) {
  throw Exception(FormatMessage(pattern, {text}));
}

}  // namespace

size_t NativeDataSize(FieldType type, int size) {
  // A negative declared size counts as zero; types not listed, blobs among them, have no fixed
  // slot and give 0.
  const auto declared = static_cast<size_t>(size < 0 ? 0 : size);
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
      // The size counts characters, each up to four bytes of UTF-8.
      return declared * kMaxUtf8CharacterBytes + 1;
    case FieldType::ftWideString:
      // A wide string of size 10 takes 24 bytes.
      return declared * 2 + 4;
    case FieldType::ftSmallint:
    case FieldType::ftWord:
    case FieldType::ftBoolean:
      return 2;
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
    case FieldType::ftDate:
    case FieldType::ftTime:
      return 4;
    case FieldType::ftDateTime:
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftLargeint:
      return 8;
    case FieldType::ftTimeStamp:
      return 16;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
      return 34;
    case FieldType::ftGuid:
      return 39;
    case FieldType::ftBytes:
      return declared;
    case FieldType::ftVarBytes:
      return declared + 2;
    default:
      return 0;
  }
}

TField::TField(TDataSet& dataset, const TFieldDef& definition, int field_number)
    : dataset_(dataset),
      definition_(definition),
      field_number_(field_number),
      data_size_(NativeDataSize(definition.DataType, definition.Size)) {
  // The slot size was taken from the parameter beforehand, so the GUID keeps its 39-byte slot
  // while Size limits the text to 38.
  if (definition_.DataType == FieldType::ftGuid) definition_.Size = 38;
}

bool TField::IsBlob() const {
  return IsBlobType(definition_.DataType);
}

void TField::RaiseTypeCast(std::string_view type_name) const {
  throw EDatabaseError(
      FormatMessage("Cannot access field '%s' as type %s", {DisplayName(), type_name}));
}

bool TField::GetData(void* destination) const {
  return dataset_.GetFieldData(*this, destination);
}

void TField::SetData(const void* source) {
  dataset_.SetFieldData(const_cast<TField&>(*this), source);
}

bool TField::IsNull() const {
  // A read with no destination only reports whether the value is present; false means null.
  return !dataset_.GetFieldData(*this, nullptr);
}

void TField::Clear() {
  if (IsBlob()) {
    // The returned write stream is discarded at once, and releasing it with nothing written stores
    // empty content.
    dataset_.CreateBlobStream(*this, TBlobStreamMode::bmWrite);
    return;
  }
  SetData(nullptr);
}

int64_t TField::AsLargeInt() const {
  NativeBuffer buffer(data_size_);
  switch (DataType()) {
    case FieldType::ftSmallint:
      return GetData(buffer.data()) ? ReadValue<int16_t>(buffer.data()) : 0;
    case FieldType::ftWord:
      return GetData(buffer.data()) ? ReadValue<uint16_t>(buffer.data()) : 0;
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
      return GetData(buffer.data()) ? ReadValue<int32_t>(buffer.data()) : 0;
    case FieldType::ftLargeint:
      return GetData(buffer.data()) ? ReadValue<int64_t>(buffer.data()) : 0;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
      // Floats round to the nearest integer, halves away from zero: 2.5 gives 3.
      return GetData(buffer.data()) ? std::llround(ReadValue<double>(buffer.data())) : 0;
    case FieldType::ftString:
    case FieldType::ftFixedChar: {
      const std::string text = AsString();
      int64_t value = 0;
      // An empty text reads as 0; any other text must be a whole decimal number, so "2.5" raises
      // the conversion error.
      if (!text.empty() && !ParseInteger(text, value)) {
        RaiseConvertError("'%s' is not a valid integer value", text);
      }
      return value;
    }
    default:
      RaiseTypeCast("Integer");
  }
}

int32_t TField::AsInteger() const {
  // The narrowing cast cannot report a value outside the 32-bit range; it comes back as a
  // different number.
  return static_cast<int32_t>(AsLargeInt());
}

double TField::AsFloat() const {
  NativeBuffer buffer(data_size_);
  switch (DataType()) {
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
      return GetData(buffer.data()) ? ReadValue<double>(buffer.data()) : 0.0;
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
      return AsDateTime();
    default:
      // Other types read as integers, so a string field holding "2.5" raises here too.
      return static_cast<double>(AsLargeInt());
  }
}

TDateTime TField::AsDateTime() const {
  NativeBuffer buffer(data_size_);
  if (!GetData(buffer.data())) {
    // A null date-type field reads as 0.0, that is 30 December 1899 at midnight; a non-date type
    // raises whether null or not.
    if (IsDateTimeType(DataType())) return 0.0;
    RaiseTypeCast("DateTime");
  }
  switch (DataType()) {
    case FieldType::ftDate:
      return TimeStampToDateTime({ReadValue<int32_t>(buffer.data()), 0});
    case FieldType::ftTime:
      // A time slot holds only milliseconds of the day, so it is placed on day zero: 43,200,000
      // gives 0.5.
      return TimeStampToDateTime({kDateDelta, ReadValue<int32_t>(buffer.data())});
    case FieldType::ftDateTime:
      return NativeToDateTime(ReadValue<double>(buffer.data()));
    case FieldType::ftTimeStamp: {
      const uint8_t* at = buffer.data();
      // The timestamp slot holds year, month, day, hour, minute and second as six 16-bit values,
      // then the milliseconds as 32 bits at offset 12, the layout SetAsDateTime writes.
      return EncodeDateTime({ReadValue<uint16_t>(at), ReadValue<uint16_t>(at + 2),
                             ReadValue<uint16_t>(at + 4), ReadValue<uint16_t>(at + 6),
                             ReadValue<uint16_t>(at + 8), ReadValue<uint16_t>(at + 10),
                             static_cast<int>(ReadValue<uint32_t>(at + 12))});
    }
    default:
      RaiseTypeCast("DateTime");
  }
}

bool TField::AsBoolean() const {
  if (DataType() != FieldType::ftBoolean) RaiseTypeCast("Boolean");
  NativeBuffer buffer(data_size_);
  return GetData(buffer.data()) && ReadValue<uint16_t>(buffer.data()) != 0;
}

std::string TField::AsString() const {
  if (IsBlob()) {
    auto stream = dataset_.CreateBlobStream(const_cast<TField&>(*this), TBlobStreamMode::bmRead);
    return std::string(stream->Bytes());
  }
  NativeBuffer buffer(data_size_);
  switch (DataType()) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftGuid: {
      if (!GetData(buffer.data())) return {};
      const auto* text = reinterpret_cast<const char*>(buffer.data());
      // strnlen stops at the slot's end, so a slot filled with no terminator is still read within
      // bounds.
      return std::string(text, strnlen(text, data_size_));
    }
    case FieldType::ftBytes:
      return GetData(buffer.data())
                 ? std::string(reinterpret_cast<const char*>(buffer.data()), data_size_)
                 : std::string();
    case FieldType::ftVarBytes: {
      if (!GetData(buffer.data())) return {};
      // The 16-bit length prefix is capped at the slot's capacity before the bytes after it are
      // copied.
      const size_t length = std::min<size_t>(ReadValue<uint16_t>(buffer.data()), data_size_ - 2);
      return std::string(reinterpret_cast<const char*>(buffer.data()) + 2, length);
    }
    case FieldType::ftBoolean:
      return IsNull() ? std::string() : (AsBoolean() ? "True" : "False");
    case FieldType::ftFloat:
    case FieldType::ftCurrency: {
      if (IsNull()) return {};
      char text[32];
      // Fifteen significant digits print 0.1 as "0.1" rather than its binary expansion.
      std::snprintf(text, sizeof text, "%.15g", AsFloat());
      return text;
    }
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp: {
      if (IsNull()) return {};
      const std::optional<CivilDateTime> parts = DecodeDateTime(AsDateTime());
      // A value outside years 1 to 9999 reads as an empty string rather than raising.
      if (!parts) return {};
      char text[40];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts->year,
                    parts->month, parts->day, parts->hour, parts->minute, parts->second,
                    parts->millisecond);
      return text;
    }
    default:
      // Integer types print in decimal; any other type that is not null goes through AsLargeInt,
      // which raises a type-cast error for it.
      return IsNull() ? std::string() : std::to_string(AsLargeInt());
  }
}

void TField::SetAsLargeInt(int64_t value) {
  NativeBuffer buffer(data_size_);
  switch (DataType()) {
    case FieldType::ftSmallint:
      // Narrowing casts wrap without checking: 70,000 stored in a smallint does not read back as
      // 70,000.
      WriteValue(buffer.data(), static_cast<int16_t>(value));
      break;
    case FieldType::ftWord:
      WriteValue(buffer.data(), static_cast<uint16_t>(value));
      break;
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
      WriteValue(buffer.data(), static_cast<int32_t>(value));
      break;
    case FieldType::ftLargeint:
      WriteValue(buffer.data(), value);
      break;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
      WriteValue(buffer.data(), static_cast<double>(value));
      break;
    case FieldType::ftString:
    case FieldType::ftFixedChar:
      // String fields store the decimal text through SetAsString, which already wrote the data, so
      // this returns instead of writing the empty buffer.
      SetAsString(std::to_string(value));
      return;
    default:
      RaiseTypeCast("Integer");
  }
  SetData(buffer.data());
}

void TField::SetAsInteger(int32_t value) {
  SetAsLargeInt(value);
}

void TField::SetAsFloat(double value) {
  switch (DataType()) {
    case FieldType::ftFloat:
    case FieldType::ftCurrency: {
      NativeBuffer buffer(data_size_);
      WriteValue(buffer.data(), value);
      SetData(buffer.data());
      return;
    }
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
      SetAsDateTime(value);
      return;
    default:
      // Non-float, non-date types get the value rounded to the nearest integer, halves away from
      // zero.
      SetAsLargeInt(std::llround(value));
  }
}

void TField::SetAsDateTime(TDateTime value) {
  NativeBuffer buffer(data_size_);
  const TimeStamp stamp = DateTimeToTimeStamp(value);
  switch (DataType()) {
    case FieldType::ftDate:
      // A date slot keeps only the rounded day number; a time of day in the value is dropped.
      WriteValue(buffer.data(), stamp.Date);
      break;
    case FieldType::ftTime:
      // A time slot keeps only the milliseconds of the day: 1.75 stores 64,800,000 and -1.25
      // stores 21,600,000.
      WriteValue(buffer.data(), stamp.Time);
      break;
    case FieldType::ftDateTime:
      WriteValue(buffer.data(), DateTimeToNative(value));
      break;
    case FieldType::ftTimeStamp: {
      // A value outside years 1 to 9999 is stored as the default calendar fields, 30 December 1899
      // at midnight.
      const CivilDateTime parts = DecodeDateTime(value).value_or(CivilDateTime{});
      const uint16_t civil[6] = {
          static_cast<uint16_t>(parts.year),   static_cast<uint16_t>(parts.month),
          static_cast<uint16_t>(parts.day),    static_cast<uint16_t>(parts.hour),
          static_cast<uint16_t>(parts.minute), static_cast<uint16_t>(parts.second)};
      std::memcpy(buffer.data(), civil, sizeof civil);
      WriteValue(buffer.data() + 12, static_cast<uint32_t>(parts.millisecond));
      break;
    }
    default:
      RaiseTypeCast("DateTime");
  }
  SetData(buffer.data());
}

void TField::SetAsBoolean(bool value) {
  if (DataType() != FieldType::ftBoolean) RaiseTypeCast("Boolean");
  NativeBuffer buffer(data_size_);
  WriteValue(buffer.data(), static_cast<uint16_t>(value ? 1 : 0));
  SetData(buffer.data());
}

void TField::SetAsString(std::string_view value) {
  if (IsBlob()) {
    dataset_.SetBlobData(*this, value);
    return;
  }
  NativeBuffer buffer(data_size_);
  switch (DataType()) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftGuid: {
      const size_t zero = value.find('\0');
      // Text after an embedded zero byte is dropped, since reading stops at the first zero anyway.
      if (zero != std::string_view::npos) value = value.substr(0, zero);
      const auto size = static_cast<size_t>(Size());
      value =
          DataType() == FieldType::ftGuid ? value.substr(0, size) : FirstCharacters(value, size);
      std::memcpy(buffer.data(), value.data(), value.size());
      break;
    }
    case FieldType::ftBytes:
      // Shorter input leaves the rest of the fixed slot zero; longer input is cut to the slot.
      std::memcpy(buffer.data(), value.data(), std::min(value.size(), data_size_));
      break;
    case FieldType::ftVarBytes: {
      // The stored length is capped so that the prefix and the bytes fit the slot together.
      const size_t length = std::min(value.size(), data_size_ - 2);
      WriteValue(buffer.data(), static_cast<uint16_t>(length));
      std::memcpy(buffer.data() + 2, value.data(), length);
      break;
    }
    case FieldType::ftSmallint:
    case FieldType::ftWord:
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint: {
      // An empty text stores null for integer types instead of raising a conversion error.
      if (value.empty()) {
        SetData(nullptr);
        return;
      }
      int64_t number = 0;
      if (!ParseInteger(value, number))
        RaiseConvertError("'%s' is not a valid integer value", value);
      // Parsed numbers go through SetAsLargeInt, so they wrap to the field's width the same way.
      SetAsLargeInt(number);
      return;
    }
    default:
      // Float, date, time and boolean fields do not parse text here: "1.5" on a float field raises
      // a type-cast error.
      RaiseTypeCast("String");
  }
  SetData(buffer.data());
}

}  // namespace notavo
