#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/field_type.h"

namespace notavo {

// A field as the filter language sees it.
struct FilterField {
  std::string name;
  int number = 0;  // the field number that finds the value in a row, from 1
  FieldType type = FieldType::ftUnknown;
  int size = 0;  // characters of a string field; string constants are not cut to it
  FieldKind kind = FieldKind::fkData;
};

// The fields a filter text may name, and the dataset whose name prefixes "not
// found" errors. Names are found without regard to the locale's letter case.
class FilterFieldCatalog {
 public:
  FilterFieldCatalog(std::string dataset_name, std::vector<FilterField> fields)
      : dataset_name_(std::move(dataset_name)), fields_(std::move(fields)) {}

  const std::string& DatasetName() const { return dataset_name_; }

  // The first field of that name, or nullptr.
  const FilterField* Find(std::string_view name) const;

 private:
  std::string dataset_name_;
  std::vector<FilterField> fields_;
};

}  // namespace notavo
