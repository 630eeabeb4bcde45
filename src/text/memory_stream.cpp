/*
 * Keeps the stream's bytes in one std::string, with a position that may lie past the end; writing
 * there grows the string with zero bytes.
 */
#include "text/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace notavo {

size_t MemoryStream::Read(char* data, size_t size) {
  // A position past the end reads nothing instead of underflowing the subtraction below.
  if (position_ >= bytes_.size()) return 0;
  size_t count = std::min(size, bytes_.size() - position_);
  std::memcpy(data, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

size_t MemoryStream::Write(const char* data, size_t size) {
  if (size == 0) return 0;
  // Position 10 in 4 bytes, writing 2: the string grows to 12, with bytes 4 to 9 zero.
  if (bytes_.size() < position_ + size) bytes_.resize(position_ + size);
  std::memcpy(bytes_.data() + position_, data, size);
  position_ += size;
  return size;
}

void MemoryStream::SetPosition(int64_t position) {
  position_ = static_cast<size_t>(std::max<int64_t>(position, 0));
}

void MemoryStream::SetSize(int64_t size) {
  bytes_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  position_ = std::min(position_, bytes_.size());
}

}  // namespace notavo
