#pragma once

#include <string_view>

#include "table/field_type.h"
#include "text/value_characters.h"

namespace notavo {

class TField;
class TzebCustomMemTable;
class ValueReader;
class ValueWriter;

// How one column value of a record goes into a data file and comes back, by
// the encoding its type has (file_type_table.h): integer types as integers,
// Boolean as a boolean, Float, LargeInt and the date types as numbers (day
// counts), Currency and BCD as the decimal amount, WideString as the text of
// its UTF-8 bytes, every other type as its characters or bytes.

// Writes the value the field holds in the table's working row; it is not null.
void WriteColumnValue(ValueWriter& writer, TzebCustomMemTable& table, const TField& field);

// Reads a value by the field's type and writes it into the field of the
// table's working row through the field's ordinary setter, which cuts a
// String to its size and at its first zero byte. A date, time or date-time of
// exactly zero clears the field to null instead.
// Values the table cannot hold raise EReadError "Invalid property value": a
// day count outside the years 1 to 9999 or a LargeInt number outside the
// 64-bit range (NaN and infinities included).
//
// For a column of characters, what was read: the text (valid until the
// reader's next call) and what reading it told of its characters; the field
// holds the same text unless its setter cut it. Nothing is told of other
// columns.
struct TextRead {
  std::string_view text;
  ValueCharacters characters = ValueCharacters::kUnknown;
};
TextRead ReadColumnValue(ValueReader& reader, TField& field);

// Reads one value written for a column of the type and drops it.
void SkipColumnValue(ValueReader& reader, FieldType type);

}  // namespace notavo
