/*
 * Makes the implementations' partial Read and Write all-or-nothing, raising when they fall short,
 * and copies between streams in fixed chunks.
 */
#include "text/byte_stream.h"

#include <algorithm>
#include <vector>

#include "text/stream_errors.h"

namespace notavo {

void ByteStream::ReadBuffer(char* data, size_t size) {
  while (size > 0) {
    size_t count = Read(data, size);
    // A read that returns nothing means the end or a failure; looping on it would never finish,
    // while a short nonzero read just continues.
    if (count == 0) throw EReadError(kStreamReadError);
    data += count;
    size -= count;
  }
}

void ByteStream::WriteBuffer(const char* data, size_t size) {
  if (Write(data, size) != size) throw EWriteError(kStreamWriteError);
}

void ByteStream::CopyFrom(ByteStream& source, int64_t count) {
  constexpr int64_t kChunkSize = 61440;
  // The buffer fits the copy: a 100-byte copy allocates 100 bytes, and a count of zero or less
  // allocates none and skips the loop.
  std::vector<char> chunk(static_cast<size_t>(std::clamp<int64_t>(count, 0, kChunkSize)));
  while (count > 0) {
    auto size = static_cast<size_t>(std::min(count, kChunkSize));
    source.ReadBuffer(chunk.data(), size);
    WriteBuffer(chunk.data(), size);
    count -= static_cast<int64_t>(size);
  }
}

}  // namespace notavo
