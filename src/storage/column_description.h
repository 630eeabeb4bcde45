#pragma once

#include <cstdint>
#include <string>

#include "table/field_type.h"
#include "table/index.h"

namespace notavo {

class TField;
class ValueReader;
class ValueWriter;

// One column as a data file describes it: ten values in this order.
struct ColumnDescription {
  std::string Name;
  FieldType Type = FieldType::ftUnknown;
  int32_t Size = 0;
  std::string DisplayLabel;  // the column's label, or its name when it has none
  std::string EditMask;
  int32_t DisplayWidth = 0;  // the column's own, or its type's default
  bool Required = false;
  bool ReadOnly = false;
  FieldKind Kind = FieldKind::fkData;
  std::string DefaultExpression;
};

// The description of a table column; without with_kind every column is of kind Data.
ColumnDescription DescribeColumn(const TField& field, bool with_kind);

void WriteColumnDescription(ValueWriter& writer, const ColumnDescription& column);

// Reads a description as the layout version wrote it: the kind only from
// version 250, the default expression only from 251. A type name missing
// from the type table or not accepted raises EMemTableError "Unknown field
// type (%s)"; a kind name that matches none counts as Data.
ColumnDescription ReadColumnDescription(ValueReader& reader, int32_t layout_version);

// Reads one index description (name, field list, display name, then the
// descending, case-insensitive, not maintained and unique flags) and drops
// it: the memory table keeps no index definitions.
// An index definition as the file describes it: name, field list, display
// name (the name), then descending, case-insensitive, not maintained, unique.
void WriteIndexDescription(ValueWriter& writer, const TIndexDef& definition);
TIndexDef ReadIndexDescription(ValueReader& reader);

}  // namespace notavo
