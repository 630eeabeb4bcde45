#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace notavo {

// A string constant keeps this many characters; the filter drops the rest.
inline constexpr size_t kMaxFilterStringLength = 256;

enum class TokenKind : uint8_t {
  kEnd,
  kName,
  kBracketedName,
  kString,
  kNumber,
  kLeftParen,
  kRightParen,
  kComma,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kLike,
  kIn,
  kIsNull,
  kIsNotNull,
};

struct FilterToken {
  TokenKind kind = TokenKind::kEnd;
  // A name as written, the name inside brackets, a string constant's value
  // (its first 256 characters), a number's text, or an operator as written.
  std::string text;
};

// How an error message shows a token: its text in single quotes, or the word
// nothing once the text has ended.
std::string DescribeToken(const FilterToken& token);

// Splits a filter text into tokens, one at a time. Raises EDatabaseError for
// characters that start no token, unclosed comments, string constants and
// bracketed names, and IS without NULL or NOT NULL.
class FilterLexer {
 public:
  FilterLexer(std::string_view text, char decimal_separator);

  FilterToken Next();

  // Whether, after blanks and control characters, the next character is `c`.
  bool NextCharacterIs(char c) const;

 private:
  void SkipBlanksAndComment();
  FilterToken ReadName();
  FilterToken ReadIsKeyword(size_t start);
  FilterToken ReadBracketedName();
  FilterToken ReadStringConstant();
  FilterToken ReadNumber();
  FilterToken ReadOperator();
  size_t NameEnd(size_t start) const;
  bool QuoteContinuesConstant(size_t quote) const;
  bool HasLaterQuote(size_t position, char quote) const;

  std::string_view text_;
  char decimal_separator_;
  size_t position_ = 0;
  // Decides whether a minus sign or a digit starts a number or subtracts.
  TokenKind previous_ = TokenKind::kEnd;
  // The last position of each quote character (' " `), or npos.
  std::array<size_t, 3> last_quote_{};
};

}  // namespace notavo
