#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/first_failure.h"
#include "storage/stream_format_flags.h"
#include "table/dataset_types.h"

namespace notavo {

class ByteStream;
class MemoryStream;
class TField;
class TzebCustomMemTable;

// A way of writing a whole table to a stream and reading it back. The table
// operations of table_format_io.h run a format through fixed phases: a begin
// phase that prepares the table and the streams, the layout's own steps, and
// an end phase that puts the table back into its normal state, also after a
// failure (and after a begin phase that failed part-way: the end phase undoes
// exactly what the begin phase did). No failure is caught: each reaches the
// caller once the end phase has run.
//
// This base writes and reads no layout; a layout derives from it and fills in
// the definition and record steps (binary_stream_format.h).
//
// While a format runs, the table holds its storage lock and tells its bound
// views nothing; they get one refresh at the end.
class TzebCustomStreamFormat {
 public:
  using FormatEvent = std::function<void(TzebCustomStreamFormat&)>;
  // Turns the layout's bytes into the target's content (OnCompress, source =
  // layout stream, destination = target stream) or back (OnDeCompress, source
  // = target stream, destination = layout stream). The source is positioned
  // where the bytes begin.
  using ConversionEvent =
      std::function<void(TzebCustomMemTable&, ByteStream& source, ByteStream& destination)>;

  TzebCustomStreamFormat();
  virtual ~TzebCustomStreamFormat();
  TzebCustomStreamFormat(const TzebCustomStreamFormat&) = delete;
  TzebCustomStreamFormat& operator=(const TzebCustomStreamFormat&) = delete;

  // Copies the fifteen option sets sfData to sfFromStart; not the options a
  // layout adds, nor the events.
  virtual void Assign(const TzebCustomStreamFormat& source);

  // The version text of the format class.
  std::string Version() const { return VersionText(); }

  // --- options; the defaults are those of the card file's format object
  // Save: data columns are written, and records of every status (without it
  // only records whose status is not 0). Load: data columns receive values.
  TzebStreamFlagsData sfData{sfSaveData, sfLoadData};
  TzebStreamFlagsCalculated sfCalculated;
  TzebStreamFlagsLookup sfLookup;
  // Columns that are not visible are written / receive values.
  TzebStreamFlagsNonVisible sfNonVisible{sfSaveNonVisible, sfLoadNonVisible};
  // Large-object columns are written / receive values.
  TzebStreamFlagsBlobs sfBlobs{sfSaveBlobs, sfLoadBlobs};
  // Column descriptions are written / the table's columns are rebuilt from them.
  TzebStreamFlagsDef sfDef{sfSaveDef, sfLoadDef};
  // Index descriptions are written / would replace the table's index
  // definitions; the memory table keeps no index definitions, so a load reads
  // and drops them and a save writes an empty index list.
  TzebStreamFlagsIndexDef sfIndexDef{sfSaveIndexDef, sfLoadIndexDef};
  // The table's filter is off while saving, so hidden records are written too.
  TzebStreamFlagsFiltered sfFiltered{sfSaveFiltered};
  // A key range / master-detail restriction is lifted while saving; the
  // memory table has neither, so these change nothing.
  TzebStreamFlagsIgnoreRange sfIgnoreRange{sfSaveIgnoreRange};
  TzebStreamFlagsIgnoreMasterDetail sfIgnoreMasterDetail{sfSaveIgnoreMasterDetail};
  // Save: older record versions are written after the current one. A load
  // takes whatever versions a file holds (sfLoadDeltas changes nothing).
  TzebStreamFlagsDeltas sfDeltas;
  // Records inserted and then deleted are written too.
  TzebStreamFlagsDontFilterDeltas sfDontFilterDeltas;
  // Save to the end of the stream / at its position without emptying it;
  // with neither the stream is emptied first.
  TzebStreamFlagsAppend sfAppend;
  // Each column's kind is written (without it every column is "Data");
  // sfLoadFieldKind changes nothing.
  TzebStreamFlagsFieldKind sfFieldKind{sfSaveFieldKind};
  // Reading starts at the beginning of the stream.
  TzebStreamFlagsFromStart sfFromStart{sfLoadFromStart};

  // --- events: none is needed by the card file; they mark where a program may hook in
  FormatEvent OnBeforeSave, OnAfterSave, OnBeforeLoad, OnAfterLoad;
  ConversionEvent OnCompress, OnDeCompress;

  // --- the sequences the table operations run (table_format_io.h)
  void SaveTable(TzebCustomMemTable& table, ByteStream& stream);
  void LoadTable(TzebCustomMemTable& table, ByteStream& stream);

  // --- the state of one run, from its begin phase to its end phase
  ByteStream* TargetStream() const { return run_.target; }
  // The stream the layout steps use: the target stream, or an in-memory
  // stream while OnCompress (saving) or OnDeCompress (loading) is set.
  ByteStream* LayoutStream() const { return run_.layout; }
  // One entry per table column: the column's own index when it takes part, else -1.
  const std::vector<int>& SaveColumns() const { return run_.save_columns; }
  const std::vector<int>& LoadColumns() const { return run_.load_columns; }

  // --- choosing columns
  virtual void PickSaveColumns(TzebCustomMemTable& table);
  // Every table column's display label, in column order.
  virtual void ListTableColumns(TzebCustomMemTable& table, std::vector<std::string>& list);
  // Fills LoadColumns: each listed column is mapped to a table column by
  // MapLoadColumn and takes part when its kind, type and visibility allow.
  virtual void PickLoadColumns(TzebCustomMemTable& table);
  // Which table column receives the values of the listed column at
  // `position`; the base maps none (column_index stays -1).
  virtual void MapLoadColumn(TzebCustomMemTable& table, const std::string& label, int position,
                             int column_count, int& column_index);

 protected:
  virtual std::string VersionText() const;
  virtual void BeginSave(TzebCustomMemTable& table);
  virtual void WriteDefinitions(TzebCustomMemTable& table);
  virtual void WriteRecords(TzebCustomMemTable& table);
  virtual void RunSave(TzebCustomMemTable& table);
  virtual void EndSave(TzebCustomMemTable& table);
  virtual void BeginLoad(TzebCustomMemTable& table);
  virtual void ReadDefinitions(TzebCustomMemTable& table);
  virtual void ReadRecords(TzebCustomMemTable& table);
  virtual void RunLoad(TzebCustomMemTable& table);
  virtual void EndLoad(TzebCustomMemTable& table);

  // The save's end phase from the point where the layout is complete: the
  // filter back, the lock released, the views told; failures join `failure`.
  void RestoreTableAfterSave(TzebCustomMemTable& table, FirstFailure& failure);

 private:
  struct RunState {
    ByteStream* target = nullptr;
    ByteStream* layout = nullptr;
    std::unique_ptr<MemoryStream> own_layout;
    std::vector<int> save_columns;
    std::vector<int> load_columns;
    // What the begin phase changed, so that the end phase undoes exactly that.
    bool controls_disabled = false;
    bool locked = false;
    bool filter_lifted = false;
    bool load_settings_changed = false;
    bool indexes_were_enabled = true;
    TBookmark reposition_bookmark;
  };

  void PrepareSaveLayoutStream();
  void PrepareLoadLayoutStream(TzebCustomMemTable& table);
  void Compress(TzebCustomMemTable& table);
  void Reposition(TzebCustomMemTable& table);
  bool TakesPartInSave(const TField& field) const;
  bool TakesPartInLoad(const TField& field) const;

  RunState run_;
};

}  // namespace notavo
