#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/record_list_writer.h"

namespace notavo {

class ByteStream;
class RowSnapshot;
class TField;
class TzebCustomMemTable;

// A save of a table taken at one moment on the table's thread and written
// afterwards, on any thread, while the table goes on changing: what a window
// needs to save without stopping (TzebCustomBinaryStreamFormat::DetachSave
// takes one). The bytes written are those the format's ordinary save would
// have written at the moment the save was taken.
//
// The table must stay open, with the same fields, until the save is
// destroyed, which happens on the table's thread; emptying or closing it
// meanwhile fails (row_snapshot.h).
class DetachedTableSave {
 public:
  DetachedTableSave(TzebCustomMemTable& table, std::string layout_head,
                    std::vector<TField*> columns, std::unique_ptr<RowSnapshot> rows,
                    RecordListOptions options, RecordAcceptance accepts);
  ~DetachedTableSave();
  DetachedTableSave(const DetachedTableSave&) = delete;
  DetachedTableSave& operator=(const DetachedTableSave&) = delete;

  // Writes the whole layout to `target`. Once, on one thread at a time.
  // Fails as the stream does; `target` then holds part of the layout.
  void WriteTo(ByteStream& target, const SaveProgress& progress);

  // After WriteTo: whether the table's SaveLimit left records out.
  bool SavedCompletely() const { return saved_completely_; }

 private:
  TzebCustomMemTable& table_;
  std::string layout_head_;  // signature, version, column and index lists
  std::vector<TField*> columns_;
  std::unique_ptr<RowSnapshot> rows_;
  RecordListOptions options_;
  RecordAcceptance accepts_;
  bool saved_completely_ = false;
};

}  // namespace notavo
