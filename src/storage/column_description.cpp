/*
 * Converts table columns and index definitions to and from the values of a data file's column and
 * index lists. DescribeColumn builds a ColumnDescription from a field, and WriteColumnDescription
 * and ReadColumnDescription move its values in one fixed order. The reader skips the values that
 * the given layout version lacks. The index pair writes and reads a name, a field list, a display
 * name and four flags, in the order kIndexFlagsInFileOrder gives.
 */
#include "storage/column_description.h"

#include "storage/file_type_table.h"
#include "storage/layout_version.h"
#include "storage/value_reader.h"
#include "storage/value_writer.h"
#include "table/field.h"

namespace notavo {

ColumnDescription DescribeColumn(const TField& field, bool with_kind) {
  ColumnDescription column;
  column.Name = field.FieldName();
  column.Type = field.DataType();
  column.Size = field.Size();
  column.DisplayLabel = field.DisplayName();
  column.EditMask = field.EditMask();
  // A field with no display width of its own is written with its type's default, so the file never
  // carries a width of 0 for it.
  column.DisplayWidth = field.DisplayWidth() != 0
                            ? field.DisplayWidth()
                            : DefaultDisplayWidth(field.DataType(), field.Size());
  column.Required = field.Required();
  column.ReadOnly = field.ReadOnly();
  column.Kind = with_kind ? field.Kind() : FieldKind::fkData;
  column.DefaultExpression = field.DefaultExpression();
  return column;
}

void WriteColumnDescription(ValueWriter& writer, const ColumnDescription& column) {
  writer.WriteText(column.Name);
  writer.WriteText(FileTypeName(column.Type));
  writer.WriteInteger(column.Size);
  writer.WriteText(column.DisplayLabel);
  writer.WriteText(column.EditMask);
  writer.WriteInteger(column.DisplayWidth);
  writer.WriteBoolean(column.Required);
  writer.WriteBoolean(column.ReadOnly);
  writer.WriteText(FieldKindName(column.Kind));
  writer.WriteText(column.DefaultExpression);
}

ColumnDescription ReadColumnDescription(ValueReader& reader, int32_t layout_version) {
  ColumnDescription column;
  column.Name = reader.ReadText();
  column.Type = FieldTypeFromFileName(reader.ReadTextView());
  column.Size = reader.ReadInteger();
  column.DisplayLabel = reader.ReadText();
  column.EditMask = reader.ReadText();
  column.DisplayWidth = reader.ReadInteger();
  column.Required = reader.ReadBoolean();
  column.ReadOnly = reader.ReadBoolean();
  // Files from older layouts lack these values, so the fields keep the struct's defaults (Data and
  // an empty expression) and the reader stays on the next value.
  if (layout_version >= kFirstVersionWithFieldKind) {
    column.Kind = FieldKindFromName(reader.ReadTextView());
  }
  if (layout_version >= kFirstVersionWithDefaultExpression) {
    column.DefaultExpression = reader.ReadText();
  }
  return column;
}

namespace {
// Reading and writing share this array, so the four booleans always come in the same order.
constexpr TIndexOption kIndexFlagsInFileOrder[] = {ixDescending, ixCaseInsensitive, ixNonMaintained,
                                                   ixUnique};
}  // namespace

void WriteIndexDescription(ValueWriter& writer, const TIndexDef& definition) {
  writer.WriteText(definition.Name);
  writer.WriteText(definition.Fields);
  // The display name slot gets the index name again; ReadIndexDescription reads that slot and
  // drops it.
  writer.WriteText(definition.Name);
  for (TIndexOption flag : kIndexFlagsInFileOrder)
    writer.WriteBoolean((definition.Options & flag) != 0);
}

TIndexDef ReadIndexDescription(ValueReader& reader) {
  TIndexDef definition;
  definition.Name = reader.ReadText();
  definition.Fields = reader.ReadText();
  reader.ReadTextView();
  for (TIndexOption flag : kIndexFlagsInFileOrder) {
    if (reader.ReadBoolean()) definition.Options |= flag;
  }
  return definition;
}

}  // namespace notavo
