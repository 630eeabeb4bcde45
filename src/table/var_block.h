#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace notavo {

class BlockArena;

// A variable-length value: a 32-bit little-endian length n followed by n bytes.
// A slot owns the block it references. Four bytes before the length say where
// the block came from: the heap, where ReleaseBlock frees it, or an arena
// (block_arena.h), where it stays until the arena goes.
using VarBlock = uint8_t*;

VarBlock MakeBlock(size_t length);  // zero-filled, on the heap
VarBlock MakeBlockCopy(const void* bytes, size_t length);
// From the arena, or from the heap when the value is too large for it.
VarBlock MakeBlockCopy(const void* bytes, size_t length, BlockArena& arena);
VarBlock CopyBlock(const uint8_t* block);  // always on the heap
void ReleaseBlock(VarBlock block);         // nothing when block is null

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
