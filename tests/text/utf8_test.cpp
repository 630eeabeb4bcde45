#include "text/utf8.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>

#include "test_support.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

using testing::Hex;

// ICU's conversion with U+FFFD as substitute follows the same practice of
// maximal ill-formed parts, so it is an independent statement of the rules.
std::string IcuRepaired(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()),
                       0xFFFD, nullptr, &status);
  std::u16string utf16(static_cast<size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), length, &length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
  std::string utf8(static_cast<size_t>(length) * 3, '\0');
  int32_t utf8_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &utf8_length, utf16.data(), length,
              &status);
  utf8.resize(static_cast<size_t>(utf8_length));
  return utf8;
}

// Random bytes drawn mostly from the lead and continuation ranges, so that
// nearly every sequence, well formed or not, comes up.
std::string RandomBytes(std::mt19937& random) {
  static constexpr unsigned char kPicks[] = {'a',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                             0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4,
                                             0xF5, 0xFF, 0x00, 0xBE, 0xA9, 0x98, 0x9F};
  std::string bytes;
  for (int n = random() % 9; n > 0; --n) bytes += static_cast<char>(kPicks[random() % 23]);
  return bytes;
}

TEST(Utf8Test, RepairAndValidityAgreeWithIcu) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 200000; ++round) {
    const std::string bytes = RandomBytes(random);
    const std::string expected = IcuRepaired(bytes);
    ASSERT_EQ(ValidUtf8(bytes), expected) << testing::ToHex(bytes);
    ASSERT_EQ(IsValidUtf8(bytes), expected == bytes) << testing::ToHex(bytes);
    // Each ill-formed part is one character, whether counted or stepped over.
    ASSERT_EQ(CountCharacters(bytes), CountCharacters(expected)) << testing::ToHex(bytes);
  }
}

TEST(Utf8Test, IllFormedPartsEachBecomeOneReplacement) {
  const std::string fffd = Hex("EF BF BD");
  struct Case {
    std::string bytes;
    std::string repaired;
  };
  const Case cases[] = {
      {Hex("80"), fffd},                                // stray continuation byte
      {"a" + Hex("C3"), "a" + fffd},                    // cut at the end
      {Hex("E2 82") + "A", fffd + "A"},                 // a cut three-byte form counts once
      {Hex("C0 AF"), fffd + fffd},                      // overlong form
      {Hex("ED A0 80"), fffd + fffd + fffd},            // encoded surrogate
      {Hex("F4 90 80 80"), fffd + fffd + fffd + fffd},  // above U+10FFFF
      {Hex("F0 9F 98 80"), Hex("F0 9F 98 80")},         // well formed: kept
      {Hex("C3 A9 FF C3 A9"), Hex("C3 A9") + fffd + Hex("C3 A9")},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.repaired) << testing::ToHex(c.bytes);
}

TEST(Utf8Test, CountingAndCuttingGoByCharacters) {
  const std::string text = "aé€😀z";  // one, two, three, four and one byte
  EXPECT_EQ(CountCharacters(text), 5u);
  const size_t offsets[] = {0, 1, 3, 6, 10, 11, 11};
  for (size_t index = 0; index < std::size(offsets); ++index) {
    EXPECT_EQ(OffsetOfCharacter(text, index), offsets[index]) << index;
    EXPECT_EQ(FirstCharacters(text, index), text.substr(0, offsets[index])) << index;
  }
  size_t position = 6;
  EXPECT_EQ(NextCharacter(text, position), U'😀');
  EXPECT_EQ(position, 10u);
}

TEST(Utf8Test, Utf16PairsSurrogatesAndOddBytes) {
  const std::string fffd = Hex("EF BF BD");
  EXPECT_EQ(ValidUtf8(""), "");
  std::string out;
  AppendUtf16LeAsUtf8(Hex("41 00 E9 00 AC 20"), out);
  EXPECT_EQ(out, "Aé€");
  out.clear();
  AppendUtf16LeAsUtf8(Hex("3D D8 00 DE 41 00"), out);  // a pair is one character
  EXPECT_EQ(out, "😀A");
  out.clear();
  AppendUtf16LeAsUtf8(Hex("00 D8 41 00 00 DC 42"), out);  // lone high, lone low, odd byte
  EXPECT_EQ(out, fffd + "A" + fffd + fffd);
}

TEST(Utf8Test, Utf16UnitsGoBothWaysAndACutNeverHalvesAPair) {
  const std::string fffd = Hex("EF BF BD");
  EXPECT_EQ(Utf8ToUtf16("Aé€😀"), u"Aé€😀");
  EXPECT_EQ(Utf16ToUtf8(u"Aé€😀"), "Aé€😀");
  EXPECT_EQ(Utf8ToUtf16("A\xFF" "B"), u"A\uFFFDB");  // an ill-formed part
  const char16_t lone[] = {u'A', 0xD83D, u'B', 0xDE00};
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(lone, 4)), "A" + fffd + "B" + fffd);
  // 😀 takes two units: with room for three, "A😀B" keeps "A😀"; with room
  // for two, only "A", never "A" and half of the pair.
  struct Cut {
    size_t room;
    std::u16string kept;
  };
  for (const Cut& cut : {Cut{4, u"A😀B"}, Cut{3, u"A😀"}, Cut{2, u"A"}, Cut{1, u"A"}, Cut{0, u""}})
    EXPECT_EQ(Utf8ToUtf16("A😀B", cut.room), cut.kept) << cut.room << " units";
}

// Long texts are looked at many bytes at a time: a byte beyond ASCII counts
// in every place of a block, in the blocks after the first and in the tail.
TEST(Utf8Test, IsAsciiLooksAtEveryByte) {
  EXPECT_TRUE(IsAscii(""));
  for (size_t size : {size_t{37}, size_t{64}, size_t{200}}) {
    const std::string text(size, 'a');
    EXPECT_TRUE(IsAscii(text)) << size;
    EXPECT_TRUE(IsValidUtf8(text)) << size;
    for (size_t position = 0; position < size; ++position) {
      std::string marked = text;
      marked[position] = static_cast<char>(0x80);
      ASSERT_FALSE(IsAscii(marked)) << size << " " << position;
      // A lone continuation byte is ill-formed wherever it stands.
      ASSERT_FALSE(IsValidUtf8(marked)) << size << " " << position;
    }
  }
}

TEST(CharacterRulesTest, LocaleCaseFoldsEveryScriptButKeepsWhatHadNoCapital) {
  EXPECT_TRUE(SameTextLocale("Łódź Ωμέγα пример", "łÓDŹ ΩΜΈΓΑ ПРИМЕР"));
  EXPECT_TRUE(SameTextLocale("àéîõüÿšœž", "ÀÉÎÕÜŸŠŒŽ"));
  EXPECT_FALSE(SameTextLocale("µ", "Μ"));  // micro sign and capital mu
  EXPECT_FALSE(SameTextLocale("ß", "SS"));
  EXPECT_FALSE(SameTextLocale("ab", "abc"));
  EXPECT_EQ(UpperAscii('\xC3'), '\xC3');  // UPPER never touches a byte of a longer character
}

}  // namespace
}  // namespace notavo
