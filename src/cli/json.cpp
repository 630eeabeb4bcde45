#include "cli/json.h"

#include <cstdio>

#include "cli/cli_errors.h"
#include "cli/utf8_text.h"

namespace notavo::cli {

namespace {

constexpr int kDeepestNesting = 100;
// The letters of the backslash escapes, and the characters they stand for.
constexpr std::string_view kEscapeLetters = "\"\\/bfnrt";
constexpr std::string_view kEscapedCharacters = "\"\\/\b\f\n\r\t";
// The characters written as a backslash and a letter; other control
// characters are written as \u00XX.
constexpr std::string_view kShortEscapeCharacters = "\"\\\b\f\n\r\t";
constexpr std::string_view kShortEscapeLetters = "\"\\bfnrt";

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  JsonValue ParseDocument() {
    if (!IsValidUtf8(text_)) Fail("the text is not valid UTF-8");
    JsonValue value = ParseValue(0);
    SkipWhitespace();
    if (at_ != text_.size()) Fail("unexpected text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < at_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw CommandError("Invalid JSON at line " + std::to_string(line) + ", column " +
                       std::to_string(column) + ": " + std::string(what) + ".");
  }

  void SkipWhitespace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Consume(char expected) {
    if (at_ >= text_.size() || text_[at_] != expected) return false;
    ++at_;
    return true;
  }

  void Expect(char expected, std::string_view what) {
    SkipWhitespace();
    if (!Consume(expected)) Fail(what);
  }

  JsonValue ParseValue(int depth) {
    if (depth > kDeepestNesting) Fail("nested too deeply");
    SkipWhitespace();
    if (at_ >= text_.size()) Fail("a value is missing");
    JsonValue value;
    switch (text_[at_]) {
      case '{':
        ParseObject(value, depth);
        break;
      case '[':
        ParseArray(value, depth);
        break;
      case '"':
        value.kind = JsonValue::Kind::kString;
        value.text = ParseString();
        break;
      case 't':
      case 'f':
      case 'n':
        ParseLiteral(value);
        break;
      default:
        value.kind = JsonValue::Kind::kNumber;
        value.text = ParseNumber();
        break;
    }
    return value;
  }

  void ParseObject(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kObject;
    ++at_;
    SkipWhitespace();
    if (Consume('}')) return;
    do {
      SkipWhitespace();
      if (at_ >= text_.size() || text_[at_] != '"') Fail("a member name is missing");
      const size_t name_at = at_;
      std::string name = ParseString();
      if (value.Member(name) != nullptr) {
        at_ = name_at;
        Fail("the member \"" + name + "\" appears twice");
      }
      Expect(':', "a colon is missing after a member name");
      value.items.push_back(ParseValue(depth + 1));
      value.member_names.push_back(std::move(name));
      SkipWhitespace();
    } while (Consume(','));
    if (!Consume('}')) Fail("a comma or a closing brace is missing");
  }

  void ParseArray(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kArray;
    ++at_;
    SkipWhitespace();
    if (Consume(']')) return;
    do {
      value.items.push_back(ParseValue(depth + 1));
      SkipWhitespace();
    } while (Consume(','));
    if (!Consume(']')) Fail("a comma or a closing bracket is missing");
  }

  void ParseLiteral(JsonValue& value) {
    for (std::string_view literal : {"true", "false", "null"}) {
      if (text_.substr(at_, literal.size()) != literal) continue;
      at_ += literal.size();
      value.kind = literal == "null" ? JsonValue::Kind::kNull : JsonValue::Kind::kBoolean;
      value.boolean = literal == "true";
      return;
    }
    Fail("an unknown word");
  }

  size_t SkipDigits() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ - start;
  }

  std::string ParseNumber() {
    const size_t start = at_;
    Consume('-');
    // A leading zero stands alone; any other integer part is a run of digits.
    if (!Consume('0') && SkipDigits() == 0) Fail("a value is expected");
    if (Consume('.') && SkipDigits() == 0) Fail("digits must follow the decimal point");
    if (Consume('e') || Consume('E')) {
      if (!Consume('+')) Consume('-');
      if (SkipDigits() == 0) Fail("digits must follow the exponent mark");
    }
    return std::string(text_.substr(start, at_ - start));
  }

  unsigned ParseHexUnit() {
    unsigned unit = 0;
    for (int digit = 0; digit < 4; ++digit, ++at_) {
      if (at_ >= text_.size()) Fail("a \\u escape is cut short");
      const char c = text_[at_];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        Fail("a \\u escape needs four hexadecimal digits");
      }
    }
    return unit;
  }

  static void AppendCodePoint(std::string& out, unsigned code_point) {
    if (code_point < 0x80) {
      out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      out += static_cast<char>(0xC0 | (code_point >> 6));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
      out += static_cast<char>(0xE0 | (code_point >> 12));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code_point >> 18));
      out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }

  void ParseUnicodeEscape(std::string& out) {
    unsigned code_point = ParseHexUnit();
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) Fail("a \\u escape is a lone low surrogate");
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      if (!Consume('\\') || !Consume('u')) Fail("a high surrogate needs a low one after it");
      const unsigned low = ParseHexUnit();
      if (low < 0xDC00 || low > 0xDFFF) Fail("a high surrogate needs a low one after it");
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendCodePoint(out, code_point);
  }

  std::string ParseString() {
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) Fail("a string is not closed");
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) {
        --at_;
        Fail("a control character must be escaped in a string");
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) Fail("a string is not closed");
      const char escape = text_[at_++];
      if (escape == 'u') {
        ParseUnicodeEscape(out);
        continue;
      }
      const size_t known = kEscapeLetters.find(escape);
      if (known == std::string_view::npos) {
        --at_;
        Fail("an unknown escape in a string");
      }
      out += kEscapedCharacters[known];
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  for (size_t index = 0; index < member_names.size(); ++index) {
    if (member_names[index] == name) return &items[index];
  }
  return nullptr;
}

JsonValue ParseJson(std::string_view text) {
  return JsonParser(text).ParseDocument();
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    const size_t escaped = kShortEscapeCharacters.find(c);
    if (escaped != std::string_view::npos) {
      out += '\\';
      out += kShortEscapeLetters[escaped];
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace notavo::cli
