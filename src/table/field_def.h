#pragma once

#include <string>
#include <utility>
#include <vector>

#include "table/field_type.h"

namespace notavo {

// The definition of one column: what a table is made of before it opens.
struct TFieldDef {
  TFieldDef() = default;
  TFieldDef(std::string name, FieldType type, int size = 0, bool required = false)
      : Name(std::move(name)), DataType(type), Size(size), Required(required) {}

  std::string Name;
  FieldType DataType = FieldType::ftUnknown;
  int Size = 0;       // string, bytes and BCD types; 0 otherwise
  int Precision = 0;  // BCD only
  bool Required = false;
  bool ReadOnly = false;
  std::string DefaultExpression;     // assigned as text to a new record's field
  std::vector<TFieldDef> ChildDefs;  // ftADT and ftArray only

  // The label shown for the column: the name, as the definition has no label of its own.
  const std::string& DisplayName() const { return Name; }
};

using TFieldDefs = std::vector<TFieldDef>;

}  // namespace notavo
