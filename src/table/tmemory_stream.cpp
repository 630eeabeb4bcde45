/*
 * Write grows the string to cover position plus count, and std::string fills any gap past the old
 * end with zero bytes. Read returns fewer bytes than asked near the end and zero at or past it.
 */
#include "table/tmemory_stream.h"

#include <algorithm>
#include <cstring>

namespace notavo {

size_t TMemoryStream::Write(const void* bytes, size_t count) {
  if (count == 0) return 0;
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  std::memcpy(bytes_.data() + position_, bytes, count);
  position_ += count;
  return count;
}

size_t TMemoryStream::Read(void* bytes, size_t count) {
  if (position_ >= bytes_.size()) return 0;
  count = std::min(count, bytes_.size() - position_);
  std::memcpy(bytes, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

void TMemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

void TMemoryStream::SetSize(size_t size) {
  bytes_.resize(size);
  position_ = std::min(position_, size);
}

}  // namespace notavo
