#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/value_tag.h"

namespace notavo {

class ByteStream;
struct ExtendedFloat;

// Writes the tagged values of the data file. Every value is a one-byte tag
// (value_tag.h) and what the tag says follows; multi-byte numbers are
// little-endian:
//
//   00            end of list        01 ... 00     list of values
//   02 b          integer -128..127  03 b b        integer -32768..32767
//   04 b b b b    any other integer
//   05 x*10       number: 80-bit extended (extended_float.h); zero is ten 00,
//                 1.0 is 00 00 00 00 00 00 00 80 FF 3F
//   06 n t*n      text of at most 255 bytes, all below 0x80
//   0C n*4 t*n    longer text, all below 0x80
//   14 n*4 u*n    text holding a byte of 0x80 or above, as n bytes of UTF-8
//   08 / 09       false / true
//
// Texts are UTF-8 (valid UTF-8 is expected; the bytes are written as they
// are). The reader also accepts 12 (UTF-16LE, count of
// units) and 13 (64-bit integer), which are never written. A file starts with
// the bare bytes "TPF0".
//
// Values collect in a buffer that goes to the stream whenever it is full and
// on Flush. The writer never flushes by itself when destroyed: call Flush to
// hand over the rest and to learn whether the stream took it.
class ValueWriter {
 public:
  static constexpr size_t BufferSize = 16384;

  explicit ValueWriter(ByteStream& stream, size_t buffer_size = BufferSize);
  ValueWriter(const ValueWriter&) = delete;
  ValueWriter& operator=(const ValueWriter&) = delete;

  void WriteSignature();
  void WriteListBegin();
  void WriteListEnd();
  void WriteInteger(int32_t value);
  void WriteBoolean(bool value);
  void WriteNumber(double value);
  void WriteCurrency(int64_t ten_thousandths);

  // A text longer than 4 GiB - 1 bytes has no encoding and raises EWriteError.
  void WriteText(std::string_view utf8);

  // Hands the buffered bytes to the stream; EWriteError "Stream write error"
  // when it refuses some. The buffer is empty afterwards either way.
  void Flush();

 private:
  void WriteTag(ValueTag tag);
  void WriteLength(size_t length);
  void WriteExtended(ExtendedFloat value);
  void Put(const char* data, size_t size);

  ByteStream& stream_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace notavo
