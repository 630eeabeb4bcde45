#include "query/filter_lexer.h"

#include "table/errors.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

// The positions in this string index last_quote_: 0 is the single quote, 1 the double quote and 2
// the backquote.
constexpr std::string_view kQuoteCharacters = "'\"`";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsNameStart(char c) {
  const auto code = static_cast<unsigned char>(c);
  return IsAsciiLetter(c) || c == '_' || (code >= 0x81 && code <= 0xFE);
}

bool IsNamePart(char c) {
  // Dots and brackets continue a name, so T.NAME reads as one name token.
  return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '.' || c == '[' || c == ']';
}

// DatabaseError raises, so this never returns, and callers need no value after it.
[[noreturn]] void InvalidCharacter(std::string_view character) {
  DatabaseError(FormatMessage("Invalid filter expression character: '%s'", {character}));
}

bool IsSqlWordSeparator(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == ',' || c == '(';
}

// One word as the SQL word scanner reads it.
struct SqlWord {
  std::string_view text;
  bool quoted = false;  // holds a quote character that a later one matches
  // The position just after the word, where a further Read continues when checking two-word
  // keywords.
  size_t end = 0;
};

// Decides whether the word after a quote inside a string constant ends the
// constant. A word that looks like the next piece of a statement (a number,
// a comparison, a comment, a quoted value, a qualified name, a keyword) does.
class SqlWordScanner {
 public:
  SqlWordScanner(std::string_view text, const std::array<size_t, 3>& last_quote)
      : text_(text), last_quote_(last_quote) {}

  // Skips separators, then reads up to the next separator. A quote character that has a later one
  // of its kind in the text makes the word run through that later quote, blanks included.
  SqlWord Read(size_t position) const {
    while (position < text_.size() && IsSqlWordSeparator(text_[position])) ++position;
    SqlWord word;
    const size_t start = position;
    while (position < text_.size() && !IsSqlWordSeparator(text_[position])) {
      const size_t quote_kind = kQuoteCharacters.find(text_[position]);
      if (quote_kind != kQuoteCharacters.npos && position < last_quote_[quote_kind]) {
        // find cannot give npos here, since last_quote_ already shows a matching quote further on.
        // The + 1 steps past that quote.
        position = text_.find(text_[position], position + 1) + 1;
        word.quoted = true;
        break;
      }
      ++position;
    }
    word.text = text_.substr(start, position - start);
    word.end = position;
    return word;
  }

