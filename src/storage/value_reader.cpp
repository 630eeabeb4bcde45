/*
 * Reads the tagged values of the binary data file from a byte stream through a private buffer.
 * Take hands out pointers into that buffer; Refill moves the unread bytes to the front before
 * reading more. A text longer than the buffer goes into a separate string read in bounded steps.
 * Single-byte, UTF-8 and UTF-16 texts all come out as UTF-8 views that stay valid only until the
 * next read. Position subtracts the bytes buffered but not yet taken.
 */
#include "storage/value_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "storage/extended_float.h"
#include "storage/little_endian.h"
#include "text/byte_stream.h"
#include "text/stream_errors.h"
#include "text/utf8.h"
#include "text/windows_1252.h"

namespace notavo {

namespace {

// Keeps room for the small fixed-size reads, such as tags, 4-byte lengths and 8-byte integers,
// that Take serves from the buffer.
constexpr size_t kMinimumBufferSize = 16;

// A text longer than the buffer is read straight into a string in steps of
// this size, so that a damaged length cannot make the reader allocate far
// more than the stream holds.
constexpr size_t kLongTextStep = size_t{1} << 20;

[[noreturn]] void InvalidPropertyValue() {
  throw EReadError(kInvalidPropertyValue);
}

}  // namespace

ValueReader::ValueReader(ByteStream& stream, size_t buffer_size)
    : stream_(stream),
      buffer_(std::max(buffer_size, kMinimumBufferSize)),
      stream_position_(stream.Position()) {}

void ValueReader::ReadSignature() {
  if (std::string_view(Take(kFileSignature.size()), kFileSignature.size()) != kFileSignature) {
    throw EReadError(kInvalidStreamFormat);
  }
}

ValueTag ValueReader::PeekTag() {
  // Peeking refills without moving begin_, so the next TakeTag returns the same byte.
  if (begin_ == end_) Refill(1);
  return static_cast<ValueTag>(buffer_[begin_]);
}

void ValueReader::ReadListBegin() {
  if (TakeTag() != ValueTag::kList) InvalidPropertyValue();
}

void ValueReader::ReadListEnd() {
  if (TakeTag() != ValueTag::kEndOfList) InvalidPropertyValue();
}

int32_t ValueReader::ReadInteger() {
  ValueTag tag = TakeTag();
  // A 64-bit value might not fit the 32-bit result, so it is refused; smaller tags are
  // sign-extended. Example: kInt16 followed by FF FF gives -1.
  if (tag == ValueTag::kInt64) InvalidPropertyValue();
  std::optional<int64_t> value = IntegerAfter(tag);
  if (!value) InvalidPropertyValue();
  return static_cast<int32_t>(*value);
}

// Any tag other than kTrue reads as false, and no byte after it is consumed.
bool ValueReader::ReadBoolean() {
  return TakeTag() == ValueTag::kTrue;
}

double ValueReader::ReadNumber() {
  return ExtendedToDouble(ReadExtended());
}

int64_t ValueReader::ReadCurrency() {
  std::optional<int64_t> count = TenThousandthsFromExtended(ReadExtended());
  if (!count) InvalidPropertyValue();
  return *count;
}

std::string_view ValueReader::ReadTextView() {
  // Reset so that only a path which actually learned the characters leaves a known value.
  last_text_characters_ = ValueCharacters::kUnknown;
  switch (TakeTag()) {
    case ValueTag::kString:
      // kString carries a one-byte length (0 to 255); kLongString carries a four-byte
      // little-endian length.
      return Windows1252Text(TakeText(static_cast<unsigned char>(*Take(1))));
    case ValueTag::kLongString:
      return Windows1252Text(TakeText(LoadLittleEndian<uint32_t>(Take(4))));
    case ValueTag::kUtf8String: {
      std::string_view utf8 = TakeText(LoadLittleEndian<uint32_t>(Take(4)));
      // A load reads every text, so the pass that checks it also learns
      // its characters for the searches to come.
      if (const std::optional<ValueCharacters> characters = CharactersOfValidUtf8(utf8)) {
        last_text_characters_ = *characters;
        return utf8;
      }
      // Invalid UTF-8 is rebuilt into converted_text_, and the characters stay unknown.
      converted_text_.clear();
      AppendValidUtf8(utf8, converted_text_);
      return converted_text_;
    }
    case ValueTag::kUtf16String: {
      // The count is of 16-bit units and is widened to 64 bits so doubling it cannot overflow.
      // Example: 3 units take 6 bytes.
      uint64_t units = LoadLittleEndian<uint32_t>(Take(4));
      std::string_view utf16le = TakeText(units * 2);
      converted_text_.clear();
      AppendUtf16LeAsUtf8(utf16le, converted_text_);
      return converted_text_;
    }
    default:
      InvalidPropertyValue();
  }
}

std::string_view ValueReader::Windows1252Text(std::string_view text) {
  // ASCII is already UTF-8, so the view into the buffer is returned without a copy.
  if (IsAscii(text)) {
    last_text_characters_ = ValueCharacters::kAscii;
    return text;
  }
  converted_text_.clear();
  AppendWindows1252AsUtf8(text, converted_text_);
  return converted_text_;
}

int64_t ValueReader::Position() const {
  // Example: with 100 bytes read from the stream and 10 still unread in the buffer, the position
  // is 90.
  return stream_position_ - static_cast<int64_t>(end_ - begin_);
}

ValueTag ValueReader::TakeTag() {
  return static_cast<ValueTag>(*Take(1));
}

const char* ValueReader::Take(size_t size) {
  // A Take larger than the whole buffer cannot be met: Refill then reads into zero free bytes and
  // fails as a read error.
  if (end_ - begin_ < size) Refill(size);
  const char* bytes = buffer_.data() + begin_;
  begin_ += size;
  return bytes;
}

void ValueReader::Refill(size_t size) {
  size_t unread = end_ - begin_;
  // The source and destination can overlap, hence memmove.
  std::memmove(buffer_.data(), buffer_.data() + begin_, unread);
  begin_ = 0;
  end_ = unread;
  while (end_ < size) {
    size_t count = stream_.Read(buffer_.data() + end_, buffer_.size() - end_);
    // A stream that ends before `size` bytes are buffered makes the read fail.
    if (count == 0) throw EReadError(kStreamReadError);
    end_ += count;
    stream_position_ += static_cast<int64_t>(count);
  }
}

std::string_view ValueReader::TakeText(uint64_t size) {
  if (size <= buffer_.size()) return {Take(size), size};
  // Room for the whole text at once, where the stream can hold it: growing
  // step by step would copy a large text and need it nearly twice over.
  const int64_t stream_left = std::max<int64_t>(0, stream_.Size() - stream_.Position());
  long_text_.clear();
  long_text_.reserve(static_cast<size_t>(
      std::min<uint64_t>(size, static_cast<uint64_t>(stream_left) + (end_ - begin_))));
  // The buffered bytes come first and the buffer is left empty, so later reads go straight to the
  // stream.
  long_text_.assign(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  uint64_t missing = size - long_text_.size();
  while (missing > 0) {
    size_t step = static_cast<size_t>(std::min<uint64_t>(missing, kLongTextStep));
    size_t filled = long_text_.size();
    long_text_.resize(filled + step);
    size_t count = stream_.Read(long_text_.data() + filled, step);
    // The string is shrunk to the bytes actually read before the end-of-stream check.
    long_text_.resize(filled + count);
    if (count == 0) throw EReadError(kStreamReadError);
    stream_position_ += static_cast<int64_t>(count);
    missing -= count;
  }
  return long_text_;
}

std::string ValueReader::ReadText() {
  const std::string_view text = ReadTextView();
  // A long text is handed over rather than copied.
  if (text.data() == long_text_.data() && text.size() == long_text_.size()) {
    return std::exchange(long_text_, std::string());
  }
  return std::string(text);
}

ExtendedFloat ValueReader::ReadExtended() {
  ValueTag tag = TakeTag();
  // Integer tags are accepted too and converted, so a number stored as an integer reads as one.
  if (tag == ValueTag::kExtended) return ExtendedFloat::FromBytes(Take(ExtendedFloat::kSize));
  std::optional<int64_t> value = IntegerAfter(tag);
  if (!value) InvalidPropertyValue();
  return ExtendedFromInteger(*value);
}

// The little-endian loads sign-extend into int64_t; any non-integer tag yields nullopt for the
// caller to reject.
std::optional<int64_t> ValueReader::IntegerAfter(ValueTag tag) {
  switch (tag) {
    case ValueTag::kInt8:
      return LoadLittleEndian<int8_t>(Take(1));
    case ValueTag::kInt16:
      return LoadLittleEndian<int16_t>(Take(2));
    case ValueTag::kInt32:
      return LoadLittleEndian<int32_t>(Take(4));
    case ValueTag::kInt64:
      return LoadLittleEndian<int64_t>(Take(8));
    default:
      return std::nullopt;
  }
}

}  // namespace notavo
