/*
 * Tests the filter lexer by scanning filter texts into token lists and checking their kinds, texts
 * and error messages. Tokens drains a lexer up to and including its end token. FirstConstant stops
 * at the first string token, so text after it may be unscannable without affecting the result. The
 * parameterized suites fix where an apostrophe inside a quoted constant closes it, and which
 * malformed inputs raise EDatabaseError with which exact message.
 */
#include "query/filter_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_card.h"

namespace notavo::testing {
namespace {

// The end token is pushed before the loop condition sees it, so the result is never empty and its
// last entry is always kEnd. Any exception from Next passes straight to the caller, which the
// error suite relies on.
std::vector<FilterToken> Tokens(std::string_view text, char decimal_separator = '.') {
  FilterLexer lexer(text, decimal_separator);
  std::vector<FilterToken> tokens;
  do {
    tokens.push_back(lexer.Next());
  } while (tokens.back().kind != TokenKind::kEnd);
  return tokens;
}

// The value of the first string constant; the text after it may not scan.
std::string FirstConstant(std::string_view text) {
  FilterLexer lexer(text, '.');
  // Returns at the first kString, so a later character that would make Next throw is never
  // reached; "(none)" stands for a text with no string token at all.
  for (FilterToken token = lexer.Next(); token.kind != TokenKind::kEnd; token = lexer.Next()) {
    if (token.kind == TokenKind::kString) return token.text;
  }
  return "(none)";
}

// Pastes the search text between '* and *' with no escaping, so an apostrophe typed into the
// search bar reaches the lexer raw. For example, Search("O'Brien") puts the quote between O and
// Brien inside the constant.
std::string Search(std::string_view search_text) {
  return "UPPER( NAME ) LIKE UPPER( '*" + std::string(search_text) + "*' )";
}

// text is the whole filter and value the first constant expected from it; operator<< lets gtest
// print the filter when a case fails.
struct ConstantCase {
  std::string text;
  std::string value;
  friend std::ostream& operator<<(std::ostream& out, const ConstantCase& c) {
    return out << c.text;
  }
};

class StringConstants : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(StringConstants, EndWhereTheApostropheRuleSays) {
  // The streamed text repeats the filter next to the two compared values, so a failing case can be
  // spotted among the many cases.
  EXPECT_EQ(FirstConstant(GetParam().text), GetParam().value) << GetParam().text;
}

// Each pair is the specification of when a quote inside a constant closes it. In Search("x'and
// y"), the quote before "and y" closes the constant, giving *x, but in Search("x'and") the same
// quote is kept. A doubled quote '' becomes one quote, and "'a'b" with no later quote yields a.
INSTANTIATE_TEST_SUITE_P(
    FilterLexer, StringConstants,
    ::testing::Values(
        // The search bar's texts.
        ConstantCase{Search("O'Brien"), "*O'Brien*"}, ConstantCase{Search("x'and y"), "*x"},
        ConstantCase{Search("x'and"), "*x'and*"}, ConstantCase{Search("a''b"), "*a'b*"},
        ConstantCase{Search("O'Brien's"), "*O"},
        ConstantCase{Search("O'Brien and O'Neil"), "*O'Brien and O'Neil*"},
        ConstantCase{Search("abc'"), "*abc'*"},
        // Words that end the constant after a quote ...
        ConstantCase{"'a'5 b'", "a"}, ConstantCase{"'a'.5 b'", "a"}, ConstantCase{"'a'=b'", "a"},
        ConstantCase{"'a'<b'", "a"}, ConstantCase{"'a'>b'", "a"}, ConstantCase{"'a'x/*y'", "a"},
        ConstantCase{"'a'x//y'", "a"}, ConstantCase{"'a'x.y b'", "a"},
        ConstantCase{"'a'\"q\" b'", "a"}, ConstantCase{"'a'`q` b'", "a"},
        ConstantCase{"'a') ) or b'", "a"}, ConstantCase{"'a', (Desc b'", "a"},
        ConstantCase{"'a'group  by b'", "a"}, ConstantCase{"'a'for update b'", "a"},
        ConstantCase{"'a'order by b'", "a"}, ConstantCase{"'a'null b'", "a"},
        // ... and words that do not.
        ConstantCase{"'a'.x.y b'", "a'.x.y b"}, ConstantCase{"'a'not b'", "a'not b"},
        ConstantCase{"'a'group x'", "a'group x"}, ConstantCase{"'a'\"q b'", "a'\"q b"},
        ConstantCase{"'a'andy'", "a'andy"}, ConstantCase{"'a'b", "a"}));

// A 300-character constant comes back as exactly its first 256 characters. The parser later cuts
// the stored value to 255.
TEST(FilterLexer, KeepsTheFirst256CharactersOfAConstant) {
  const std::string long_text(300, 'x');
  EXPECT_EQ(FirstConstant("'" + long_text + "'"), std::string(256, 'x'));
}

TEST(FilterLexer, ReadsAMinusOrDigitAfterAnOperandAsSubtraction) {
  const auto tokens = Tokens("ID 5");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].kind, TokenKind::kMinus);

