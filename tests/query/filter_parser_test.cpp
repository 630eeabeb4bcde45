/*
 * Tests the filter parser, which turns filter text into a FilterTree whose nodes carry a kind, an
 * operator, left and right children, field numbers and constant values. Most cases parse against
 * the card catalog; error cases whose text starts with "T:" use a catalog with further field
 * types. The checks cover the tree's shape: the field is moved to the left of comparisons, string
 * matches become nkCompare nodes, NULL comparisons become null tests, lists are chained through
 * right links, and constants are converted to the fields' types. Every failure is an
 * EDatabaseError with an exact message, including a limit on nesting depth.
 */
#include "query/filter_parser.h"

#include <gtest/gtest.h>

#include "fake_card.h"

namespace notavo::testing {
namespace {

using Op = FilterOperator;

// A parsed tree, kept alive while its root is looked at.
class ParsedRoot {
 public:
  // Owning the tree keeps the node returned by operator-> valid for the object's life, whereas a
  // tree returned by Parse and not stored dies at the end of the full expression. Parse gives
  // nullptr for an empty filter, so this wrapper must only be built from non-empty filters.
  explicit ParsedRoot(std::string_view filter, FilterOptions options = {},
                      const FormatSettings& formats = {})
      : tree_(Parse(filter, options, formats)) {}
  const FilterNode* operator->() const { return &tree_->Root(); }

