#include "text/ascii_folded_finder.h"

#include <gtest/gtest.h>

#include <random>

namespace notavo {
namespace {

using Width = AsciiFoldedFinder::Width;
constexpr size_t npos = AsciiFoldedFinder::npos;

// The rule written plainly: a-z in either case, every other byte as itself.
size_t PlainFind(std::string_view piece, std::string_view text) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t p = 0; p + piece.size() <= text.size(); ++p) {
    size_t k = 0;
    while (k < piece.size() && fold(text[p + k]) == fold(piece[k])) ++k;
    if (k == piece.size()) return p;
  }
  return npos;
}

struct FindCase {
  std::string_view piece;
  std::string_view text;
  size_t found;
};

TEST(AsciiFoldedFinderTest, FindsTheFirstPlaceInAnyLetterCaseOnly) {
  using namespace std::string_view_literals;
  const FindCase cases[] = {
      {"hop", "HOP", 0},
      {"HoP", "a shop and a hop", 3},
      {"hop", "ho p", npos},
      {"x", "", npos},
      {"long piece", "long", npos},
      // Only a-z have a case: '@' is not '`', '[' not '{', 0xC1 not 0xE1.
      {"`", "@", npos},
      {"{", "[", npos},
      {"\xE1", "\xC1", npos},
      {"\xC3\xA9", "caf\xC3\xA9", 3},
      // A NUL is a byte like any other.
      {"b", "a\0b"sv, 2},
      {"\0"sv, "ab\0"sv, 2},
  };
  for (const Width width : {Width::kWidest, Width::kSixteen, Width::kOne}) {
    for (const FindCase& each : cases) {
      EXPECT_EQ(AsciiFoldedFinder(each.piece, width).FindIn(each.text), each.found)
          << each.piece << " in " << each.text;
    }
  }
}

// The wide tests load bytes at two places of the piece for many starts at
// once: every length of text and place of the piece, near the ends of a
// block included, must find what the plain rule finds.
TEST(AsciiFoldedFinderTest, EveryWidthFindsWhatThePlainRuleFinds) {
  std::mt19937 random(7);
  const std::string alphabet = "aAbBhHoOpP @`[{\r\n\x01\xC3\xA9";
  auto random_text = [&](size_t length) {
    std::string text;
    for (size_t k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string piece = random_text(1 + random() % 5);
    const std::string text = random_text(random() % 90);
    const size_t expected = PlainFind(piece, text);
    for (const Width width : {Width::kWidest, Width::kSixteen, Width::kOne}) {
      ASSERT_EQ(AsciiFoldedFinder(piece, width).FindIn(text), expected)
          << static_cast<int>(width) << ": " << piece << " in " << text;
    }
  }
}

// Read through a text that ends at the edge of what is readable, the
// search must not touch a byte past its end.
TEST(AsciiFoldedFinderTest, ReadsNothingPastTheText) {
  for (size_t length = 0; length < 70; ++length) {
    const auto text = std::make_unique<char[]>(length);
    std::fill_n(text.get(), length, 'a');
    if (length > 2) text[length - 1] = 'Z';
    const std::string_view view(text.get(), length);
    for (const Width width : {Width::kWidest, Width::kSixteen}) {
      EXPECT_EQ(AsciiFoldedFinder("az", width).FindIn(view), length > 2 ? length - 2 : npos);
      EXPECT_EQ(AsciiFoldedFinder("q", width).FindIn(view), npos);
    }
  }
}

}  // namespace
}  // namespace notavo
