#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace notavo {

// Memory for the rows and value blocks a load makes by the hundred thousand,
// handed out in order from large chunks instead of one allocation each: a
// load then costs no allocator call per row or value, touches fresh memory
// in huge pages where the system offers them, keeps what one pass reads
// (rows, names) side by side, and it all goes at once with the arena instead
// of piece by piece.
//
// A piece is never given back alone (var_block.h leaves a released arena
// block where it is, TzebCommon::FreeRow an arena row); all of them stay
// valid until the arena is released or destroyed.
// Not thread-safe: one load at a time, under the storage's lock.
class BlockArena {
 public:
  BlockArena() = default;
  ~BlockArena();
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;

  // The largest piece taken from a chunk; a larger one belongs on the heap.
  static constexpr size_t kLargestPiece = size_t{64} << 10;

  // Every piece starts on this many bytes: rows hold pointers and doubles.
  static constexpr size_t kAlignment = 8;

  // `size` bytes aligned to kAlignment, lying wholly inside one chunk.
  // Precondition: size <= kLargestPiece. Throws std::bad_alloc when the
  // system has no memory left.
  uint8_t* Allocate(size_t size);

  // Gives every chunk back: every piece handed out is gone.
  void Release();

  // Whether the address lies in one of the arena's chunks; answered from
  // the chunks' addresses alone, without reading the memory there.
  bool Contains(const void* address) const;

  // The bytes taken from the system so far.
  size_t Reserved() const { return chunk_starts_.size() * kChunkSize; }

 private:
  static constexpr size_t kChunkSize = size_t{4} << 20;

  void AddChunk();

  std::vector<uintptr_t> chunk_starts_;  // in address order, for Contains
  uint8_t* next_ = nullptr;
  uint8_t* end_ = nullptr;
};

}  // namespace notavo