 private:
  std::unique_ptr<FilterTree> tree_;
};

TEST(FilterParser, GivesNoTreeForAnEmptyText) {
  // Blank text and text of only whitespace and control bytes give no tree rather than an error.
  EXPECT_EQ(Parse(""), nullptr);
  EXPECT_EQ(Parse(" \t\r\n\x01 "), nullptr);
}

TEST(FilterParser, BuildsTheSearchBarTree) {
  // Function arguments hang from nkList links, each holding an argument in left and the next link
  // in right, so a one-argument call ends with right == nullptr.
  const ParsedRoot like("UPPER( NAME ) LIKE UPPER( '*smith*' )");
  EXPECT_EQ(like->kind, NodeKind::nkBinary);
  EXPECT_EQ(like->op, Op::opLike);
  const FilterNode& upper = *like->left;
  EXPECT_EQ(upper.kind, NodeKind::nkFunction);
  EXPECT_EQ(upper.function_name, "UPPER");
  ASSERT_EQ(upper.left->kind, NodeKind::nkList);
  EXPECT_EQ(upper.left->right, nullptr);
  EXPECT_EQ(upper.left->left->kind, NodeKind::nkField);
  EXPECT_EQ(upper.left->left->field_number, kName);
  // The pattern sits three levels down on the right side: the UPPER function, then its list link,
  // then the constant.
  EXPECT_EQ(like->right->left->left->value.AsString(), "*smith*");
}

TEST(FilterParser, PutsTheFieldFirstAndReversesTheOperator) {
  // Swapping sides keeps the meaning: 5 < ID becomes ID > 5 and 5 >= ID becomes ID <= 5, while <>
  // stays <>. The constant keeps its integer type.
  const ParsedRoot root("5 < ID");
  EXPECT_EQ(root->op, Op::opGreater);
  EXPECT_EQ(root->left->kind, NodeKind::nkField);
  EXPECT_EQ(root->right->value.kind(), FilterValue::Kind::kInteger);
  EXPECT_EQ(root->right->value.AsInteger(), 5);

  EXPECT_EQ(ParsedRoot("5 >= ID")->op, Op::opLessEqual);
  EXPECT_EQ(ParsedRoot("'a' <> NAME")->op, Op::opNotEqual);
  // LIKE never changes sides.
  const ParsedRoot like("'a' LIKE NAME");
  EXPECT_EQ(like->left->kind, NodeKind::nkConst);
}

// kind, case_insensitive and prefix_length are the expected fields of the root node; constant is
// the expected string on its right.
struct CompareShapeCase {
  std::string filter;
  FilterOptions options;
  NodeKind kind;
  bool case_insensitive;
  int prefix_length;
  std::string constant;
  friend std::ostream& operator<<(std::ostream& out, const CompareShapeCase& c) {
    return out << c.filter;
  }
};

class CompareShapes : public ::testing::TestWithParam<CompareShapeCase> {};

// The filter and options decide whether a string comparison becomes nkCompare, whether it ignores
// case, and how many leading characters form a prefix match.
TEST_P(CompareShapes, FollowTheOptions) {
  const CompareShapeCase& c = GetParam();
  const ParsedRoot root(c.filter, c.options);
  EXPECT_EQ(root->kind, c.kind);
  EXPECT_EQ(root->case_insensitive, c.case_insensitive);
  EXPECT_EQ(root->prefix_length, c.prefix_length);
  EXPECT_EQ(root->right->value.AsString(), c.constant);
}

constexpr auto kInsensitive = FilterOption::foCaseInsensitive;
constexpr auto kWhole = FilterOption::foNoPartialCompare;

// With the default options, NAME = 'Sm*' becomes nkCompare with prefix 2 and the star stripped,
// giving Sm. foNoPartialCompare keeps 'Sm*' whole and, without foCaseInsensitive, leaves a plain
// nkBinary. foCaseInsensitive turns = and LIKE into nkCompare but not <. A bare '*', an empty
// constant and a numeric constant stay nkBinary.
INSTANTIATE_TEST_SUITE_P(
    FilterParser, CompareShapes,
    ::testing::Values(
        CompareShapeCase{"NAME = 'Sm*'", {}, NodeKind::nkCompare, false, 2, "Sm"},
        CompareShapeCase{"NAME <> 'Sm*'", {}, NodeKind::nkCompare, false, 2, "Sm"},
        CompareShapeCase{"'Sm*' = NAME", {}, NodeKind::nkCompare, false, 2, "Sm"},
        CompareShapeCase{"NAME = 'Sm*'", {kWhole}, NodeKind::nkBinary, false, 0, "Sm*"},
        CompareShapeCase{"NAME = 'Sm*'", {kInsensitive}, NodeKind::nkCompare, true, 2, "Sm"},
        CompareShapeCase{
            "NAME = 'Sm*'", {kInsensitive, kWhole}, NodeKind::nkCompare, true, 0, "Sm*"},
        CompareShapeCase{"NAME = '*'", {}, NodeKind::nkBinary, false, 0, "*"},
        CompareShapeCase{"NAME = ''", {kInsensitive}, NodeKind::nkBinary, false, 0, ""},
        CompareShapeCase{"NAME < 'Sm*'", {kInsensitive}, NodeKind::nkBinary, false, 0, "Sm*"},
        CompareShapeCase{"NAME LIKE 'Sm*'", {}, NodeKind::nkBinary, false, 0, "Sm*"},
        CompareShapeCase{"NAME LIKE 'Sm*'", {kInsensitive}, NodeKind::nkCompare, true, 0, "Sm*"},
        CompareShapeCase{"TEXT LIKE 'x'", {kInsensitive}, NodeKind::nkCompare, true, 0, "x"},
        CompareShapeCase{"NAME = 12", {}, NodeKind::nkBinary, false, 0, "12"}));

TEST(FilterParser, TurnsNullComparisonsIntoNullTests) {
  // = NULL and <> NULL become a unary null test whose only child is the field, from either side,
  // because the field is moved left first. Other operators keep a binary node with a null
  // constant.
  const ParsedRoot is_null("NAME = NULL");
  EXPECT_EQ(is_null->kind, NodeKind::nkUnary);
  EXPECT_EQ(is_null->op, Op::opIsNull);
  EXPECT_EQ(is_null->left->field_number, kName);
  EXPECT_EQ(ParsedRoot("null <> ID")->op, Op::opIsNotNull);
  // Only = and <> with a field on the left are rewritten.
  const ParsedRoot less("ID < NULL");
  EXPECT_EQ(less->kind, NodeKind::nkBinary);
  EXPECT_TRUE(less->right->value.IsNull());
}

TEST(FilterParser, ComparesABooleanFieldThatStandsAloneWithFalse) {
  // A boolean field standing alone is rewritten as FIELD <> False, also under NOT, AND and OR. The
  // loop steps past one wrapper of each kind to reach the rewritten comparison.
  for (const char* filter : {"DONE", "NOT DONE", "DONE AND ID = 1", "ID = 1 OR DONE"}) {
    const auto tree = Parse(filter);
    const FilterNode* node = &tree->Root();
    if (node->op == Op::opNot) node = node->left.get();
    if (node->op == Op::opAnd) node = node->left.get();
    if (node->op == Op::opOr) node = node->right.get();
    EXPECT_EQ(node->op, Op::opNotEqual) << filter;
    EXPECT_EQ(node->left->field_number, kDone) << filter;
    EXPECT_EQ(node->right->value.kind(), FilterValue::Kind::kBoolean) << filter;
    EXPECT_FALSE(node->right->value.AsBoolean()) << filter;
  }
  // IS NULL is not rewritten, so its operand stays the bare field.
  EXPECT_EQ(ParsedRoot("DONE IS NULL")->left->kind, NodeKind::nkField);
}

TEST(FilterParser, ChainsInValuesAndFunctionArguments) {
  // Each IN value gets its own nkList link along the right chain, so three values give a walk of
  // three links.
  const ParsedRoot in("NAME IN ('a', 'b', 'c')");
  EXPECT_EQ(in->op, Op::opIn);
  int count = 0;
  for (const FilterNode* link = in->right.get(); link; link = link->right.get()) {
    EXPECT_EQ(link->kind, NodeKind::nkList);
    ++count;
  }
  EXPECT_EQ(count, 3);

  // function_name keeps the source spelling (lower case here) while function holds the recognised
  // kind; the second argument shows as a non-null right link.
  const auto tree = Parse("substring (NAME, 2) = 'x'");
  const FilterNode& substring = *tree->Root().left;
  EXPECT_EQ(substring.function_name, "substring");
  EXPECT_EQ(substring.function, FilterFunction::kSubstring);
  EXPECT_NE(substring.left->right, nullptr);
}

TEST(FilterParser, ConvertsConstantsToTheFieldsTypes) {
  // A constant compared with a typed field takes that field's type: '12' becomes the integer 12,
  // '2.5' a float and a date text a date-time. The conversion also reaches a text facing a
  // DATE(...) result, a boolean text and the values of an IN list.
  EXPECT_EQ(ParsedRoot("ID = '12'")->right->value.AsInteger(), 12);
  const ParsedRoot price_test("PRICE > '2.5'");
  const FilterValue& price = price_test->right->value;
  EXPECT_EQ(price.kind(), FilterValue::Kind::kFloat);
  EXPECT_DOUBLE_EQ(price.AsDouble(), 2.5);
  const ParsedRoot created_test("DATE_CREATED < '3/15/2023 12:00 PM'");
  const FilterValue& created = created_test->right->value;
  EXPECT_EQ(created.kind(), FilterValue::Kind::kDateTime);
  EXPECT_DOUBLE_EQ(created.AsDouble(), 45000.5);
  // A text compared with a date-time value is a date-time too.
  const ParsedRoot date_test("'3/15/2023' = DATE(DATE_CREATED)");
  const FilterValue& upper_date = date_test->left->value;
  EXPECT_EQ(upper_date.kind(), FilterValue::Kind::kDateTime);
  EXPECT_TRUE(ParsedRoot("DONE = 'true'")->right->value.AsBoolean());
  const ParsedRoot in_test("DATE_CREATED IN ('3/15/2023')");
  const FilterValue& in_date = in_test->right->left->value;
  EXPECT_EQ(in_date.kind(), FilterValue::Kind::kDateTime);
}

TEST(FilterParser, KeepsAt255CharactersOfAConstant) {
  // Of the 256 characters the lexer keeps, the stored value holds 255.
  const std::string text(300, 'x');
  EXPECT_EQ(ParsedRoot("NAME = '" + text + "'")->right->value.AsString().size(), 255u);
}

TEST(FilterParser, ReadsTheDecimalSeparatorOfTheLocale) {
  // The decimal separator comes from the FormatSettings passed to the parser, so 2,5 reads as 2.5.
  FormatSettings german;
  german.decimal_separator = ',';
  EXPECT_DOUBLE_EQ(ParsedRoot("PRICE = 2,5", {}, german)->right->value.AsDouble(), 2.5);
}

TEST(FilterParser, CallsAFunctionOnlyWhenAParenthesisFollows) {
  // UPPER is taken as a function only when a parenthesis follows it; alone it is looked up as a
  // field and reported as not found.
  EXPECT_EQ(ParsedRoot("UPPER (NAME) = 'A'")->left->kind, NodeKind::nkFunction);
  EXPECT_NE(Parse("UPPER( NAME ) LIKE UPPER( 'A*'"), nullptr);
  EXPECT_EQ(MessageOf<EDatabaseError>([] { Parse("UPPER = 'A'"); }),
            "zebCards: Field 'UPPER' not found");
}

// Fields whose types and kinds the "T:" error cases need: small, word and large integers, bytes,
// date, time and blob, plus a calculated and an aggregate field that filters must refuse.
FilterFieldCatalog TypedCatalog() {
  return FilterFieldCatalog("typed", {{"SMALL", 1, FieldType::ftSmallint, 0, FieldKind::fkData},
                                      {"WORD", 2, FieldType::ftWord, 0, FieldKind::fkData},
                                      {"BIG", 3, FieldType::ftLargeint, 0, FieldKind::fkData},
                                      {"BYTES", 4, FieldType::ftBytes, 8, FieldKind::fkData},
                                      {"DAY", 5, FieldType::ftDate, 0, FieldKind::fkData},
                                      {"CLOCK", 6, FieldType::ftTime, 0, FieldKind::fkData},
                                      {"CALC", 7, FieldType::ftInteger, 0, FieldKind::fkCalculated},
                                      {"TOTAL", 8, FieldType::ftInteger, 0, FieldKind::fkAggregate},
                                      {"BLOB", 9, FieldType::ftBlob, 0, FieldKind::fkData}});
}

struct ParseErrorCase {
  std::string filter;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const ParseErrorCase& c) {
    return out << c.filter;
  }
};

class ParseErrors : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ParseErrors, RaiseTheExactMessage) {
  const ParseErrorCase& c = GetParam();
  const std::string message = MessageOf<EDatabaseError>([&] {
    // A filter starting with "T:" is parsed against TypedCatalog with the two-character prefix
    // removed; every other filter uses CardCatalog with its text unchanged.
    ParseFilterText(c.filter.starts_with("T:") ? TypedCatalog() : CardCatalog(),
                    c.filter.starts_with("T:") ? c.filter.substr(2) : c.filter, {}, {});
  });
  EXPECT_EQ(message, c.message);
}

