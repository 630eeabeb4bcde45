/*
 * Encodes values in the tagged layout of value_writer.h and gathers the bytes in one buffer that
 * Put hands to the stream. Each Write method builds a whole value (tag, then count or payload) and
 * passes it to Put, which copies into the buffer and flushes whenever the buffer fills. A piece at
 * least as large as the buffer, arriving while the buffer is empty, goes to the stream directly
 * without a copy.
 */
#include "storage/value_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "storage/extended_float.h"
#include "storage/little_endian.h"
#include "storage/value_tag.h"
#include "text/byte_stream.h"
#include "text/stream_errors.h"
#include "text/utf8.h"

namespace notavo {

namespace {

// The constructor raises any smaller requested buffer size to this.
constexpr size_t kMinimumBufferSize = 16;
// The most a single count byte after tag 06 can say.
constexpr size_t kLongestShortText = 255;

}  // namespace

ValueWriter::ValueWriter(ByteStream& stream, size_t buffer_size)
    : stream_(stream), buffer_(std::max(buffer_size, kMinimumBufferSize)) {}

void ValueWriter::WriteSignature() {
  Put(kFileSignature.data(), kFileSignature.size());
}

void ValueWriter::WriteListBegin() {
  WriteTag(ValueTag::kList);
}

void ValueWriter::WriteListEnd() {
  WriteTag(ValueTag::kEndOfList);
}

void ValueWriter::WriteInteger(int32_t value) {
  char bytes[5];
  size_t size;
  // Each value takes the smallest tag whose range holds it, e.g. 100 gives 02 64, 1000 gives 03 E8
  // 03, and 70000 gives 04 70 11 01 00.
  if (value >= std::numeric_limits<int8_t>::min() && value <= std::numeric_limits<int8_t>::max()) {
    bytes[0] = static_cast<char>(ValueTag::kInt8);
    StoreLittleEndian(static_cast<int8_t>(value), bytes + 1);
    size = 2;
  } else if (value >= std::numeric_limits<int16_t>::min() &&
             value <= std::numeric_limits<int16_t>::max()) {
    bytes[0] = static_cast<char>(ValueTag::kInt16);
    StoreLittleEndian(static_cast<int16_t>(value), bytes + 1);
    size = 3;
  } else {
    bytes[0] = static_cast<char>(ValueTag::kInt32);
    StoreLittleEndian(value, bytes + 1);
    size = 5;
  }
  Put(bytes, size);
}

void ValueWriter::WriteBoolean(bool value) {
  WriteTag(value ? ValueTag::kTrue : ValueTag::kFalse);
}

void ValueWriter::WriteNumber(double value) {
  WriteExtended(ExtendedFromDouble(value));
}

void ValueWriter::WriteCurrency(int64_t ten_thousandths) {
  WriteExtended(ExtendedFromTenThousandths(ten_thousandths));
}

void ValueWriter::WriteText(std::string_view utf8) {
  // ASCII text of up to 255 bytes becomes 06 with a one-byte count (e.g. "abc" gives 06 03 61 62
  // 63), and longer ASCII becomes 0C with a four-byte count. Text holding any byte of 0x80 or
  // above becomes 14 with a four-byte count, whatever its length.
  if (IsAscii(utf8)) {
    if (utf8.size() <= kLongestShortText) {
      char header[2] = {static_cast<char>(ValueTag::kString), static_cast<char>(utf8.size())};
      Put(header, sizeof header);
    } else {
      WriteTag(ValueTag::kLongString);
      WriteLength(utf8.size());
    }
  } else {
    WriteTag(ValueTag::kUtf8String);
    WriteLength(utf8.size());
  }
  Put(utf8.data(), utf8.size());
}

void ValueWriter::Flush() {
  // used_ is reset before the stream is called, so the buffer counts as empty even when
  // WriteBuffer raises.
  size_t size = used_;
  used_ = 0;
  stream_.WriteBuffer(buffer_.data(), size);
}

void ValueWriter::WriteTag(ValueTag tag) {
  char byte = static_cast<char>(tag);
  Put(&byte, 1);
}

void ValueWriter::WriteLength(size_t length) {
  // Four count bytes cannot hold a larger length.
  if (length > std::numeric_limits<uint32_t>::max()) throw EWriteError(kStreamWriteError);
  char bytes[4];
  StoreLittleEndian(static_cast<uint32_t>(length), bytes);
  Put(bytes, sizeof bytes);
}

void ValueWriter::WriteExtended(ExtendedFloat value) {
  // The first byte is the tag, and the remaining ExtendedFloat::kSize bytes are filled by ToBytes.
  char bytes[1 + ExtendedFloat::kSize] = {static_cast<char>(ValueTag::kExtended)};
  value.ToBytes(bytes + 1);
  Put(bytes, sizeof bytes);
}

void ValueWriter::Put(const char* data, size_t size) {
  while (size > 0) {
    if (used_ == buffer_.size()) Flush();
    // With a buffer of 16 that holds 10 bytes, putting 30 bytes copies 6 and flushes. The
    // remaining 24 are at least the buffer size, so they go straight to the stream.
    if (used_ == 0 && size >= buffer_.size()) {
      stream_.WriteBuffer(data, size);
      return;
    }
    size_t count = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, count);
    used_ += count;
    data += count;
    size -= count;
  }
}

}  // namespace notavo
