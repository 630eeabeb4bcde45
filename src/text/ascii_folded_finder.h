#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notavo {

// Finds a piece of text in many longer texts, the letters a-z in either case
// and every other byte only as itself: the search the search box makes most
// (a word typed, in values of ASCII). It tests the two bytes of the piece
// that are rarest in ordinary text at many places at once (32 with AVX2,
// where the processor has it, else 16), and compares the whole piece only
// where both stand, so a text is read about as fast as memory gives it.
//
// Safe to use from several threads at once.
class AsciiFoldedFinder {
 public:
  // How many places one step tests: the widest the processor has, or fewer
  // (every width finds the same; the narrower ones are there to be tested).
  enum class Width { kWidest, kSixteen, kOne };

  // The piece: not empty.
  explicit AsciiFoldedFinder(std::string_view piece, Width width = Width::kWidest);

  // The offset of the piece's first place in the text, or npos. A NUL is a
  // byte like any other here.
  size_t FindIn(std::string_view text) const;

  static constexpr size_t npos = std::string_view::npos;

 private:
  // One byte of the piece, as tested: a letter has bit 0x20 set before it is compared.
  struct Anchor {
    size_t offset = 0;
    unsigned char fold = 0;  // 0x20 for a letter, else 0
    unsigned char byte = 0;  // lower case for a letter
  };

  bool StandsAt(const char* place) const;
  size_t FindFrom(std::string_view text, size_t from) const;
  size_t FindWithSse2(std::string_view text, size_t from) const;
  size_t FindWithAvx2(std::string_view text) const;
  static uint32_t Avx2Places(const char* block, const AsciiFoldedFinder& finder);

  std::string lower_;  // the piece, letters in lower case
  std::string folds_;  // for each byte of it, its Anchor::fold
  Anchor first_;
  Anchor second_;
  Width width_;
};

}  // namespace notavo
