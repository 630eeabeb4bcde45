/*
 * Runs filter expressions through ParseFilterText and EvaluateFilterTree against a FakeRecord and
 * checks whether each card is accepted. Three parameterised suites cover comparisons, null
 * handling and functions; each case gives a filter, a card built by Card, the expected outcome and
 * filter options. Separate tests cover a decimal comma in the format settings and text that must
 * survive the next field read. Others check that a bad filter raises the same message on every
 * evaluation, and that a null value settles LIKE before its mask is checked.
 */
#include "query/filter_evaluator.h"

#include <gtest/gtest.h>

#include "fake_card.h"

namespace notavo::testing {
namespace {

// Only name, price and done vary; id stays 1, text stays empty and created stays 45000.5, all from
// FakeCard's defaults.
FakeCard Card(std::optional<std::string> name, std::optional<double> price = std::nullopt,
              std::optional<bool> done = std::nullopt) {
  FakeCard card;
  card.name = std::move(name);
  card.price = price;
  card.done = done;
  return card;
}

// One case of the parameterised suites; options default to none.
struct EvaluationCase {
  std::string filter;
  FakeCard card;
  bool accepted;
  FilterOptions options = {};
  // Lets gtest print a failing case by its filter and card name, or by "(null)" when the name is
  // null.
  friend std::ostream& operator<<(std::ostream& out, const EvaluationCase& c) {
    return out << c.filter << " on " << c.card.name.value_or("(null)");
  }
};

class Evaluations : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(Evaluations, DecideTheRecord) {
  const EvaluationCase& c = GetParam();
  // Each case parses its filter anew and evaluates it on a fresh record.
  EXPECT_EQ(Accepts(c.filter, c.card, c.options), c.accepted);
}

constexpr auto kInsensitive = FilterOption::foCaseInsensitive;
constexpr auto kWhole = FilterOption::foNoPartialCompare;
// An empty optional, for cards whose NAME is null.
const std::optional<std::string> kNullName;

// These cases run against ID 1 and DATE_CREATED 45000.5. ID / 2 = 0.5 shows that division is
// floating point. A constant ending in '*' is a prefix counted in characters, so "Łó*" and "日本*"
// work on UTF-8, and kWhole makes the star literal. kInsensitive folds accented and non-Latin
// letters, while LIKE ignores ASCII case even without it. "3/15/2023" reads as day 45000, so
// DATE_CREATED - 0.5 equals it. "ID IN (NULL, 1)" still matches through its second member.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, Evaluations,
    ::testing::Values(EvaluationCase{"ID > 0", Card("a"), true},
                      EvaluationCase{"5 < ID", Card("a"), false},
                      EvaluationCase{"ID = 1.0E0 * 1", Card("a"), true},
                      EvaluationCase{"PRICE >= 2.5", Card("a", 2.5), true},
                      EvaluationCase{"PRICE + 1 = 3.5", Card("a", 2.5), true},
                      EvaluationCase{"ID / 2 = 0.5", Card("a"), true},
                      EvaluationCase{"NAME + 'x' = 'Smithx'", Card("Smith"), true},
                      // Texts compare by byte codes, case-sensitively.
                      EvaluationCase{"NAME < 'b'", Card("a"), true},
                      EvaluationCase{"NAME < 'B'", Card("a"), false},
                      EvaluationCase{"NAME = 'smith'", Card("Smith"), false},
                      EvaluationCase{"NAME = '12'", Card("12"), true},
                      // Prefix and case-insensitive comparisons with constants.
                      EvaluationCase{"NAME = 'Sm*'", Card("Smith"), true},
                      EvaluationCase{"NAME = 'Sm*'", Card("Smyth"), true},
                      EvaluationCase{"NAME = 'Sm*'", Card("smith"), false},
                      EvaluationCase{"NAME = 'Sm*'", Card("S"), false},
                      EvaluationCase{"NAME <> 'Sm*'", Card("smith"), true},
                      EvaluationCase{"NAME = 'Sm*'", Card("smith"), true, {kInsensitive}},
                      EvaluationCase{"NAME = 'Sm*'", Card("Smith"), false, {kWhole}},
                      EvaluationCase{"NAME = 'Sm*'", Card("Sm*"), true, {kWhole}},
                      EvaluationCase{"NAME = 'smith'", Card("SMITH"), true, {kInsensitive}},
                      EvaluationCase{"NAME = 'smith'", Card("SMITHS"), false, {kInsensitive}},
                      // The locale's upper case folds accented letters and every
                      // script; UPPER and LIKE do not.
                      EvaluationCase{"NAME = 'ä'", Card("Ä"), true, {kInsensitive}},
                      EvaluationCase{"NAME = 'łódź'", Card("ŁÓDŹ"), true, {kInsensitive}},
                      EvaluationCase{"NAME = 'ää'", Card("Äb"), false, {kInsensitive}},
                      EvaluationCase{"UPPER(NAME) = UPPER('ä')", Card("Ä"), false},
                      // A partial key counts characters.
                      EvaluationCase{"NAME = 'Łó*'", Card("Łódź"), true},
                      EvaluationCase{"NAME = 'łÓ*'", Card("Łódź"), true, {kInsensitive}},
                      EvaluationCase{"NAME = '日本*'", Card("日本語"), true},
                      EvaluationCase{"NAME = '日本*'", Card("日"), false},
                      EvaluationCase{"NAME LIKE 'a?b'", Card("a😀b"), true},
                      EvaluationCase{"NAME LIKE '[а-я]*'", Card("пример"), true},
                      EvaluationCase{"NAME LIKE 'sm*'", Card("SMITH"), true},
                      EvaluationCase{"NAME LIKE 'sm*'", Card("SMITH"), true, {kInsensitive}},
                      EvaluationCase{"DATE_CREATED = '3/15/2023 12:00:00 PM'", Card("a"), true},
                      EvaluationCase{"DATE_CREATED > '3/15/2023'", Card("a"), true},
                      EvaluationCase{"DATE_CREATED - 0.5 = '3/15/2023'", Card("a"), true},
                      EvaluationCase{"DATE_CREATED - DATE_CREATED = 0", Card("a"), true},
                      EvaluationCase{"'3/16/2023' - DATE_CREATED = 0.5", Card("a"), true},
                      EvaluationCase{"DONE", Card("a", std::nullopt, true), true},
                      EvaluationCase{"NOT DONE", Card("a", std::nullopt, true), false},
                      EvaluationCase{"DONE = 'False'", Card("a", std::nullopt, false), true},
                      EvaluationCase{"NAME IN ('a', 'b')", Card("b"), true},
                      EvaluationCase{"NAME IN ('a', 'b')", Card("c"), false},
                      EvaluationCase{"ID IN (1)", Card("a"), true},
                      EvaluationCase{"ID IN (3, 2, 1)", Card("a"), true},
                      EvaluationCase{"ID IN (NULL, 1)", Card("a"), true},
                      EvaluationCase{"DATE_CREATED IN ('3/15/2023 12:00 PM')", Card("a"), true}));

// A comparison with a null field is false either way, yet NOT of it is true, and NAME = NULL acts
// as IS NULL. A null operand of AND or OR makes the whole expression false: with PRICE null,
// "PRICE + 1 OR ID = 1" fails, while with PRICE 2.0 the sum 3 counts as true. DONE with no value
// is false, and YEAR of a set date is not null.
INSTANTIATE_TEST_SUITE_P(
    Nulls, Evaluations,
    ::testing::Values(EvaluationCase{"NAME = 'a'", Card(kNullName), false},
                      EvaluationCase{"NAME <> 'a'", Card(kNullName), false},
                      EvaluationCase{"NAME < 'a'", Card(kNullName), false},
                      EvaluationCase{"NOT (NAME = 'a')", Card(kNullName), true},
                      EvaluationCase{"NAME = NULL", Card(kNullName), true},
                      EvaluationCase{"NAME IS NULL", Card(kNullName), true},
                      EvaluationCase{"NAME IS NOT NULL", Card(kNullName), false},
                      EvaluationCase{"NAME <> NULL", Card("a"), true},
                      EvaluationCase{"ID < NULL", Card("a"), false},
                      EvaluationCase{"NAME LIKE '*'", Card(kNullName), false},
                      EvaluationCase{"NAME = 'Sm*'", Card(kNullName), false},
                      EvaluationCase{"NAME IN ('a', 'b')", Card(kNullName), false},
                      EvaluationCase{"NAME IN ('a')", Card(kNullName), false},
                      // A null operand makes AND and OR false, whatever the other one is.
                      EvaluationCase{"PRICE + 1 OR ID = 1", Card("a"), false},
                      EvaluationCase{"PRICE + 1 AND ID = 1", Card("a"), false},
                      EvaluationCase{"PRICE + 1 OR ID = 1", Card("a", 2.0), true},
                      EvaluationCase{"PRICE + 1 IS NULL", Card("a"), true},
                      EvaluationCase{"UPPER(NAME) IS NULL", Card(kNullName), true},
                      EvaluationCase{"YEAR(DATE_CREATED) IS NULL", Card("a"), false},
                      EvaluationCase{"DONE", Card("a"), false},
                      // A memo is never null.
                      EvaluationCase{"TEXT IS NULL", Card("a"), false},
                      EvaluationCase{"TEXT IS NOT NULL", Card("a"), true}));

// TRIM drops spaces and tabs from the sides it names. SUBSTRING counts from 1 and in characters,
// not bytes; a start of 0 with length 2 still gives "Sm", and a start or length past the end gives
// a shorter or empty text. MINUTE(DATE_CREATED + 0.01) adds 14.4 minutes to noon, so minute 14;
// SECOND adds 0.0001 days, 8.64 seconds, so 8. DATE and TIME split 45000.5 into 45000 and 0.5, a
// second argument gives the format to read the text with, and 6:30 PM is about 0.771 of a day.
INSTANTIATE_TEST_SUITE_P(
    Functions, Evaluations,
    ::testing::Values(
        EvaluationCase{"UPPER(NAME) = 'SMITH'", Card("Smith"), true},
        EvaluationCase{"LOWER(NAME) = 'smith'", Card("Smith"), true},
        EvaluationCase{"TRIM(NAME) = 'a b'", Card(" \ta b  "), true},
        EvaluationCase{"TRIMLEFT(NAME) = 'a b  '", Card(" \ta b  "), true},
        EvaluationCase{"TRIMRIGHT(NAME) = ' \ta b'", Card(" \ta b  "), true},
        EvaluationCase{"UPPER(ID) = '1'", Card("a"), true},
        EvaluationCase{"SUBSTRING(NAME, 2) = 'mith'", Card("Smith"), true},
        EvaluationCase{"SUBSTRING(NAME, 2, 3) = 'mit'", Card("Smith"), true},
        EvaluationCase{"SUBSTRING(NAME, 0, 2) = 'Sm'", Card("Smith"), true},
        EvaluationCase{"SUBSTRING(NAME, 4, 9) = 'th'", Card("Smith"), true},
        EvaluationCase{"SUBSTRING(NAME, 9) = ''", Card("Smith"), true},
        EvaluationCase{"SUBSTRING(NAME, 2) IS NULL", Card(kNullName), true},
        EvaluationCase{"SUBSTRING(NAME, 2, 3) = 'üri'", Card("Zürich"), true},
        EvaluationCase{"SUBSTRING(NAME, 2) = '本語'", Card("日本語"), true},
        EvaluationCase{"SUBSTRING(NAME, 2, 1) = '😀'", Card("a😀b"), true},
        EvaluationCase{"SUBSTRING(NAME, 4) = ''", Card("a😀b"), true},
        EvaluationCase{"YEAR(DATE_CREATED) = 2023", Card("a"), true},
        EvaluationCase{"MONTH(DATE_CREATED) = 3", Card("a"), true},
        EvaluationCase{"DAY(DATE_CREATED) = 15", Card("a"), true},
        EvaluationCase{"HOUR(DATE_CREATED) = 12", Card("a"), true},
        EvaluationCase{"MINUTE(DATE_CREATED + 0.01) = 14", Card("a"), true},
        EvaluationCase{"SECOND(DATE_CREATED + 0.0001) = 8", Card("a"), true},
        EvaluationCase{"YEAR('7/4/1990') = 1990", Card("a"), true},
        EvaluationCase{"DATE(DATE_CREATED) = 45000", Card("a"), true},
        EvaluationCase{"TIME(DATE_CREATED) = 0.5", Card("a"), true},
        EvaluationCase{"DATE('15.03.2023', 'dd.mm.yyyy') = 45000", Card("a"), true},
        EvaluationCase{"HOUR(TIME('18.30', 'hh.nn')) = 18 AND MINUTE(TIME('18.30', 'hh.nn')) = 30",
                       Card("a"), true},
        EvaluationCase{"TIME('6:30 PM', 'h:nn AMPM') > 0.77", Card("a"), true},
        EvaluationCase{"GETDATE() > DATE_CREATED", Card("a"), true}));

// With ',' as the decimal separator, "2,3" must still be read as two arguments, not as the number
// 2.3.
TEST(FilterEvaluator, ReadsSubstringLengthAfterADecimalComma) {
  FormatSettings german;
  german.decimal_separator = ',';
  const auto tree = Parse("SUBSTRING(NAME, 2,3) = 'mit'", {}, german);
  FakeRecord record(Card("Smith"));
  EXPECT_TRUE(EvaluateFilterTree(*tree, record));
}

TEST(FilterEvaluator, KeepsAFieldsTextWhileItReadsTheNextField) {
  // The fake record reuses one buffer for every text it hands out.
  FakeCard card = Card("Ab");
  card.text = "AB";
  // Both texts are two characters long, so a NAME view kept past the TEXT read would now show "AB"
  // and the card would be accepted.
  EXPECT_FALSE(Accepts("NAME = UPPER(TEXT)", card));
  card.name = "aBc";
  card.text = "B*";
  // "aBc" does not match "B*"; a stale view would compare the mask with itself and match.
  EXPECT_FALSE(Accepts("NAME LIKE TRIM(TEXT)", card));
  // SUBSTRING(TEXT, 1, 1) and SUBSTRING(NAME, 2, 1) are both "B", so each IN member's text must
  // survive the reads that follow it.
  EXPECT_TRUE(Accepts("SUBSTRING(TEXT, 1, 1) IN (SUBSTRING(NAME, 2, 1), NAME)", card));
}

struct EvaluationErrorCase {
  std::string filter;
  FakeCard card;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const EvaluationErrorCase& c) {
    // Only the filter is printed, which is enough to name the failing case.
    return out << c.filter;
  }
};

