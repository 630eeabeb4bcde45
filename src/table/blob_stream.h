#pragma once

#include "table/dataset_types.h"
#include "text/memory_stream.h"

namespace notavo {

class TField;
class TzebCustomMemTable;

// A memory stream over one blob field of the table's working row. Opening
// for reading loads the value (the row's own block, else the stored row's);
// opening for writing empties the value. Releasing a modified stream stores
// its bytes in the working row: none stores a null. The stream must not
// outlive the field operation that opened it.
class TzebBlobStream final : public MemoryStream {
 public:
  TzebBlobStream(TzebCustomMemTable& table, TField& field, TBlobStreamMode mode);
  ~TzebBlobStream() override;

  size_t Write(const char* data, size_t size) override;
  bool Modified() const { return modified_; }

 private:
  void Load();
  void Truncate();
  void StoreBytes();

  TzebCustomMemTable& table_;
  TField& field_;
  TBlobStreamMode mode_;
  TzebRow* working_row_ = nullptr;
  uint8_t* slot_ = nullptr;
  TzebRow* stored_row_ = nullptr;
  uint8_t* stored_slot_ = nullptr;
  bool modified_ = false;
};

}  // namespace notavo
