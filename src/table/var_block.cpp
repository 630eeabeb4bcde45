/*
 * Builds blocks laid out as an origin tag, a four-byte little-endian length and then the bytes.
 * The VarBlock handed out points at the length, past the tag. Heap blocks come from malloc, and
 * ReleaseBlock frees them from the tag's address. Arena blocks are only tagged, and ReleaseBlock
 * leaves them to the arena. A heap block of length 5 takes 4 + 4 + 5 = 13 bytes.
 */
#include "table/var_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "table/block_arena.h"

namespace notavo {
namespace {

enum class BlockOrigin : uint32_t { kHeap = 0x48454150, kArena = 0x4152454E };

constexpr size_t kOriginSize = sizeof(BlockOrigin);
constexpr size_t kLengthSize = 4;

VarBlock PlaceBlock(uint8_t* memory, BlockOrigin origin, size_t length) {
  std::memcpy(memory, &origin, kOriginSize);
  VarBlock block = memory + kOriginSize;
  // Low byte first: length 0x0102 is written as 02 01 00 00, which BlockLength reads back.
  for (size_t i = 0; i < kLengthSize; ++i) block[i] = static_cast<uint8_t>(length >> (8 * i));
  return block;
}

VarBlock AllocateBlock(size_t length) {
  auto* memory = static_cast<uint8_t*>(std::malloc(kOriginSize + kLengthSize + length));
  if (memory == nullptr) throw std::bad_alloc();
  return PlaceBlock(memory, BlockOrigin::kHeap, length);
}

BlockOrigin OriginOf(const uint8_t* block) {
  BlockOrigin origin;
  std::memcpy(&origin, block - kOriginSize, kOriginSize);
  return origin;
}

}  // namespace

VarBlock MakeBlock(size_t length) {
  VarBlock block = AllocateBlock(length);
  std::memset(BlockBytes(block), 0, length);
  return block;
}

VarBlock MakeBlockCopy(const void* bytes, size_t length) {
  VarBlock block = AllocateBlock(length);
  if (length > 0) std::memcpy(BlockBytes(block), bytes, length);
  return block;
}

VarBlock MakeBlockCopy(const void* bytes, size_t length, BlockArena& arena) {
  const size_t size = kOriginSize + kLengthSize + length;
  // Sizes above the arena's largest piece go to the heap instead, tagged as such, so ReleaseBlock
  // frees them.
  if (size > BlockArena::kLargestPiece) return MakeBlockCopy(bytes, length);
  VarBlock block = PlaceBlock(arena.Allocate(size), BlockOrigin::kArena, length);
  if (length > 0) std::memcpy(BlockBytes(block), bytes, length);
  return block;
}

VarBlock CopyBlock(const uint8_t* block) {
  return MakeBlockCopy(BlockBytes(block), BlockLength(block));
}

void ReleaseBlock(VarBlock block) {
  // The tag is read from the four bytes before the block, so only blocks made here may be passed.
  if (block == nullptr || OriginOf(block) == BlockOrigin::kArena) return;
  std::free(block - kOriginSize);
}

}  // namespace notavo