class EvaluationErrors : public ::testing::TestWithParam<EvaluationErrorCase> {};

// Every evaluation raises the error again, until the filter changes.
TEST_P(EvaluationErrors, RepeatOnEveryRecord) {
  const EvaluationErrorCase& c = GetParam();
  const auto tree = Parse(c.filter);
  // Each round builds a new record on the same tree, so the error must come again and not only on
  // the first evaluation.
  for (int round = 0; round < 2; ++round) {
    FakeRecord record(c.card);
    EXPECT_EQ(MessageOf<Exception>([&] { EvaluateFilterTree(*tree, record); }), c.message);
  }
}

// An invalid mask fails when evaluated, even one built from the field's value. A wrong argument
// count gives the SUBSTRING parameter error or an array conversion error, and NOT of a null cannot
// become a Boolean. Text in a numeric IN list, a date read from a name or from 1e9 days, a zero
// divisor (ID - 1 is 0), a product beyond the double range and a name that is no boolean each
// raise their own message.
INSTANTIATE_TEST_SUITE_P(
    FilterEvaluator, EvaluationErrors,
    ::testing::Values(
        EvaluationErrorCase{"UPPER( NAME ) LIKE UPPER( '*[*' )", Card("a"),
                            "'*[*' is an invalid mask at (4)"},
        EvaluationErrorCase{"NAME LIKE NAME + '['", Card("a"), "'a[' is an invalid mask at (3)"},
        EvaluationErrorCase{"SUBSTRING(NAME) = 'a'", Card("a"),
                            "Invalid or missing parameter for function SUBSTRING"},
        EvaluationErrorCase{"NOT (PRICE + 1)", Card("a"),
                            "Could not convert variant of type (Null) into type (Boolean)"},
        EvaluationErrorCase{"UPPER(NAME, 1) = 'A'", Card("a"),
                            "Could not convert variant of type (Array Variant) into type (String)"},
        EvaluationErrorCase{"ID IN ('x')", Card("a"), "'x' is not a valid floating point value"},
        EvaluationErrorCase{"YEAR(NAME) = 1", Card("Smith"),
                            "'Smith' is not a valid date and time"},
        EvaluationErrorCase{"YEAR(PRICE) = 1", Card("a", 1e9),
                            "'1000000000' is not a valid date and time"},
        EvaluationErrorCase{"DATE(NAME, 'd/m/y') = 1", Card("x"), "'x' is not a valid date"},
        EvaluationErrorCase{"ID / (ID - 1) = 1", Card("a"), "Floating point division by zero"},
        EvaluationErrorCase{"PRICE * PRICE > 1", Card("a", 1e300), "Floating point overflow"},
        EvaluationErrorCase{"NAME AND ID = 1", Card("maybe"),
                            "'maybe' is not a valid boolean value"}));

TEST(FilterEvaluator, LeavesTheMaskErrorUnraisedForANullValue) {
  // NAME is null, so LIKE is false without its mask being read, and the invalid mask raises
  // nothing.
  EXPECT_FALSE(Accepts("UPPER( NAME ) LIKE UPPER( '*[*' )", Card(kNullName)));
}

}  // namespace
}  // namespace notavo::testing
