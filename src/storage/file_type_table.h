#pragma once

#include <string_view>

#include "table/field_type.h"

namespace notavo {

// How the data file names column types and kinds and writes their values.
// Names are matched exactly, letter case included. The type codes are the
// FieldType numbers.

// How a column's values are written.
enum class FileValueEncoding : uint8_t {
  kNotAccepted,    // a column of this type makes a file fail to load
  kInteger,        // SmallInt, Integer, Word, AutoInc
  kBoolean,        // Boolean
  kNumber,         // Float, LargeInt; Date, Time and DateTime as day counts
  kDecimalAmount,  // Currency, BCD: the amount as a number (ValueWriter::WriteCurrency)
  kUtf8InText,     // WideString: its UTF-8 bytes, each written as a Windows-1252 character
  kBytesInText,    // Bytes, VarBytes and binary blobs: each byte written as a
                   // Windows-1252 character, as the file has always carried them
  kText,           // every other type: its characters (UTF-8)
};

inline constexpr char kUnknownFieldType[] = "Unknown field type (%s)";

// "String", "SmallInt", ..., "HugeBlob", "SQLTimeStamp", "FMTBcdField".
std::string_view FileTypeName(FieldType type);
FileValueEncoding FileEncodingOf(FieldType type);

// The type a column description names. A name missing from the table, or
// naming a type that is not accepted, raises EMemTableError "Unknown field
// type (%s)" with the name as read.
FieldType FieldTypeFromFileName(std::string_view name);

// "Data", "Calculated", "Lookup", "InternalCalc", "Aggregate".
std::string_view FieldKindName(FieldKind kind);
// A name that matches none of the five counts as "Data".
FieldKind FieldKindFromName(std::string_view name);

// The display width a column has when it sets none of its own: its size for
// String, FixedChar and WideString, 18 for DateTime, 10 otherwise.
int DefaultDisplayWidth(FieldType type, int size);

}  // namespace notavo
