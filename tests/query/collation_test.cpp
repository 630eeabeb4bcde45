/*
 * Checks the locale and ordinal text comparisons. CompareTextLocale with kUserDefault follows
 * ICU's current default locale and can fold case. CompareTextOrdinal orders by character codes and
 * folds only ASCII letters. DefaultLocale swaps ICU's default locale for the length of one test,
 * and a locale identifier that names no locale throws EMemTableInvalidLocale.
 */
#include "query/collation.h"

#include <unicode/uloc.h>

#include <string>

#include <gtest/gtest.h>

#include "table/errors.h"

namespace notavo::testing {
namespace {

// The identifier that makes a comparison follow ICU's default locale, as the sv_SE test shows.
constexpr int kUserDefault = 1024;

int Locale(std::string_view a, std::string_view b, bool case_insensitive = false) {
  return CompareTextLocale(a, b, kUserDefault, case_insensitive);
}

// Sets ICU's default locale for one test.
class DefaultLocale {
 public:
  // The current default is copied into saved_ before Set, so the destructor can put it back.
  explicit DefaultLocale(const char* name) : saved_(uloc_getDefault()) { Set(name); }
  ~DefaultLocale() { Set(saved_.c_str()); }

 private:
  static void Set(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(name, &status);
  }
  std::string saved_;
};

TEST(CollationTest, CaseSensitiveEqualityMeansTheSameCharactersInTheSameCase) {
  EXPECT_EQ(Locale("Bob", "Bob"), 0);
  EXPECT_NE(Locale("Bob", "bob"), 0);
  EXPECT_NE(Locale("Bob", "BOB"), 0);
  // The collation ignores control characters; the key comparison must not.
  EXPECT_NE(Locale("Bob", std::string("B\x01ob")), 0);
  // The order must be antisymmetric even for texts that differ only by a control character.
  EXPECT_EQ(Locale("Bob", std::string("B\x01ob")), -Locale(std::string("B\x01ob"), "Bob"));
  EXPECT_NE(Locale("Jose", "José"), 0);
}

TEST(CollationTest, CaseInsensitiveIgnoresCaseButNotAccents) {
  EXPECT_EQ(Locale("Bob", "BOB", true), 0);
  EXPECT_EQ(Locale("Ärger", "äRGER", true), 0);  // Ärger, äRGER
  EXPECT_NE(Locale("Jose", "JOSÉ", true), 0);
}

TEST(CollationTest, TheLocaleOrdersLettersAlphabeticallyAndCodesDoNot) {
  EXPECT_LT(Locale("apple", "Banana"), 0);
  EXPECT_LT(Locale("été", "ferme"), 0) << "été sorts with e, before f";
  // Ordinal order goes by codes, and 'a' is above 'B', so "apple" sorts after "Banana".
  EXPECT_GT(CompareTextOrdinal("apple", "Banana", false), 0);
  EXPECT_GT(CompareTextOrdinal("été", "ferme", false), 0) << "é is above every ASCII code";
}

TEST(CollationTest, OrdinalCaseInsensitiveFoldsOnlyAsciiLetters) {
  EXPECT_EQ(CompareTextOrdinal("bob", "BOB", true), 0);
  EXPECT_NE(CompareTextOrdinal("ä", "Ä", true), 0);  // ä, Ä
  EXPECT_LT(CompareTextOrdinal("Bo", "Bob", true), 0);
  EXPECT_LT(CompareTextOrdinal("", "a", false), 0);
}

TEST(CollationTest, WideTextsCompareTheSameWay) {
  EXPECT_EQ(CompareWideTextLocale(u"Bob", u"BOB", kUserDefault, true), 0);
  EXPECT_NE(CompareWideTextLocale(u"Bob", u"BOB", kUserDefault, false), 0);
  EXPECT_LT(CompareWideTextLocale(u"apple", u"Banana", kUserDefault, false), 0);
  EXPECT_GT(CompareWideTextOrdinal(u"apple", u"Banana", false), 0);
  EXPECT_EQ(CompareWideTextOrdinal(u"apple", u"APPLE", true), 0);
}

TEST(CollationTest, APosixEnvironmentStillComparesWithoutCase) {
  const DefaultLocale posix("en_US_POSIX");
  EXPECT_EQ(Locale("Bob", "BOB", true), 0);
  EXPECT_LT(Locale("apple", "Banana"), 0);
}

TEST(CollationTest, TheDefaultLocaleIsLookedAtOnEachComparison) {
  EXPECT_LT(Locale("ö", "z"), 0) << "ö sorts with o";
  const DefaultLocale swedish("sv_SE");
  // Changing the default between two calls changes the result, so the locale is read anew on each
  // comparison.
  EXPECT_GT(Locale("ö", "z"), 0) << "Swedish ö follows z";
}

TEST(CollationTest, ALocaleIdentifierNamesItsLocale) {
  constexpr int kSwedish = 0x041D;
  EXPECT_GT(CompareTextLocale("ö", "z", kSwedish, false), 0);
  try {
    // An identifier that names no locale must throw instead of falling back to the default.
    CompareTextLocale("a", "b", 0x12345, false);
    FAIL();
  } catch (const EMemTableInvalidLocale& error) {
    EXPECT_STREQ(error.what(), "Invalid locale.");
  }
}

}  // namespace
}  // namespace notavo::testing
