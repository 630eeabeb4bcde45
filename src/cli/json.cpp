#include "cli/json.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "cli/cli_errors.h"
#include "cli/json_text.h"

namespace notavo::cli {

namespace {

using Json = nlohmann::json;

constexpr size_t kDeepestNesting = 100;
// nlohmann's error for a number beyond the range of a double.
constexpr int kNumberOverflow = 406;

[[noreturn]] void Fail(const JsonText& text, size_t at, std::string_view what) {
  throw CommandError("Invalid JSON at line " + std::to_string(text.LineOf(at)) + ", column " +
                     std::to_string(text.ColumnOf(at)) + ": " + std::string(what) + ".");
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// What nlohmann's lexer said was wrong, without the context before it and the
// token quoted after it, which may hold any words.
std::string_view LexerWords(std::string_view message) {
  message.remove_prefix(message.find(" - ") + 3);
  return message.substr(0, message.find("; last read: "));
}

size_t SkipBlanks(JsonText& text, size_t at) {
  while (text.Has(at) &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
    ++at;
  }
  return at;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool StartsNumber(char c) {
  return c == '-' || IsDigit(c);
}

size_t SkipDigits(JsonText& text, size_t at) {
  while (text.Has(at) && IsDigit(text[at])) ++at;
  return at;
}

// A string holds the whole of a card's body, so it is searched for its
// closing quote in runs, not byte by byte.
size_t StringEnd(JsonText& text, size_t at) {
  for (++at; text.Has(at);) {
    const std::string_view had = text.From(at);
    const size_t stop = had.find_first_of("\"\\");
    if (stop == std::string_view::npos) {
      at += had.size();
    } else if (had[stop] == '"') {
      return at + stop + 1;
    } else {
      at += stop + 2;  // past the backslash and the character it escapes
    }
  }
  return at + 1;
}

size_t NumberEnd(JsonText& text, size_t at) {
  if (text[at] == '-') ++at;
  at = text[at] == '0' ? at + 1 : SkipDigits(text, at);
  if (text.Has(at) && text[at] == '.') at = SkipDigits(text, at + 1);
  if (text.Has(at) && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (text.Has(at) && (text[at] == '+' || text[at] == '-')) ++at;
    at = SkipDigits(text, at);
  }
  return at;
}

JsonValue OfKind(JsonValue::Kind kind) {
  JsonValue value;
  value.kind = kind;
  return value;
}

// Where the token at `at` ends. The parser has accepted it already, so it is
// well formed and needs no checking here.
size_t TokenEnd(JsonText& text, size_t at) {
  const char first = text[at];
  if (first == '"') return StringEnd(text, at);
  if (StartsNumber(first)) return NumberEnd(text, at);
  if (first == 't' || first == 'n') return at + 4;  // true, null
  if (first == 'f') return at + 5;                  // false
  return at + 1;                                    // a bracket or a brace
}

// Builds a JsonValue from nlohmann's SAX events and adds the tool's own rules:
// no member name twice in an object, no nesting deeper than kDeepestNesting,
// and messages that say where the fault is and what it is in the tool's words.
// The events carry no positions, so the reader walks the text beside the
// parser, one accepted token per event; on a fault it looks at what follows
// the last accepted token, as a hand-written parser would.
class JsonReader {
 public:
  // `take`, when given, receives each element of an outermost array as soon
  // as it is complete, in place of the array keeping it.
  JsonReader(JsonText& text, const TakeJsonElement& take) : text_(text), take_(take) {}

  // The value read, once the parser is done; the parser stops at a NUL byte
  // as if the text ended there, which the tool does not.
  JsonValue Finish() {
    const size_t rest = SkipBlanks(text_, at_);
    if (text_.Has(rest)) Fail(text_, rest, "unexpected text after the value");
    if (take_failure_) std::rethrow_exception(take_failure_);
    return std::move(result_);
  }

  // nlohmann's SAX interface.
  bool null() { return AddScalar(JsonValue{}); }
  bool boolean(bool value) {
    JsonValue boolean = OfKind(JsonValue::Kind::kBoolean);
    boolean.boolean = value;
    return AddScalar(std::move(boolean));
  }
  bool number_integer(Json::number_integer_t /*value*/) { return AddNumber(); }
  bool number_unsigned(Json::number_unsigned_t /*value*/) { return AddNumber(); }
  bool number_float(Json::number_float_t /*value*/, const std::string& /*text*/) {
    return AddNumber();
  }
  bool string(std::string& value) {
    JsonValue string = OfKind(JsonValue::Kind::kString);
    string.text = std::move(value);
    return AddScalar(std::move(string));
  }
  bool binary(Json::binary_t& /*value*/) { return true; }  // only binary formats have these
  bool start_array(size_t /*elements*/) { return Open(JsonValue::Kind::kArray); }
  bool start_object(size_t /*elements*/) { return Open(JsonValue::Kind::kObject); }
  bool end_array() { return Close(); }
  bool end_object() { return Close(); }
  bool key(std::string& name) {
    const size_t start = FollowToken();
    JsonValue& object = open_.back();
    if (object.Member(name) != nullptr) {
      Fail(text_, start, "the member \"" + name + "\" appears twice");
    }
    object.member_names.push_back(std::move(name));
    last_ = Event::kKey;
    return true;
  }
  bool parse_error(size_t bytes_read, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    if (error.id == kNumberOverflow) {
      CheckDepth(ValueStart());
      Fail(text_, SkipBlanks(text_, ValueStart()), "a number is too large");
    }
    const size_t last_read = bytes_read - 1;
    FailAfterLastToken(text_.Has(last_read) ? last_read : text_.Size(), LexerWords(error.what()));
  }

 private:
  enum class Event { kNone, kOpening, kKey, kValue };

  // Moves past the token of the event at hand, and any comma or colon before
  // it, and gives where the token starts.
  size_t FollowToken() {
    text_.Release(at_);
    const size_t start = SkipBlanks(text_, ValueStart());
    at_ = TokenEnd(text_, start);
    return start;
  }

  // Where a value after the last token begins: after a comma or a colon, or
  // else after the blanks.
  size_t ValueStart() const {
    const size_t at = SkipBlanks(text_, at_);
    const bool separator = text_.Has(at) && (text_[at] == ',' || text_[at] == ':');
    return separator ? at + 1 : at;
  }

  void CheckDepth(size_t value_start) const {
    if (open_.size() > kDeepestNesting) Fail(text_, value_start, "nested too deeply");
  }

  void Add(JsonValue value) {
    if (open_.empty()) {
      result_ = std::move(value);
    } else if (take_ && open_.size() == 1 && open_.front().kind == JsonValue::Kind::kArray) {
      Hand(std::move(value));
    } else {
      open_.back().items.push_back(std::move(value));
    }
    last_ = Event::kValue;
  }

  // take's first failure is kept for Finish, and take sees nothing after it.
  void Hand(JsonValue&& element) {
    if (take_failure_) return;
    try {
      take_(std::move(element));
    } catch (...) {
      take_failure_ = std::current_exception();
    }
  }

  bool AddScalar(JsonValue value) {
    CheckDepth(ValueStart());
    FollowToken();
    Add(std::move(value));
    return true;
  }

  bool AddNumber() {
    CheckDepth(ValueStart());
    const size_t start = FollowToken();
    JsonValue number = OfKind(JsonValue::Kind::kNumber);
    number.text = text_.Part(start, at_);
    Add(std::move(number));
    return true;
  }

  bool Open(JsonValue::Kind kind) {
    CheckDepth(ValueStart());
    FollowToken();
    open_.push_back(OfKind(kind));
    last_ = Event::kOpening;
    return true;
  }

  bool Close() {
    FollowToken();
    JsonValue closed = std::move(open_.back());
    open_.pop_back();
    Add(std::move(closed));
    return true;
  }

  // `error_at` is the last byte the parser read, or the text's size when it
  // read to the end.
  [[noreturn]] void FailAfterLastToken(size_t error_at, std::string_view error) const {
    const size_t next = SkipBlanks(text_, at_);
    const bool comma = text_.Has(next) && text_[next] == ',';
    switch (last_) {
      case Event::kNone:
        FailValue(next, error_at, error);
      case Event::kOpening:
        if (open_.back().kind == JsonValue::Kind::kArray) FailValue(next, error_at, error);
        FailMemberName(next, error_at, error);
      case Event::kKey:
        if (text_.Has(next) && text_[next] == ':') FailValue(next + 1, error_at, error);
        Fail(text_, next, "a colon is missing after a member name");
      case Event::kValue:
        break;
    }
    if (open_.empty()) Fail(text_, next, "unexpected text after the value");
    if (open_.back().kind == JsonValue::Kind::kArray) {
      if (comma) FailValue(next + 1, error_at, error);
      Fail(text_, next, "a comma or a closing bracket is missing");
    }
    if (comma) FailMemberName(SkipBlanks(text_, next + 1), error_at, error);
    Fail(text_, next, "a comma or a closing brace is missing");
  }

  [[noreturn]] void FailValue(size_t value_start, size_t error_at, std::string_view error) const {
    CheckDepth(value_start);
    const size_t start = SkipBlanks(text_, value_start);
    if (!text_.Has(start)) Fail(text_, start, "a value is missing");
    const char first = text_[start];
    if (first == '"') FailString(error_at, error);
    if (first == 't' || first == 'f' || first == 'n') Fail(text_, start, "an unknown word");
    if (!StartsNumber(first)) Fail(text_, start, "a value is expected");
    if (Contains(error, "after '.'")) {
      Fail(text_, error_at, "digits must follow the decimal point");
    }
    if (Contains(error, "exponent")) Fail(text_, error_at, "digits must follow the exponent mark");
    Fail(text_, error_at, "a value is expected");  // a minus sign without digits
  }

  [[noreturn]] void FailMemberName(size_t start, size_t error_at, std::string_view error) const {
    if (text_.Has(start) && text_[start] == '"') FailString(error_at, error);
    Fail(text_, start, "a member name is missing");
  }

  [[noreturn]] void FailString(size_t error_at, std::string_view error) const {
    const bool at_end = !text_.Has(error_at);
    if (Contains(error, "missing closing quote") || (at_end && Contains(error, "backslash"))) {
      Fail(text_, text_.Size(), "a string is not closed");
    }
    if (Contains(error, "backslash")) Fail(text_, error_at, "an unknown escape in a string");
    if (Contains(error, "4 hex digits")) {
      Fail(text_, error_at,
           at_end ? "a \\u escape is cut short" : "a \\u escape needs four hexadecimal digits");
    }
    if (Contains(error, "must follow")) {
      Fail(text_, error_at + 1, "a \\u escape is a lone low surrogate");
    }
    if (Contains(error, "must be followed")) {
      // Past a whole \uXXXX that is no low surrogate, or at what stands
      // where the \u should.
      const bool after_escape = error_at >= 5 && text_.Part(error_at - 5, error_at - 3) == "\\u";
      Fail(text_, after_escape ? error_at + 1 : error_at,
           "a high surrogate needs a low one after it");
    }
    Fail(text_, error_at, "a control character must be escaped in a string");
  }

  JsonText& text_;
  const TakeJsonElement& take_;
  std::exception_ptr take_failure_;
  size_t at_ = 0;  // the end of the last token followed
  Event last_ = Event::kNone;
  std::vector<JsonValue> open_;  // the arrays and objects not yet closed, outermost first
  JsonValue result_;
};

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  for (size_t index = 0; index < member_names.size(); ++index) {
    if (member_names[index] == name) return &items[index];
  }
  return nullptr;
}

JsonValue* JsonValue::Member(std::string_view name) {
  return const_cast<JsonValue*>(std::as_const(*this).Member(name));
}

// On any failure the rest of the input is read first: a read error or text
// that is no UTF-8 further on is what a reader of the whole text reported.
JsonValue ReadJson(const ReadPiece& read, const TakeJsonElement& take) {
  JsonText text(read);
  try {
    JsonReader reader(text, take);
    Json::sax_parse(JsonText::Iterator(text, 0), JsonText::Iterator(), &reader);
    return reader.Finish();
  } catch (...) {
    text.ReadToEnd();
    throw;
  }
}

JsonValue ParseJson(std::string_view text) {
  return ReadJson(PiecesOf(text), nullptr);
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += Json(utf8).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace notavo::cli
