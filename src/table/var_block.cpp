#include "table/var_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace notavo {
namespace {

VarBlock AllocateBlock(size_t length) {
  auto* block = static_cast<uint8_t*>(std::malloc(length + 4));
  if (block == nullptr) throw std::bad_alloc();
  for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(length >> (8 * i));
  return block;
}

}  // namespace

VarBlock MakeBlock(size_t length) {
  VarBlock block = AllocateBlock(length);
  std::memset(block + 4, 0, length);
  return block;
}

VarBlock MakeBlockCopy(const void* bytes, size_t length) {
  VarBlock block = AllocateBlock(length);
  if (length > 0) std::memcpy(block + 4, bytes, length);
  return block;
}

VarBlock CopyBlock(const uint8_t* block) {
  return MakeBlockCopy(BlockBytes(block), BlockLength(block));
}

void ReleaseBlock(VarBlock block) {
  std::free(block);
}

}  // namespace notavo
