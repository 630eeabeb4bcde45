#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/csv.h"

namespace notavo::cli {

// A JSON value as the tool reads it (RFC 8259). Numbers keep the text they
// were written as.
struct JsonValue {
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's UTF-8, or a number as written
  // An array's elements, or an object's member values in order, whose names
  // member_names holds at the same places.
  std::vector<JsonValue> items;
  std::vector<std::string> member_names;

  // The member of an object with that name, or null when there is none.
  const JsonValue* Member(std::string_view name) const;
  JsonValue* Member(std::string_view name);
};

// Receives the elements of an outermost array one at a time.
using TakeJsonElement = std::function<void(JsonValue&& element)>;

// Reads a JSON text from the pieces `read` gives, as ParseJson reads a whole
// text, with the same rules and messages, holding no more of the text than
// the value being read. With `take`, each element of an outermost array goes
// to it as soon as it is complete, in place of the array keeping it. A
// failure of take's is raised only once the whole text was read and found to
// be JSON, as if the text had been parsed whole before; take sees no element
// after it.
JsonValue ReadJson(const ReadPiece& read, const TakeJsonElement& take);

// Parses a whole JSON text. A byte order mark at the start is skipped, and
// lines and columns count from after it. Input that is not JSON, not valid
// UTF-8, nested deeper than 100 levels, has a number beyond the range of a
// double or an object with a repeated member name raises CommandError "Invalid JSON at line L,
// column C: what was wrong."
JsonValue ParseJson(std::string_view text);

// Appends the UTF-8 text as a JSON string: quoted, with quotes, backslashes
// and control characters escaped. A byte that is no UTF-8 is written as
// U+FFFD, so the output is always JSON.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace notavo::cli
