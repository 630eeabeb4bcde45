// The a-z folding has one home (character_rules.h) but many users, each in a
// loop of its own: UPPER and LOWER, the LIKE matcher, the ordinal
// comparisons and the search's fast path. Every one must take a-z as A-Z and
// nothing else: '@' and '`', '[' and '{', '^' and '~' differ only in the case
// bit too.
#include <gtest/gtest.h>

#include <string>

#include "query/collation.h"
#include "query/mask_matcher.h"
#include "query/search_pattern.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool SameLetterAnyCase(char a, char b) {
  return a == b || (IsLetter(a) && IsLetter(b) && (a | 0x20) == (b | 0x20));
}

// Wildcards and sets of the matchers are not literals.
bool IsLiteralEverywhere(char c) {
  return c != '*' && c != '?' && c != '[' && c != '\0';
}

TEST(AsciiFold, EveryPlaceTakesLettersAloneAsTheSameInAnyCase) {
  for (int first = 1; first < 128; ++first) {
    const char a = static_cast<char>(first);
    EXPECT_EQ(UpperAscii(a), IsLetter(a) ? static_cast<char>(a & ~0x20) : a) << first;
    EXPECT_EQ(LowerAscii(a), IsLetter(a) ? static_cast<char>(a | 0x20) : a) << first;
    EXPECT_EQ(IsAsciiLetter(a), IsLetter(a)) << first;
    EXPECT_EQ(UpperAsciiCode(char32_t(first)), char32_t(UpperAscii(a))) << first;
    if (!IsLiteralEverywhere(a)) continue;
    const MaskMatcher mask(std::string(1, a));
    // A '?' before a value beyond ASCII takes the matcher's character by character path.
    const MaskMatcher mask_by_character("?" + std::string(1, a));
    const SearchPattern search(std::string(1, a));
    for (int second = 1; second < 128; ++second) {
      const char b = static_cast<char>(second);
      const bool same = SameLetterAnyCase(a, b);
      const std::string one(1, a), other(1, b);
      SCOPED_TRACE(testing::Message() << first << " against " << second);
      EXPECT_EQ(mask.Matches(other), same);
      EXPECT_EQ(mask_by_character.Matches("\u00e9" + other), same);
      EXPECT_EQ(search.FoundIn(other), same);
      EXPECT_EQ(CompareTextOrdinal(one, other, true) == 0, same);
      EXPECT_EQ(CompareWideTextOrdinal(std::u16string(1, a), std::u16string(1, b), true) == 0,
                same);
    }
  }
}

}  // namespace
}  // namespace notavo