// NOT NOT reads the second NOT as a field name. ID = ID = ID stops after the first comparison and
// reports bad termination. A bare string field or sum without a comparison is incorrectly formed.
// Aggregates are refused outright, and a mix of aggregate and per-row values gets its own message.
// In the Brien case, the lexer ends the constant at O, so the parser meets the name Brien.
INSTANTIATE_TEST_SUITE_P(
    FilterParser, ParseErrors,
    ::testing::Values(
        ParseErrorCase{"FOO = 1", "zebCards: Field 'FOO' not found"},
        ParseErrorCase{"NOT NOT DONE", "zebCards: Field 'NOT' not found"},
        ParseErrorCase{"LOOKED_UP = 'a'",
                       "Field 'LOOKED_UP' cannot be used in a filter expression"},
        ParseErrorCase{"T:CALC = 1", "Field 'CALC' cannot be used in a filter expression"},
        ParseErrorCase{"T:TOTAL = 1", "Field 'TOTAL' cannot be used in a filter expression"},
        ParseErrorCase{"ID 5", "Expression expected but nothing found"},
        ParseErrorCase{"ID = )", "Expression expected but ')' found"},
        ParseErrorCase{"ID = 1 AND 2 = ID", "Expression expected but '2' found"},
        ParseErrorCase{"ID IN 1", "'(' expected but '1' found"},
        ParseErrorCase{"(ID = 1", "')' expected but nothing found"},
        ParseErrorCase{"ID IN (1 'a')", "')' or ',' expected but 'a' found"},
        ParseErrorCase{"ID IN (1, 2", "')' or ',' expected but nothing found"},
        ParseErrorCase{"UPPER(NAME 'a') = 'A'", "')' or ',' expected but 'a' found"},
        ParseErrorCase{"UPPER( NAME ) LIKE UPPER( '*O'Brien's*' )",
                       "')' or ',' expected but 'Brien' found"},
        ParseErrorCase{"ID IN ()", "IN predicate list may not be empty"},
        ParseErrorCase{"ID = 1 )", "Filter expression incorrectly terminated"},
        ParseErrorCase{"ID = ID = ID", "Filter expression incorrectly terminated"},
        ParseErrorCase{"NAME", "Incorrectly formed filter expression"},
        ParseErrorCase{"ID + 1", "Incorrectly formed filter expression"},
        ParseErrorCase{"SUM(ID) > 1", "Aggregate expressions not allowed in filters"},
        ParseErrorCase{"COUNT(*) > 0", "Aggregate expressions not allowed in filters"},
        ParseErrorCase{"MAX(ID)", "Aggregate expressions not allowed in filters"},
        ParseErrorCase{"SUM(ID) > ID",
                       "Operation cannot mix aggregate value with record-varying value"},
        ParseErrorCase{"UPPER(NAME) = MIN(NAME)",
                       "Operation cannot mix aggregate value with record-varying value"},
        ParseErrorCase{"ID IN (1, COUNT(*))",
                       "Operation cannot mix aggregate value with record-varying value"},
        ParseErrorCase{"TEXT = 'a'", "Type mismatch in expression"},
        ParseErrorCase{"'a' LIKE TEXT", "Type mismatch in expression"},
        ParseErrorCase{"TEXT IN ('a')", "Type mismatch in expression"},
        ParseErrorCase{"NOT TEXT", "Type mismatch in expression"},
        ParseErrorCase{"TEXT + 'a' = 'b'", "Type mismatch in expression"},
        ParseErrorCase{"T:BYTES LIKE 'a'", "Type mismatch in expression"},
        ParseErrorCase{"T:BLOB = 'a'", "Type mismatch in expression"},
        ParseErrorCase{"UPPER() = 'A'", "Type mismatch in expression"},
        ParseErrorCase{"SUM() > 1", "Type mismatch in expression"},
        ParseErrorCase{"NAME - 1 = 'a'", "Type mismatch in expression"},
        ParseErrorCase{"DONE + 1 = 2", "Type mismatch in expression"},
        ParseErrorCase{"DATE_CREATED * 2 > 1", "Type mismatch in expression"},
        ParseErrorCase{"NAME LIKE NULL", "NULL only allowed with '=' and '<>'"},
        ParseErrorCase{"TEXT LIKE NULL", "NULL only allowed with '=' and '<>'"},
        ParseErrorCase{"T:SMALL = 32768", "Constant out of range"},
        ParseErrorCase{"T:WORD = -1", "Constant out of range"},
        ParseErrorCase{"T:BIG = 1", "Constant is not correct type 1"},
        ParseErrorCase{"ID = 'x'", "'x' is not a valid integer value"},
        ParseErrorCase{"ID = 1.5", "'1.5' is not a valid integer value"},
        ParseErrorCase{"ID = 3000000000", "'3000000000' is not a valid integer value"},
        ParseErrorCase{"ID = True", "'True' is not a valid integer value"},
        ParseErrorCase{"PRICE = 'x'", "'x' is not a valid floating point value"},
        ParseErrorCase{"ID + 1-2 > 0", "'1-2' is not a valid floating point value"},
        ParseErrorCase{"DATE_CREATED = 'x'", "'x' is not a valid date and time"},
        ParseErrorCase{"'x' - DATE_CREATED > 0", "'x' is not a valid date and time"},
        ParseErrorCase{"DATE_CREATED - '3/15/2023' > 0", "Type mismatch in expression"},
        ParseErrorCase{"T:DAY = '2/30/2024'", "'2/30/2024' is not a valid date"},
        ParseErrorCase{"T:CLOCK = '25:00'", "'25:00' is not a valid time"},
        ParseErrorCase{"DONE = 'maybe'", "'maybe' is not a valid boolean value"}));

