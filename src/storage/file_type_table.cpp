/*
 * Maps field types to the names and value encodings the data file uses, and maps names back to
 * types. Both tables are indexed by the enum's numeric value, so their order must follow the enum
 * declarations. Codes beyond a table read as its entry 0. A type name read from a file is accepted
 * only if its encoding is not kNotAccepted, while an unknown kind name falls back to Data.
 */
#include "storage/file_type_table.h"

#include <array>

#include "table/errors.h"
#include "text/escaped_text.h"

namespace notavo {

namespace {

struct FileType {
  std::string_view name;
  FileValueEncoding encoding;
};

using enum FileValueEncoding;

// Indexed by type code.
constexpr std::array<FileType, kFieldTypeCount> kFileTypes = {{
    {"Unknown", kNotAccepted},
    {"String", kText},
    {"SmallInt", kInteger},
    {"Integer", kInteger},
    {"Word", kInteger},
    {"Boolean", kBoolean},
    {"Float", kNumber},
    {"Currency", kDecimalAmount},
    {"BCD", kDecimalAmount},
    {"Date", kNumber},
    {"Time", kNumber},
    {"DateTime", kNumber},
    {"Bytes", kBytesInText},
    {"VarBytes", kBytesInText},
    {"AutoInc", kInteger},
    {"Blob", kBytesInText},
    {"Memo", kText},
    {"Graphic", kBytesInText},
    {"FmtMemo", kText},
    {"ParadoxOle", kBytesInText},
    {"dBaseOle", kBytesInText},
    {"TypedBinary", kBytesInText},
    {"Cursor", kNotAccepted},
    {"FixedChar", kText},
    {"WideString", kUtf8InText},
    {"LargeInt", kNumber},
    {"ADT", kText},
    {"Array", kText},
    {"Reference", kNotAccepted},
    {"DataSet", kNotAccepted},
    {"HugeBlob", kBytesInText},
    {"HugeClob", kText},
    {"Variant", kNotAccepted},
    {"Interface", kNotAccepted},
    {"Dispatch", kNotAccepted},
    {"Guid", kText},
    {"SQLTimeStamp", kText},
    {"FMTBcdField", kText},
}};

// Indexed by FieldKind.
constexpr std::array<std::string_view, 5> kKindNames = {"Data", "Calculated", "Lookup",
                                                        "InternalCalc", "Aggregate"};

const FileType& FileTypeOf(FieldType type) {
  auto code = static_cast<size_t>(type);
  // An out-of-range code gives "Unknown" with kNotAccepted.
  return kFileTypes[code < kFileTypes.size() ? code : 0];
}

}  // namespace

std::string_view FileTypeName(FieldType type) {
  return FileTypeOf(type).name;
}

FileValueEncoding FileEncodingOf(FieldType type) {
  return FileTypeOf(type).encoding;
}

FieldType FieldTypeFromFileName(std::string_view name) {
  for (size_t code = 0; code < kFileTypes.size(); ++code) {
    // Matching is exact and case-sensitive. Names such as "Cursor" exist in the table but are
    // refused, because their encoding is kNotAccepted.
    if (kFileTypes[code].name == name && kFileTypes[code].encoding != kNotAccepted) {
      return static_cast<FieldType>(code);
    }
  }
  // The name comes from the file, which may be damaged.
  throw EMemTableError(FormatMessage(kUnknownFieldType, {EscapeControlCharacters(name)}));
}

std::string_view FieldKindName(FieldKind kind) {
  auto index = static_cast<size_t>(kind);
  // An out-of-range kind gives "Data".
  return kKindNames[index < kKindNames.size() ? index : 0];
}

FieldKind FieldKindFromName(std::string_view name) {
  for (size_t index = 0; index < kKindNames.size(); ++index) {
    if (kKindNames[index] == name) return static_cast<FieldKind>(index);
  }
  // An unknown or damaged kind name gives fkData instead of raising an error.
  return FieldKind::fkData;
}

int DefaultDisplayWidth(FieldType type, int size) {
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
      // Text types are as wide as their size, so a String of size 40 shows 40 wide.
      return size;
    case FieldType::ftDateTime:
      return 18;
    default:
      // Every other type, including an unknown one, is 10 wide.
      return 10;
  }
}

}  // namespace notavo
