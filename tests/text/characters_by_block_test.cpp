#include "text/characters_by_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace notavo {
namespace {

// Which characters the work-out function was asked about, across tests.
std::atomic<int> asked[CharactersByBlock<char32_t>::kCovered];

char32_t Doubled(char32_t c) {
  asked[c].fetch_add(1);
  return c * 2 + 1;
}

void ForgetAsked() {
  for (std::atomic<int>& count : asked) count = 0;
}

// The values are the function's, and only the blocks of the characters asked
// for are worked out: the whole table is what costs the time the blocks save.
TEST(CharactersByBlockTest, WorksOutTheBlocksAskedForOnce) {
  ForgetAsked();
  const CharactersByBlock<char32_t> table(Doubled);
  for (const char32_t c : {U'\u00E9', U'\u00E0', U'\u20AC', U'\u00FF', U'\u0100', U'\uFFFF', U'\0'})
    EXPECT_EQ(table.Of(c), c * 2 + 1) << static_cast<uint32_t>(c);
  for (char32_t c = 0; c < CharactersByBlock<char32_t>::kCovered; ++c) {
    const bool in_block_asked = c < 0x200 || (c >= 0x2000 && c < 0x2100) || c >= 0xFF00;
    ASSERT_EQ(asked[c].load(), in_block_asked ? 1 : 0) << std::hex << static_cast<uint32_t>(c);
  }
}

// Threads asking at once all get the function's values.
TEST(CharactersByBlockTest, ThreadsAskingAtOnceGetTheSameValues) {
  const CharactersByBlock<char32_t> table(Doubled);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&table, &wrong, k] {
      for (char32_t c = 0; c < CharactersByBlock<char32_t>::kCovered; ++c) {
        const char32_t each = (c * 7919 + k * 101) % CharactersByBlock<char32_t>::kCovered;
        if (table.Of(each) != each * 2 + 1) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace notavo
