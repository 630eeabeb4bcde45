#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/column_description.h"
#include "storage/record_list_writer.h"
#include "storage/stream_format.h"
#include "table/field_type.h"
#include "text/value_characters.h"

namespace notavo {

class DetachedTableSave;
struct TzebRow;
class RecordSink;
class StreamedRecord;
class ValueReader;
class ValueWriter;

// The binary table layout of the data file: the signature "TPF0", the layout
// version, the column list, the index list, the type header and the record
// list, each a tagged value or a list of them (value_writer.h). Saving writes
// version 251. Loading reads every older version by what it lacks
// (layout_version.h), skips the values of columns it does not load, and
// stops after the record list: bytes after it are never read.
//
// A load that fails leaves the table as its end phase finds it: when the
// failure came after the first column had been created, open with the columns
// created so far, holding every record read completely before the failure in
// file order, positioned on the first, with LastAutoInc at the largest ID
// read (one below AutoIncMinValue when none was); when it came inside the
// first column description, closed and empty (the reopening then fails with
// "There must be at least one field", which is the failure reported); when it
// came in the signature or version, or the column list was empty, as the
// caller left it.
class TzebCustomBinaryStreamFormat : public TzebCustomStreamFormat {
 public:
  static constexpr int kDefaultBufferSize = 16384;

  TzebCustomBinaryStreamFormat();
  ~TzebCustomBinaryStreamFormat() override;

  // Records are written in the order of the table's current index; without
  // it in storage order.
  TzebStreamFlagsUsingIndex sfUsingIndex{sfSaveUsingIndex};
  // The type header is written / expected.
  TzebStreamFlagsDataTypeHeader sfDataTypeHeader{sfSaveDataTypeHeader, sfLoadDataTypeHeader};

  // The buffer of the value writer and reader (a load reads in pieces of at
  // least 1 MiB all the same); a value below the default sets the default.
  int BufferSize() const { return buffer_size_; }
  void SetBufferSize(int size);

  // The version number of the file being loaded (100 for a file without one).
  int32_t LayoutVersion() const { return layout_version_; }

  // Reads the stream as LoadTable does, with the same checks, failures and
  // state of the table after them, but hands each record the table's cursor
  // would come to over to the sink (record_sink.h) instead of keeping it: the
  // table ends open with the file's columns and no record. A file that
  // declares indexes is loaded whole all the same, since their keys are
  // checked across all records (a unique index refuses equal keys), and its
  // records are handed over once it is loaded.
  //
  // A failure of the sink's does not end the reading: the sink is told no
  // more, the file is read to its end, and the sink's failure is raised only
  // when the file had none of its own, as if the file had been loaded before
  // the sink saw it.
  void StreamTable(TzebCustomMemTable& table, ByteStream& stream, RecordSink& sink);

  // Takes a save of the table at once, on the table's thread: the layout up
  // to the records goes into memory and the rows to write are fixed as they
  // stand, so that the file can be written on another thread while the table
  // goes on changing (detached_table_save.h). Writes what SaveTable would,
  // for a whole, plain layout: fails (std::logic_error) with sfSaveAppend or
  // sfSaveInsert, OnCompress, OnBeforeSave or OnAfterSave, a filtered table
  // whose filter sfSaveFiltered does not lift, or a Standalone table, whose
  // storage takes no lock for the writer and the table to meet at.
  std::unique_ptr<DetachedTableSave> DetachSave(TzebCustomMemTable& table);

  // The listed column at a position loads into the table column at the same position.
  void MapLoadColumn(TzebCustomMemTable& table, const std::string& label, int position,
                     int column_count, int& column_index) override;

 protected:
  std::string VersionText() const override;
  void BeginSave(TzebCustomMemTable& table) override;
  void WriteDefinitions(TzebCustomMemTable& table) override;
  void WriteRecords(TzebCustomMemTable& table) override;
  void EndSave(TzebCustomMemTable& table) override;
  void BeginLoad(TzebCustomMemTable& table) override;
  void ReadDefinitions(TzebCustomMemTable& table) override;
  void ReadRecords(TzebCustomMemTable& table) override;
  void EndLoad(TzebCustomMemTable& table) override;

 private:
  std::vector<TField*> ChosenColumns(TzebCustomMemTable& table) const;
  RecordListOptions RecordOptions(const TzebCustomMemTable& table) const;
  std::vector<TzebRow*> RowsToSave(TzebCustomMemTable& table) const;
  void ReadColumnList(TzebCustomMemTable& table, std::vector<ColumnDescription>& created,
                      bool& had_entry);
  void ReadIndexList(TzebCustomMemTable& table);
  void ReserveRowsForStream(TzebCustomMemTable& table);
  void ReadTypeHeader();
  void ReadRecord(TzebCustomMemTable& table);
  void StreamRecords(TzebCustomMemTable& table);
  void ReadStreamedRecord(TzebCustomMemTable& table, StreamedRecord& record);
  void OfferRecord(TzebCustomMemTable& table, TzebRow* row);
  // `learnt` (null: nothing is learnt) receives, by field number, what
  // reading told of the characters of each text the row holds as read.
  void ReadRecordVersion(TzebCustomMemTable& table, TzebRow* row,
                         std::vector<ValueCharacters>* learnt);
  void KeepLearnt(const std::vector<ValueCharacters>& learnt, int32_t slot);
  static bool StoresTextRead(TzebCustomMemTable& table, TzebRow* row, const TField& field,
                             std::string_view text);
  void ReadStatus(TzebRow* row);
  FieldType TypeToSkip(TzebCustomMemTable& table, size_t column) const;
  void StoreRecord(TzebCustomMemTable& table, TzebRow* row);
  void ReportLoadProgress(TzebCustomMemTable& table);

  int buffer_size_ = kDefaultBufferSize;
  std::unique_ptr<ValueWriter> writer_;
  std::unique_ptr<ValueReader> reader_;
  int64_t stream_size_ = 0;
  int32_t layout_version_ = 0;
  int record_counter_ = 0;
  std::vector<int32_t> type_header_;
  // What reading told of the texts of the records stored so far, for the table.
  // By field number, then by slot, as TzebCustomMemTable::KnowStoredTextCharacters takes it.
  std::vector<std::vector<ValueCharacters>> loaded_characters_;
  std::vector<ValueCharacters> record_characters_;  // of the record being read
  // Set while StreamTable runs.
  struct Streaming;
  class StreamingScope;
  Streaming* streaming_ = nullptr;
};

// The class the card file places on its main window; it adds nothing.
class TzebBinaryStreamFormat : public TzebCustomBinaryStreamFormat {};

}  // namespace notavo
