#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

namespace notavo {

// A value for each of the first 64K characters, worked out by a function a
// block of 256 characters at a time, when a character of the block is first
// asked for. Working out all of them through ICU takes tens of milliseconds,
// more than a search of a hundred thousand cards, while the cards' texts
// mostly use a few blocks.
//
// Safe to use from several threads at once. Threads that meet a block not
// yet worked out may each work it out; the function must give every thread
// the same value for a character.
template <typename Value>
class CharactersByBlock {
 public:
  using WorkOut = Value (*)(char32_t);
  static constexpr char32_t kCovered = 0x10000;

  explicit CharactersByBlock(WorkOut work_out)
      : work_out_(work_out), values_(std::make_unique<std::atomic<Value>[]>(kCovered)) {}

  // Precondition: c < kCovered.
  Value Of(char32_t c) const {
    const size_t block = c / kBlockSize;
    if (!worked_out_[block].load(std::memory_order_acquire)) WorkOutBlock(block);
    return values_[c].load(std::memory_order_relaxed);
  }

 private:
  static constexpr size_t kBlockSize = 256;

  void WorkOutBlock(size_t block) const {
    const auto first = static_cast<char32_t>(block * kBlockSize);
    for (char32_t c = first; c < first + kBlockSize; ++c)
      values_[c].store(work_out_(c), std::memory_order_relaxed);
    worked_out_[block].store(true, std::memory_order_release);
  }

  WorkOut work_out_;
  std::unique_ptr<std::atomic<Value>[]> values_;
  mutable std::array<std::atomic<bool>, kCovered / kBlockSize> worked_out_{};
};

}  // namespace notavo
