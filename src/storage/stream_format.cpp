/*
 * Runs a stream format's save and load sequences in three phases. The begin phase disables the
 * table's controls, takes its storage lock and prepares the layout stream, recording each change
 * in run_. Then the layout's definition and record steps run. The end phase undoes exactly the
 * recorded changes. Each cleanup step runs inside a FirstFailure, so one failing step does not
 * skip the rest, and the collected error is rethrown at the end. Column choice maps each column to
 * a table field index or -1 according to the option flag sets; this base writes and reads no
 * layout and maps no load column.
 */
#include "storage/stream_format.h"

#include "table/errors.h"
#include "table/mem_table.h"
#include "text/memory_stream.h"

namespace notavo {

TzebCustomStreamFormat::TzebCustomStreamFormat() = default;

TzebCustomStreamFormat::~TzebCustomStreamFormat() = default;

// run_ is left alone, so an Assign during a run does not disturb the streams or column maps in
// use.
void TzebCustomStreamFormat::Assign(const TzebCustomStreamFormat& source) {
  sfData = source.sfData;
  sfCalculated = source.sfCalculated;
  sfLookup = source.sfLookup;
  sfNonVisible = source.sfNonVisible;
  sfBlobs = source.sfBlobs;
  sfDef = source.sfDef;
  sfIndexDef = source.sfIndexDef;
  sfFiltered = source.sfFiltered;
  sfIgnoreRange = source.sfIgnoreRange;
  sfIgnoreMasterDetail = source.sfIgnoreMasterDetail;
  sfDeltas = source.sfDeltas;
  sfDontFilterDeltas = source.sfDontFilterDeltas;
  sfAppend = source.sfAppend;
  sfFieldKind = source.sfFieldKind;
  sfFromStart = source.sfFromStart;
}

std::string TzebCustomStreamFormat::VersionText() const {
  return "1.00";
}

// ---------------------------------------------------------------- the sequences

void TzebCustomStreamFormat::SaveTable(TzebCustomMemTable& table, ByteStream& stream) {
  // run_ is cleared before and after each run, so a reused format starts with no leftover stream,
  // columns or undo flags, and TargetStream is null between runs.
  run_ = RunState{};
  run_.target = &stream;
  FirstFailure failure;
  // Begin and run share one Run, so a failed begin skips the layout steps; EndSave gets its own
  // Run and still undoes whatever BeginSave managed to record.
  failure.Run([&] {
    BeginSave(table);
    RunSave(table);
  });
  failure.Run([&] { EndSave(table); });
  run_ = RunState{};
  failure.RethrowIfAny();
}

void TzebCustomStreamFormat::LoadTable(TzebCustomMemTable& table, ByteStream& stream) {
  run_ = RunState{};
  run_.target = &stream;
  FirstFailure failure;
  failure.Run([&] {
    BeginLoad(table);
    RunLoad(table);
  });
  failure.Run([&] { EndLoad(table); });
  run_ = RunState{};
  failure.RethrowIfAny();
}

// ---------------------------------------------------------------- choosing columns

bool TzebCustomStreamFormat::TakesPartInSave(const TField& field) const {
  // A blob is dropped at once when blobs are not saved; when they are, it takes part whatever its
  // kind's flag says, unless it is an aggregate or hidden. Example: a visible data blob with
  // sfSaveBlobs but no sfSaveData still gives true.
  bool takes_part = false;
  if (field.IsBlob()) {
    if (!sfBlobs.Contains(sfSaveBlobs)) return false;
    takes_part = true;
  }
  switch (field.Kind()) {
    case FieldKind::fkData:
    case FieldKind::fkInternalCalc:
      if (sfData.Contains(sfSaveData)) takes_part = true;
      break;
    case FieldKind::fkCalculated:
      if (sfCalculated.Contains(sfSaveCalculated)) takes_part = true;
      break;
    case FieldKind::fkLookup:
      if (sfLookup.Contains(sfSaveLookup)) takes_part = true;
      break;
    case FieldKind::fkAggregate:
      takes_part = false;
      break;
  }
  if (!field.Visible() && !sfNonVisible.Contains(sfSaveNonVisible)) takes_part = false;
  return takes_part;
}

bool TzebCustomStreamFormat::TakesPartInLoad(const TField& field) const {
  // Here the kind's flag decides first, and the blob and visibility checks can only take a column
  // away; a data blob needs both sfLoadData and sfLoadBlobs.
  bool takes_part = false;
  switch (field.Kind()) {
    case FieldKind::fkData:
    case FieldKind::fkInternalCalc:
      takes_part = sfData.Contains(sfLoadData);
      break;
    case FieldKind::fkCalculated:
      takes_part = sfCalculated.Contains(sfLoadCalculated);
      break;
    case FieldKind::fkLookup:
      takes_part = sfLookup.Contains(sfLoadLookup);
      break;
    case FieldKind::fkAggregate:
      break;
  }
  if (field.IsBlob() && !sfBlobs.Contains(sfLoadBlobs)) takes_part = false;
  if (!field.Visible() && !sfNonVisible.Contains(sfLoadNonVisible)) takes_part = false;
  return takes_part;
}

void TzebCustomStreamFormat::PickSaveColumns(TzebCustomMemTable& table) {
  const auto& fields = table.Fields();
  // Left-out columns keep -1, so the vector always matches the field list's length and positions.
  run_.save_columns.assign(fields.size(), -1);
  for (size_t index = 0; index < fields.size(); ++index) {
    if (TakesPartInSave(*fields[index])) run_.save_columns[index] = static_cast<int>(index);
  }
}

void TzebCustomStreamFormat::ListTableColumns(TzebCustomMemTable& table,
                                              std::vector<std::string>& list) {
  list.clear();
  for (const auto& field : table.Fields()) list.push_back(field->DisplayName());
}

void TzebCustomStreamFormat::PickLoadColumns(TzebCustomMemTable& table) {
  std::vector<std::string> labels;
  ListTableColumns(table, labels);
  const auto& fields = table.Fields();
  // Indexed by listed position but sized by field count; the loop stops at the smaller of the two
  // counts, so extra listed columns are never mapped.
  run_.load_columns.assign(fields.size(), -1);
  const int count = static_cast<int>(labels.size());
  for (int position = 0; position < count && position < static_cast<int>(fields.size());
       ++position) {
    int column = -1;
    MapLoadColumn(table, labels[static_cast<size_t>(position)], position, count, column);
    // No mapping (-1) or one outside the field list leaves the position at -1 instead of failing.
    if (column < 0 || column >= static_cast<int>(fields.size())) continue;
    // The mapped field's flags decide, not those of the field at this position.
    if (TakesPartInLoad(*fields[static_cast<size_t>(column)])) {
      run_.load_columns[static_cast<size_t>(position)] = column;
    }
  }
}

// With this base every entry stays -1, so RunLoad fails with "Couldnt determine field count for
// load."
void TzebCustomStreamFormat::MapLoadColumn(TzebCustomMemTable& /*table*/,
                                           const std::string& /*label*/, int /*position*/,
                                           int /*column_count*/, int& /*column_index*/) {}

// ---------------------------------------------------------------- saving

void TzebCustomStreamFormat::BeginSave(TzebCustomMemTable& table) {
  // Each change is flagged right after it is made, so a failure later in this phase leaves EndSave
  // an exact record of what to undo.
  table.DisableControls();
  run_.controls_disabled = true;
  table.Common().Lock();
  run_.locked = true;
  table.ReportProgress(0, mtpcSave);
  // Only a filter this phase switched off is switched back on afterwards.
  if (sfFiltered.Contains(sfSaveFiltered) && table.Filtered()) {
    // Marked before the switch: a switch that fails half-way is still put back.
    run_.filter_lifted = true;
    table.SetFiltered(false);
  }
  PrepareSaveLayoutStream();
  PickSaveColumns(table);
  table.UpdateNeedsFiltering();
}

void TzebCustomStreamFormat::PrepareSaveLayoutStream() {
  // With OnCompress set, the layout is built in memory and only Compress writes the target; the
  // append and insert options then position that fresh memory stream.
  if (OnCompress) {
    run_.own_layout = std::make_unique<MemoryStream>();
    run_.layout = run_.own_layout.get();
  } else {
    run_.layout = run_.target;
  }
  // sfSaveAppend wins over sfSaveInsert; insert alone writes from the current position; with
  // neither, the stream is cut to 0 bytes.
  if (sfAppend.Contains(sfSaveAppend)) {
    run_.layout->SetPosition(run_.layout->Size());
  } else if (!sfAppend.Contains(sfSaveInsert)) {
    run_.layout->SetSize(0);
    run_.layout->SetPosition(0);
  }
}

void TzebCustomStreamFormat::WriteDefinitions(TzebCustomMemTable& /*table*/) {}

void TzebCustomStreamFormat::WriteRecords(TzebCustomMemTable& /*table*/) {}

// A failure in the definitions or records skips OnAfterSave.
void TzebCustomStreamFormat::RunSave(TzebCustomMemTable& table) {
  if (OnBeforeSave) OnBeforeSave(*this);
  WriteDefinitions(table);
  WriteRecords(table);
  if (OnAfterSave) OnAfterSave(*this);
}

void TzebCustomStreamFormat::EndSave(TzebCustomMemTable& table) {
  FirstFailure failure;
  // A failed compression still lets the table be restored, and its error reaches the caller
  // afterwards.
  failure.Run([&] { Compress(table); });
  RestoreTableAfterSave(table, failure);
  failure.RethrowIfAny();
}

void TzebCustomStreamFormat::Compress(TzebCustomMemTable& table) {
  if (!run_.own_layout || !OnCompress) return;
  // The layout steps leave the memory stream at its end; the conversion's source must start where
  // the bytes begin.
  run_.own_layout->SetPosition(0);
  OnCompress(table, *run_.own_layout, *run_.target);
}

void TzebCustomStreamFormat::RestoreTableAfterSave(TzebCustomMemTable& table,
                                                   FirstFailure& failure) {
  // Each flag is cleared before its undo step, so the same change is never undone twice; the
  // filter comes back and 100% is reported while the lock is still held.
  if (run_.filter_lifted) {
    run_.filter_lifted = false;
    failure.Run([&] { table.SetFiltered(true); });
  }
  failure.Run([&] { table.ReportProgress(100, mtpcSave); });
  if (run_.locked) {
    run_.locked = false;
    table.Common().Unlock();
  }
  failure.Run([&] { table.UpdateNeedsFiltering(); });
  if (run_.controls_disabled) {
    run_.controls_disabled = false;
    failure.Run([&] { table.EnableControls(); });
  }
  // The in-memory layout is released only here, after Compress has copied it.
  run_.own_layout.reset();
  run_.layout = nullptr;
}

// ---------------------------------------------------------------- loading

void TzebCustomStreamFormat::BeginLoad(TzebCustomMemTable& table) {
  table.DisableControls();
  run_.controls_disabled = true;
  table.Common().Lock();
  run_.locked = true;
  // The prior setting is kept so EndLoad can restore it; indexes stay off during reading and are
  // rebuilt once at the end.
  run_.indexes_were_enabled = table.EnableIndexes;
  run_.load_settings_changed = true;
  table.EnableIndexes = false;
  table.SuppressReadOnlyCheck = true;
  table.KeepLoadedAutoInc = true;
  // The bookmark is taken only for an open, non-empty table with AutoReposition; left empty,
  // Reposition goes to the first record.
  if (table.Active() && table.AutoReposition && !table.IsEmpty()) {
    run_.reposition_bookmark = table.GetBookmark();
  }
  table.ReportProgress(0, mtpcLoad);
  PrepareLoadLayoutStream(table);
}

void TzebCustomStreamFormat::PrepareLoadLayoutStream(TzebCustomMemTable& table) {
  // With OnDeCompress, the whole target is decoded into memory up front and the layout steps read
  // only from that stream; without it, from_start rewinds the target itself.
  const bool from_start = sfFromStart.Contains(sfLoadFromStart);
  if (!OnDeCompress) {
    run_.layout = run_.target;
    if (from_start) run_.layout->SetPosition(0);
    return;
  }
  run_.own_layout = std::make_unique<MemoryStream>();
  run_.layout = run_.own_layout.get();
  if (from_start) run_.target->SetPosition(0);
  OnDeCompress(table, *run_.target, *run_.own_layout);
  run_.own_layout->SetPosition(0);
}

void TzebCustomStreamFormat::ReadDefinitions(TzebCustomMemTable& /*table*/) {}

void TzebCustomStreamFormat::ReadRecords(TzebCustomMemTable& /*table*/) {}

void TzebCustomStreamFormat::RunLoad(TzebCustomMemTable& table) {
  if (OnBeforeLoad) OnBeforeLoad(*this);
  ReadDefinitions(table);
  PickLoadColumns(table);
  bool any_column = false;
  // At least one listed column must map to a table field; otherwise the load fails before any
  // record is read, and EndLoad still runs.
  for (int column : run_.load_columns) any_column = any_column || column >= 0;
  if (!any_column) throw EMemTableError("Couldnt determine field count for load.");
  ReadRecords(table);
  if (OnAfterLoad) OnAfterLoad(*this);
}

void TzebCustomStreamFormat::EndLoad(TzebCustomMemTable& table) {
  FirstFailure failure;
  // The settings are restored even when the load left the table closed.
  if (run_.load_settings_changed) {
    run_.load_settings_changed = false;
    table.EnableIndexes = run_.indexes_were_enabled;
    table.SuppressReadOnlyCheck = false;
    table.KeepLoadedAutoInc = false;
  }
  // The rebuild happens under the lock; Reposition runs after unlocking; all steps needing an open
  // table are skipped when it is closed.
  if (table.Active()) failure.Run([&] { table.RebuildIndexes(); });
  if (run_.locked) {
    run_.locked = false;
    table.Common().Unlock();
  }
  if (table.Active()) failure.Run([&] { Reposition(table); });
  if (run_.controls_disabled) {
    run_.controls_disabled = false;
    failure.Run([&] { table.EnableControls(); });
  }
  failure.Run([&] { table.ReportProgress(100, mtpcLoad); });
  if (table.Active()) failure.Run([&] { table.Refresh(); });
  run_.own_layout.reset();
  run_.layout = nullptr;
  failure.RethrowIfAny();
}

void TzebCustomStreamFormat::Reposition(TzebCustomMemTable& table) {
  // The saved record may no longer exist after the load; then the cursor goes to the first record.
  if (!run_.reposition_bookmark.empty() && table.BookmarkValid(run_.reposition_bookmark)) {
    table.GotoBookmark(run_.reposition_bookmark);
  } else {
    table.First();
  }
}

}  // namespace notavo
