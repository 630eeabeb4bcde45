#include "table/block_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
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

// Rows come from the arena too, and a row holds pointers: every piece starts
// on 8 bytes, whatever the sizes before it. And no piece reaches past its
// chunk: the arena fills a chunk to its last byte, then starts another.
TEST(BlockArena, PiecesStartOnEightBytesAndLieWhollyInsideTheArena) {
  BlockArena arena;
  std::vector<std::pair<uint8_t*, size_t>> pieces;
  size_t size = 1;
  for (int i = 0; i < 4000; ++i) {
    size = size * 7919 % BlockArena::kLargestPiece + 1;  // sizes of every remainder mod 8
    uint8_t* piece = arena.Allocate(size);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(piece) % 8, 0u) << "size " << size;
    ASSERT_TRUE(arena.Contains(piece));
    ASSERT_TRUE(arena.Contains(piece + size - 1)) << "a piece of " << size << " runs past its chunk";
    std::memset(piece, 0xA5, size);
    pieces.emplace_back(piece, size);
  }
  std::sort(pieces.begin(), pieces.end());
  for (size_t i = 1; i < pieces.size(); ++i) {
    ASSERT_LE(pieces[i - 1].first + pieces[i - 1].second, pieces[i].first) << "pieces overlap";
  }
  // Pieces of the largest size fill a chunk exactly, to its last byte.
  BlockArena exact;
  uint8_t* last = exact.Allocate(BlockArena::kLargestPiece);
  const size_t first_chunk = exact.Reserved();
  size_t in_first_chunk = 1;
  for (;;) {
    uint8_t* piece = exact.Allocate(BlockArena::kLargestPiece);
    if (piece != last + BlockArena::kLargestPiece) break;  // a new chunk began
    last = piece;
    ++in_first_chunk;
  }
  EXPECT_EQ(in_first_chunk * BlockArena::kLargestPiece, first_chunk);
  EXPECT_TRUE(exact.Contains(last + BlockArena::kLargestPiece - 1));

  // Eight bytes left in a chunk: a piece of sixteen goes to the next one.
  BlockArena nearly_full;
  for (size_t i = 1; i < in_first_chunk; ++i) nearly_full.Allocate(BlockArena::kLargestPiece);
  uint8_t* before_end = nearly_full.Allocate(BlockArena::kLargestPiece - 8);
  uint8_t* sixteen = nearly_full.Allocate(16);
  EXPECT_NE(sixteen, before_end + BlockArena::kLargestPiece - 8) << "the piece overran its chunk";
  EXPECT_TRUE(nearly_full.Contains(sixteen + 15));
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

// A heap block may lie right next to a chunk; taken for an arena block, it
// would never be freed. The chunk's first and last bytes are the arena's,
// the bytes on either side are not.
TEST(BlockArena, KnowsTheEdgesOfItsChunk) {
  BlockArena arena;
  const uint8_t* start = arena.Allocate(8);
  const size_t chunk = arena.Reserved();
  ASSERT_GT(chunk, 0u);
  EXPECT_TRUE(arena.Contains(start));
  EXPECT_TRUE(arena.Contains(start + chunk - 1));
  EXPECT_FALSE(arena.Contains(start + chunk));
  EXPECT_FALSE(arena.Contains(start - 1));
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
