#include "table/block_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <new>

namespace notavo {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

BlockArena::~BlockArena() {
  Release();
}

void BlockArena::Release() {
  for (const uintptr_t start : chunk_starts_) munmap(reinterpret_cast<void*>(start), kChunkSize);
  chunk_starts_.clear();
  next_ = nullptr;
  end_ = nullptr;
}

bool BlockArena::Contains(const void* address) const {
  const auto at = reinterpret_cast<uintptr_t>(address);
  auto after = std::upper_bound(chunk_starts_.begin(), chunk_starts_.end(), at);
  return after != chunk_starts_.begin() && at - *(after - 1) < kChunkSize;
}

uint8_t* BlockArena::Allocate(size_t size) {
  assert(size <= kLargestPiece);
  size = (size + kAlignment - 1) & ~(kAlignment - 1);
  if (static_cast<size_t>(end_ - next_) < size) AddChunk();
  uint8_t* piece = next_;
  next_ += size;
  assert(reinterpret_cast<uintptr_t>(piece) % kAlignment == 0);
  assert(next_ <= end_);
  return piece;
}

// Chunks start on a huge page boundary, so that the system can back them
// with huge pages: a loaded table then takes a few hundred page faults
// instead of tens of thousands.
void BlockArena::AddChunk() {
  // Room first: once mapped, the chunk must be recorded without a throw.
  chunk_starts_.reserve(chunk_starts_.size() + 1);
  const size_t mapped = kChunkSize + kHugePage;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<uint8_t*>(memory);
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) &
                                             ~(kHugePage - 1));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  const size_t tail = mapped - static_cast<size_t>(aligned - start) - kChunkSize;
  if (tail > 0) munmap(aligned + kChunkSize, tail);
  madvise(aligned, kChunkSize, MADV_HUGEPAGE);
  const auto chunk_start = reinterpret_cast<uintptr_t>(aligned);
  chunk_starts_.insert(std::upper_bound(chunk_starts_.begin(), chunk_starts_.end(), chunk_start),
                       chunk_start);
  next_ = aligned;
  end_ = aligned + kChunkSize;
}

}  // namespace notavo