  // After a closing parenthesis the minus is read as an operator, so "(1)-2" gives (, 1, ), minus,
  // 2.
  const auto after_paren = Tokens("(1)-2");
  EXPECT_EQ(after_paren[3].kind, TokenKind::kMinus);
  EXPECT_EQ(after_paren[4].text, "2");

  // At the start of the text the sign, the digits and the exponent-like run E5+2 form one number
  // token. The parser test for "ID + 1-2" shows that such a text can later fail number conversion.
  const auto leading = Tokens("-1E5+2 = ID");
  EXPECT_EQ(leading[0].kind, TokenKind::kNumber);
  EXPECT_EQ(leading[0].text, "-1E5+2");
}

// With ',' as the decimal separator, a comma directly between digits joins the number. A comma
// followed by a blank ends it and becomes kComma, so a list like IN (2, 3) still splits.
TEST(FilterLexer, KeepsACommaBeforeABlankOutOfADecimalCommaNumber) {
  const auto joined = Tokens("(2,3)", ',');
  EXPECT_EQ(joined[1].text, "2,3");
  const auto apart = Tokens("(2, 3)", ',');
  EXPECT_EQ(apart[1].text, "2");
  EXPECT_EQ(apart[2].kind, TokenKind::kComma);
}

TEST(FilterLexer, ReadsNamesKeywordsAndComments) {
  // Dotted and bracket-indexed names stay one kName, a bracketed name loses its brackets, keywords
  // match in any case and keep their source text, and IS NOT NULL with any blanks or tabs becomes
  // one token carrying the original spacing; the leading comment yields no token.
  const auto tokens = Tokens("/* note */ a.b[1] [my field] \xC4x like In is  NOT\tnull IS NULL");
  const std::vector<std::pair<TokenKind, std::string>> expected = {
      {TokenKind::kName, "a.b[1]"},    {TokenKind::kBracketedName, "my field"},
      {TokenKind::kName, "\xC4x"},     {TokenKind::kLike, "like"},
      {TokenKind::kIn, "In"},          {TokenKind::kIsNotNull, "is  NOT\tnull"},
      {TokenKind::kIsNull, "IS NULL"}, {TokenKind::kEnd, ""}};
  ASSERT_EQ(tokens.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tokens[i].kind, expected[i].first) << i;
    EXPECT_EQ(tokens[i].text, expected[i].second) << i;
  }
}

TEST(FilterLexer, SkipsOneCommentBeforeAToken) {
  const auto tokens = Tokens("ID /* a */ /* b */");
  EXPECT_EQ(tokens[1].kind, TokenKind::kSlash);
  EXPECT_EQ(tokens[2].kind, TokenKind::kStar);
}

TEST(FilterLexer, DescribesTokensForMessages) {
  // The end token is described as "nothing" and other tokens as their quoted text; the parser's
  // messages such as "')' expected but nothing found" show these strings.
  EXPECT_EQ(DescribeToken({TokenKind::kEnd, ""}), "nothing");
  EXPECT_EQ(DescribeToken({TokenKind::kName, "Brien"}), "'Brien'");
}

struct LexerErrorCase {
  std::string text;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const LexerErrorCase& c) {
    return out << c.text;
  }
};

class LexerErrors : public ::testing::TestWithParam<LexerErrorCase> {};

TEST_P(LexerErrors, RaiseDatabaseErrors) {
  // The whole text is scanned, so the error may come from any token, not only the first.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Tokens(GetParam().text); }), GetParam().message);
}

// An unclosed comment reports an empty character; a lone '.' before digits is rejected; 'a'' ends
// with a doubled quote and so stays unterminated; after IS, only NULL or NOT NULL as whole words
// is accepted, so NULLS fails.
INSTANTIATE_TEST_SUITE_P(
    FilterLexer, LexerErrors,
    ::testing::Values(LexerErrorCase{"ID = 1 !", "Invalid filter expression character: '!'"},
                      LexerErrorCase{"\"a\"", "Invalid filter expression character: '\"'"},
                      LexerErrorCase{"ID # 1", "Invalid filter expression character: '#'"},
                      LexerErrorCase{"ID & 1", "Invalid filter expression character: '&'"},
                      LexerErrorCase{"ID = 1;", "Invalid filter expression character: ';'"},
                      LexerErrorCase{"ID = .5", "Invalid filter expression character: '.'"},
                      LexerErrorCase{"/* open", "Invalid filter expression character: ''"},
                      LexerErrorCase{"/* a * b */ ID", "Invalid filter expression character: '*'"},
                      LexerErrorCase{"NAME = 'abc", "Unterminated string constant"},
                      LexerErrorCase{"NAME = 'a''", "Unterminated string constant"},
                      LexerErrorCase{"[NAME = 'a'", "Unterminated field name"},
                      LexerErrorCase{"NAME IS 5", "Invalid use of keyword"},
                      LexerErrorCase{"NAME IS NOT", "Invalid use of keyword"},
                      LexerErrorCase{"NAME IS NULLS", "Invalid use of keyword"}));

}  // namespace
}  // namespace notavo::testing