TEST(FilterParser, RefusesExpressionsTooDeepToWalkSafely) {
  // 150 nested parentheses, a chain of 901 comparisons joined by OR and a 901-value IN list all
  // parse.
  const std::string nested = std::string(150, '(') + "ID = 1" + std::string(150, ')');
  EXPECT_NE(Parse(nested), nullptr);
  std::string long_chain = "ID = 0";
  for (int i = 0; i < 900; ++i) long_chain += " OR ID = 1";
  EXPECT_NE(Parse(long_chain), nullptr);
  std::string many_values = "ID IN (0";
  for (int i = 0; i < 900; ++i) many_values += ", 1";
  EXPECT_NE(Parse(many_values + ")"), nullptr);

  for (const std::string& filter :
       {std::string(100'000, '(') + "ID = 1", long_chain + long_chain.substr(6)}) {
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Parse(filter); }),
              "Filter expression is nested too deeply");
  }
}

TEST(FilterParser, AcceptsTheTypePairingsOfArithmetic) {
  // Accepted pairings: numbers with numbers, string + string, date-time plus or minus a number,
  // number + date-time, and date-time - date-time. A text or a string field minus a date-time is
  // accepted too, although date-time minus a text is a type mismatch.
  for (const char* filter :
       {"ID + PRICE > 1", "NAME + 'x' = 'y'", "DATE_CREATED + 1 > DATE_CREATED",
        "1 + DATE_CREATED > DATE_CREATED", "DATE_CREATED - 1 < DATE_CREATED",
        "DATE_CREATED - DATE_CREATED = 0", "'3/15/2023' - DATE_CREATED < 1",
        "NAME - DATE_CREATED < 1", "'3/15/2023' + 1 > DATE_CREATED", "ID / 2 * 3 - 1 >= 0"}) {
    EXPECT_NE(Parse(filter), nullptr) << filter;
  }
}

}  // namespace
}  // namespace notavo::testing
