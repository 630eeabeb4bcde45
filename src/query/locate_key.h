#pragma once

#include <string_view>
#include <vector>

#include "table/field_list.h"
#include "table/mem_table.h"
#include "table/variant.h"

namespace notavo {

class TzebMemTable;

// The values a Locate looks for, written once into a row of the table's
// layout, to be held against many rows, stored or not (a row a file is
// read into). The table must outlive it and keep the columns it had when
// the key was made.
class LocateKey {
 public:
  // The key fields as Locate takes them ("ID", "NAME:C;ID"), one value per
  // field, with the options forced on every field. Fails as Locate does: a
  // field the table lacks or cannot compare, too few values.
  LocateKey(TzebMemTable& table, std::string_view key_fields, const std::vector<Variant>& values,
            TLocateOptions options);
  ~LocateKey();
  LocateKey(const LocateKey&) = delete;
  LocateKey& operator=(const LocateKey&) = delete;

  // Whether the row's key fields equal the key's, as Locate compares them.
  bool Matches(TzebRow& row);

  TzebFieldList& Fields() { return fields_; }
  TzebRow* Row() const { return row_; }

 private:
  TzebMemTable& table_;
  TzebFieldList fields_;
  TzebRow* row_;
};

}  // namespace notavo