  bool EndsConstant(const SqlWord& word) const {
    const std::string_view w = word.text;
    if (w.empty()) return false;
    // A number such as 5 or .5 ends the constant. So do a comparison, a comment marker anywhere in
    // the word, a quoted value, and a word with a dot after its first character.
    if (IsDigit(w[0]) || (w[0] == '.' && w.size() > 1 && IsDigit(w[1]))) return true;
    if (w[0] == '=' || w[0] == '<' || w[0] == '>') return true;
    if (w.find("/*") != w.npos || w.find("//") != w.npos) return true;
    if (w[0] == '.') return false;
    if (word.quoted || w.find('.', 1) != w.npos) return true;
    static constexpr std::string_view kKeywords[] = {
        "ASC", "ASCENDING", "DESC",  "DESCENDING", "SELECT", "AND",  "OR",  "LIKE",
        "IS",  "FROM",      "WHERE", "HAVING",     "UNION",  "PLAN", "NULL"};
    for (std::string_view keyword : kKeywords) {
      if (SameText(w, keyword)) return true;
    }
    static constexpr std::pair<std::string_view, std::string_view> kPairs[] = {
        {"GROUP", "BY"}, {"FOR", "UPDATE"}, {"ORDER", "BY"}};
    for (const auto& [first, second] : kPairs) {
      // GROUP, FOR and ORDER end the constant only when the next word completes their pair, as in
      // ORDER BY. ORDER on its own does not end it.
      if (SameText(w, first) && SameText(Read(word.end).text, second)) return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  const std::array<size_t, 3>& last_quote_;
};

}  // namespace

std::string DescribeToken(const FilterToken& token) {
  if (token.kind == TokenKind::kEnd) return "nothing";
  return "'" + token.text + "'";
}

FilterLexer::FilterLexer(std::string_view text, char decimal_separator)
    : text_(text), decimal_separator_(decimal_separator) {
  for (size_t k = 0; k < kQuoteCharacters.size(); ++k)
    last_quote_[k] = text.rfind(kQuoteCharacters[k]);
}

// Looks ahead without moving position_. Blanks are skipped here, but comments are not.
bool FilterLexer::NextCharacterIs(char c) const {
  size_t position = position_;
  while (position < text_.size() && IsBlankOrControl(text_[position])) ++position;
  return position < text_.size() && text_[position] == c;
}

void FilterLexer::SkipBlanksAndComment() {
  while (position_ < text_.size() && IsBlankOrControl(text_[position_])) ++position_;
  // Only one comment is skipped per call. substr at the end of the text gives an empty view, so
  // the comparison needs no bounds check.
  if (text_.substr(position_, 2) != "/*") return;
  // The comment ends at its first star, which must be followed by a slash.
  const size_t star = text_.find('*', position_ + 2);
  if (star == text_.npos) InvalidCharacter("");
  if (text_.substr(star, 2) != "*/") InvalidCharacter("*");
  position_ = star + 2;
  while (position_ < text_.size() && IsBlankOrControl(text_[position_])) ++position_;
}

FilterToken FilterLexer::Next() {
  SkipBlanksAndComment();
  FilterToken token;
  if (position_ >= text_.size()) {
    token.kind = TokenKind::kEnd;
  } else {
    const char c = text_[position_];
    // A minus sign or digit after a name, string, number or closing parenthesis means subtraction.
    // So 5 -3 gives the tokens 5, minus and 3, while -3 at the start or after ( reads as the
    // number -3.
    const bool after_operand = previous_ == TokenKind::kName ||
                               previous_ == TokenKind::kBracketedName ||
                               previous_ == TokenKind::kString || previous_ == TokenKind::kNumber ||
                               previous_ == TokenKind::kRightParen;
    if (IsNameStart(c)) {
      token = ReadName();
    } else if (c == '[') {
      token = ReadBracketedName();
    } else if (c == '\'') {
      token = ReadStringConstant();
    } else if ((IsDigit(c) || c == '-') && after_operand) {
      // Right after an operand, a minus sign or a digit subtracts; the digit is used up.
      token = {TokenKind::kMinus, std::string(1, c)};
      ++position_;
    } else if (IsDigit(c) || c == '-') {
      token = ReadNumber();
    } else {
      token = ReadOperator();
    }
  }
  previous_ = token.kind;
  return token;
}

size_t FilterLexer::NameEnd(size_t start) const {
  // Returns start itself when no name begins there, which gives ReadIsKeyword an empty word.
  if (start >= text_.size() || !IsNameStart(text_[start])) return start;
  size_t end = start + 1;
  while (end < text_.size() && IsNamePart(text_[end])) ++end;
  return end;
}

FilterToken FilterLexer::ReadName() {
  const size_t start = position_;
  position_ = NameEnd(start);
  const std::string_view name = text_.substr(start, position_ - start);
  // Only LIKE, IN and IS become keyword tokens. AND, OR, NOT and NULL stay names, and the parser
  // matches them by their text.
  if (SameText(name, "LIKE")) return {TokenKind::kLike, std::string(name)};
  if (SameText(name, "IN")) return {TokenKind::kIn, std::string(name)};
  if (SameText(name, "IS")) return ReadIsKeyword(start);
  return {TokenKind::kName, std::string(name)};
}

// Reads IS, an optional NOT, and NULL as one token whose text spans them as written, blanks
// included. IS TRUE raises Invalid use of keyword.
FilterToken FilterLexer::ReadIsKeyword(size_t start) {
  auto next_word = [this]() {
    while (position_ < text_.size() && IsBlankOrControl(text_[position_])) ++position_;
    const size_t word_start = position_;
    position_ = NameEnd(word_start);
    return text_.substr(word_start, position_ - word_start);
  };
  std::string_view word = next_word();
  TokenKind kind = TokenKind::kIsNull;
  if (SameText(word, "NOT")) {
    kind = TokenKind::kIsNotNull;
    word = next_word();
  }
  if (!SameText(word, "NULL")) DatabaseError("Invalid use of keyword");
  return {kind, std::string(text_.substr(start, position_ - start))};
}

FilterToken FilterLexer::ReadBracketedName() {
  // The first ] closes the name, and everything between the brackets is the name, blanks included:
  // [Last Name] gives Last Name.
  const size_t close = text_.find(']', position_ + 1);
  if (close == text_.npos) DatabaseError("Unterminated field name");
  FilterToken token{TokenKind::kBracketedName,
                    std::string(text_.substr(position_ + 1, close - position_ - 1))};
  position_ = close + 1;
  return token;
}

bool FilterLexer::HasLaterQuote(size_t position, char quote) const {
  const size_t last = last_quote_[kQuoteCharacters.find(quote)];
  return last != text_.npos && last > position;
}

bool FilterLexer::QuoteContinuesConstant(size_t quote) const {
  // A quote with no later single quote always ends the constant. In NAME = 'O'Brien' the word
  // after the middle quote is Brien', which ends nothing, so that quote stays in the value. In A =
  // 'x' AND B = 'y' the word after the quote is AND, which ends it.
  if (!HasLaterQuote(quote, '\'')) return false;
  size_t position = quote + 1;
  while (position < text_.size() && (text_[position] == ' ' || text_[position] == ')')) ++position;
  const SqlWordScanner scanner(text_, last_quote_);
  return !scanner.EndsConstant(scanner.Read(position));
}

FilterToken FilterLexer::ReadStringConstant() {
  FilterToken token{TokenKind::kString, {}};
  size_t position = position_ + 1;
  // The constant keeps its first characters; the bytes of a character that
  // follow its first go with it.
  size_t characters = 0;
  bool taking = true;
  auto append = [&token, &characters, &taking](char c) {
    // UTF-8 continuation bytes (10xxxxxx) follow the decision made at their character's first
    // byte, so each character is kept or dropped whole.
    const bool continues_character = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (!continues_character) {
      // Past the limit, the scan still goes on to the closing quote, so position_ ends after the
      // constant. A constant of 300 a's gives a token of 256.
      taking = characters < kMaxFilterStringLength;
      if (taking) ++characters;
    }
    if (taking) token.text += c;
  };
  while (true) {
    if (position >= text_.size()) DatabaseError("Unterminated string constant");
    const char c = text_[position];
    if (c != '\'') {
      append(c);
      ++position;
    } else if (position + 1 < text_.size() && text_[position + 1] == '\'') {
      append('\'');
      position += 2;
    } else if (QuoteContinuesConstant(position)) {
      append('\'');
      ++position;
    } else {
      position_ = position + 1;
      return token;
    }
  }
}

FilterToken FilterLexer::ReadNumber() {
  const size_t start = position_;
  auto is_number_part = [this](char c) {
    // Signs, exponents and separators are accepted in any order. The text is checked only when the
    // constant is converted.
    return IsDigit(c) || c == '+' || c == '-' || c == 'E' || c == 'e' || c == decimal_separator_;
  };
  while (position_ < text_.size() && is_number_part(text_[position_])) ++position_;
  // "2, 3" with a decimal comma is two numbers, not the number "2,".
  if (decimal_separator_ == ',' && text_[position_ - 1] == ',' && position_ < text_.size() &&
      text_[position_] == ' ') {
    --position_;
  }
  return {TokenKind::kNumber, std::string(text_.substr(start, position_ - start))};
}

FilterToken FilterLexer::ReadOperator() {
  const char c = text_[position_];
  const char next = position_ + 1 < text_.size() ? text_[position_ + 1] : '\0';
  TokenKind kind = TokenKind::kEnd;
  size_t length = 1;
  switch (c) {
    case '(':
      kind = TokenKind::kLeftParen;
      break;
    case ')':
      kind = TokenKind::kRightParen;
      break;
    case ',':
      kind = TokenKind::kComma;
      break;
    case '=':
      kind = TokenKind::kEqual;
      break;
    case '+':
      kind = TokenKind::kPlus;
      break;
    case '*':
      kind = TokenKind::kStar;
      break;
    case '/':
      kind = TokenKind::kSlash;
      break;
    case '<':
      kind = next == '>'   ? TokenKind::kNotEqual
             : next == '=' ? TokenKind::kLessEqual
                           : TokenKind::kLess;
      length = kind == TokenKind::kLess ? 1 : 2;
      break;
    case '>':
      kind = next == '=' ? TokenKind::kGreaterEqual : TokenKind::kGreater;
      length = kind == TokenKind::kGreater ? 1 : 2;
      break;
    default:
      // Any other character starts no token and raises, including a double quote or backquote.
      InvalidCharacter(std::string_view(&text_[position_], 1));
  }
  FilterToken token{kind, std::string(text_.substr(position_, length))};
  position_ += length;
  return token;
}

}  // namespace notavo
