#pragma once

#include <cstddef>
#include <cstdint>

namespace notavo {

// A sequence of bytes with a current position, read and written in blocks.
// The value reader and writer keep their own buffers, so implementations see
// few, large calls and need no buffering of their own.
class ByteStream {
 public:
  ByteStream() = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  virtual ~ByteStream() = default;

  // Copies up to `size` bytes from the position and moves past them. Fewer
  // bytes, down to none, mean the end of the stream or a failure of the medium.
  virtual size_t Read(char* data, size_t size) = 0;

  // Stores bytes at the position and moves past them, extending the stream as
  // needed. Returns how many were taken: fewer than `size` when the medium refuses.
  virtual size_t Write(const char* data, size_t size) = 0;

  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t Size() const = 0;

  // Cuts the stream, or extends it with zero bytes, to `size`. The position
  // stays unless it lies past the new end, where it moves to the end.
  virtual void SetSize(int64_t size) = 0;

  // Reads exactly `size` bytes or raises EReadError "Stream read error".
  void ReadBuffer(char* data, size_t size);

  // Writes all bytes or raises EWriteError "Stream write error".
  void WriteBuffer(const char* data, size_t size);

  // Copies `count` bytes from the source's position to this stream's position,
  // in chunks of at most 61440 bytes; a short read or write raises as above.
  void CopyFrom(ByteStream& source, int64_t count);
};

}  // namespace notavo
