#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace notavo {

// A variable-length value: a 32-bit little-endian length n followed by n bytes,
// allocated as n + 4 bytes. A slot owns the block it references.
using VarBlock = uint8_t*;

VarBlock MakeBlock(size_t length);  // zero-filled
VarBlock MakeBlockCopy(const void* bytes, size_t length);
VarBlock CopyBlock(const uint8_t* block);
void ReleaseBlock(VarBlock block);  // nothing when block is null

inline uint32_t BlockLength(const uint8_t* block) {
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = (length << 8) | block[i];
  return length;
}
inline uint8_t* BlockBytes(uint8_t* block) {
  return block + 4;
}
inline const uint8_t* BlockBytes(const uint8_t* block) {
  return block + 4;
}
inline std::string_view BlockText(const uint8_t* block) {
  return {reinterpret_cast<const char*>(BlockBytes(block)), BlockLength(block)};
}

}  // namespace notavo
