#include "table/block_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table/var_block.h"

namespace notavo {
namespace {

TEST(BlockArena, PiecesAreAlignedApartAndKeepTheirBytes) {
  BlockArena arena;
  std::vector<VarBlock> blocks;
  for (size_t length = 0; length < 3000; ++length) {
    const std::string bytes(length % 700, static_cast<char>('a' + length % 26));
    blocks.push_back(MakeBlockCopy(bytes.data(), bytes.size(), arena));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 4, 0u);
  }
  EXPECT_GT(arena.Reserved(), 0u);
  for (size_t length = 0; length < blocks.size(); ++length) {
    ASSERT_EQ(BlockText(blocks[length]),
              std::string(length % 700, static_cast<char>('a' + length % 26)));
    ReleaseBlock(blocks[length]);  // leaves an arena block where it is
  }
  EXPECT_EQ(BlockText(blocks[5]), "fffff");
}

TEST(BlockArena, KnowsItsPiecesUntilReleased) {
  BlockArena arena;
  std::vector<uint8_t*> pieces;
  for (int i = 0; i < 300; ++i) pieces.push_back(arena.Allocate(40000));  // several chunks
  const std::string heap_bytes(10, 'h');
  for (uint8_t* piece : pieces) {
    ASSERT_TRUE(arena.Contains(piece));
    ASSERT_TRUE(arena.Contains(piece + 39999));
  }
  EXPECT_FALSE(arena.Contains(heap_bytes.data()));
  EXPECT_FALSE(arena.Contains(nullptr));
  arena.Release();
  EXPECT_EQ(arena.Reserved(), 0u);
  EXPECT_FALSE(arena.Contains(pieces.front()));
}

TEST(BlockArena, ALargeValueAndEveryCopyGoToTheHeap) {
  BlockArena arena;
  const std::string large(BlockArena::kLargestPiece, 'x');
  VarBlock from_heap = MakeBlockCopy(large.data(), large.size(), arena);
  EXPECT_EQ(arena.Reserved(), 0u);
  VarBlock in_arena = MakeBlockCopy("abc", 3, arena);
  VarBlock copy = CopyBlock(in_arena);
  EXPECT_EQ(BlockText(copy), "abc");
  // Under the sanitizers a heap block the arena kept, or an arena block
  // handed to free, shows at once.
  ReleaseBlock(from_heap);
  ReleaseBlock(copy);
  ReleaseBlock(in_arena);
}

}  // namespace
}  // namespace notavo
