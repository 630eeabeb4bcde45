#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "table/date_time.h"
#include "table/field_def.h"

namespace notavo {

class TDataSet;

// A column of an open dataset, through which a value of the current record is
// read or written. Values travel to and from the dataset in the native byte
// form of their type; the typed accessors convert. A field lives from the
// opening of its dataset to the closing; the dataset owns it.
class TField {
 public:
  TField(TDataSet& dataset, const TFieldDef& definition, int field_number);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const { return definition_.Name; }
  // The label shown for the column: its own when it has one, else its name.
  const std::string& DisplayName() const {
    return display_label_.empty() ? definition_.Name : display_label_;
  }
  FieldType DataType() const { return definition_.DataType; }
  int Size() const { return definition_.Size; }
  bool Required() const { return definition_.Required; }
  bool ReadOnly() const { return definition_.ReadOnly; }
  FieldKind Kind() const { return kind_; }
  const std::string& DefaultExpression() const { return definition_.DefaultExpression; }

  // Column settings a view or a data file may carry; none changes a value.
  void SetKind(FieldKind kind) { kind_ = kind; }
  void SetReadOnly(bool read_only) { definition_.ReadOnly = read_only; }
  void SetDefaultExpression(std::string expression) {
    definition_.DefaultExpression = std::move(expression);
  }
  const std::string& DisplayLabel() const { return display_label_; }
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }
  const std::string& EditMask() const { return edit_mask_; }
  void SetEditMask(std::string mask) { edit_mask_ = std::move(mask); }
  // Characters shown; 0 means the type's default.
  int DisplayWidth() const { return display_width_; }
  void SetDisplayWidth(int width) { display_width_ = width; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  int FieldNo() const { return field_number_; }  // 1-based; 0 for calculated fields
  bool IsBlob() const;
  TDataSet& DataSet() const { return dataset_; }
  // Bytes of the native form (a string field's size plus its terminating zero).
  size_t DataSize() const { return data_size_; }

  bool IsNull() const;
  void Clear();

  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  std::string AsString() const;  // a memo's whole text; empty for null

  void SetAsInteger(int32_t value);
  void SetAsLargeInt(int64_t value);
  void SetAsFloat(double value);
  void SetAsDateTime(TDateTime value);
  void SetAsBoolean(bool value);
  // A string field keeps the text up to its size and up to a zero byte.
  void SetAsString(std::string_view value);

  // Reads the native form into destination (DataSize bytes); false for null.
  bool GetData(void* destination) const;
  // Writes the native form from source, or null when source is null.
  void SetData(const void* source);

 private:
  [[noreturn]] void RaiseTypeCast(std::string_view type_name) const;

  TDataSet& dataset_;
  TFieldDef definition_;
  int field_number_;
  FieldKind kind_ = FieldKind::fkData;
  size_t data_size_;
  std::string display_label_;
  std::string edit_mask_;
  int display_width_ = 0;
  bool visible_ = true;
};

// Bytes of a value of the type in a row slot; 0 for refused and block types.
size_t NativeDataSize(FieldType type, int size);

}  // namespace notavo
