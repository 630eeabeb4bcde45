#include "storage/binary_stream_format.h"

#include <algorithm>
#include <stdexcept>

#include "storage/column_value.h"
#include "storage/detached_table_save.h"
#include "storage/first_failure.h"
#include "storage/layout_version.h"
#include "storage/record_sink.h"
#include "storage/value_reader.h"
#include "storage/value_writer.h"
#include "table/errors.h"
#include "table/mem_table.h"
#include "table/row_snapshot.h"
#include "table/temporary_state.h"
#include "text/byte_stream.h"
#include "text/character_rules.h"
#include "text/escaped_text.h"
#include "text/memory_stream.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

// The longest string, byte or BCD column a file may describe; longer sizes
// would make every row of the table huge.
constexpr int32_t kLongestStringSize = 8192;
constexpr int32_t kLargestBcdSize = 32;
constexpr int32_t kGuidSize = 38;
constexpr int kProgressStep = 100;
// A load reads the file in pieces at least this large: with the buffer's
// 16 KiB a large card file cost thousands of system calls, and the reader
// never interprets bytes past the last value asked for, so the piece size
// changes nothing else.
constexpr size_t kLoadReadPiece = size_t{1} << 20;
// A save hands the file its bytes in pieces this large, for the same reason;
// a piece is written whole or the save fails as before.
constexpr size_t kSaveWritePiece = size_t{1} << 20;

bool SizeFitsType(FieldType type, int32_t size) {
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
      return size >= 0 && size <= kLongestStringSize;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
      return size >= 0 && size <= kLargestBcdSize;
    case FieldType::ftGuid:
      return size == 0 || size == kGuidSize;
    case FieldType::ftArray:
      return size >= 0 && size <= ZEB_MAX_FIELDS;
    default:
      return IsBlobType(type) ? size >= 0 : size == 0;
  }
}

// Adds the definition of a column a file describes, refusing what the table
// cannot hold: an empty or repeated name, a size the type does not take, more
// columns than a row has room for.
void AddColumnDefinition(TzebCustomMemTable& table, const ColumnDescription& column) {
  TFieldDefs& definitions = table.FieldDefs();
  if (definitions.size() >= static_cast<size_t>(ZEB_MAX_FIELDS)) {
    throw EMemTableError("Too many fielddefs. Please raise ZEB_MAX_FIELDS value.");
  }
  if (column.Name.empty()) DatabaseError("Field name missing", table.Name());
  for (const TFieldDef& definition : definitions) {
    if (SameText(definition.Name, column.Name)) {
      DatabaseError(
          FormatMessage("Duplicate field name '%s'", {EscapeControlCharacters(column.Name)}),
          table.Name());
    }
  }
  if (!SizeFitsType(column.Type, column.Size)) {
    DatabaseError(
        FormatMessage("Invalid field size %d for field '%s'",
                      {std::to_string(column.Size), EscapeControlCharacters(column.Name)}),
        table.Name());
  }
  TFieldDef definition(column.Name, column.Type, column.Size, column.Required);
  definition.ReadOnly = column.ReadOnly;
  definition.DefaultExpression = column.DefaultExpression;
  definitions.push_back(std::move(definition));
}

// Opens the table with the columns defined so far and gives each the
// settings its description carried; the framework creates the column
// objects only when the table opens.
void OpenWithColumns(TzebCustomMemTable& table, const std::vector<ColumnDescription>& created) {
  table.Open();
  const auto& fields = table.Fields();
  for (size_t index = 0; index < created.size() && index < fields.size(); ++index) {
    TField& field = *fields[index];
    field.SetKind(created[index].Kind);
    field.SetDisplayLabel(created[index].DisplayLabel);
    field.SetEditMask(created[index].EditMask);
    field.SetDisplayWidth(created[index].DisplayWidth);
  }
}


// The rows of the record being read, newest version first. They are freed
// with their blocks unless the record is handed over to the storage.
class RecordVersions {
 public:
  explicit RecordVersions(TzebCommon& common) : common_(common), head_(common.AllocLoadedRow()) {}
  ~RecordVersions() {
    for (TzebRow* row = head_; row != nullptr;) {
      TzebRow* older = row->PriorVersion;
      common_.FreeRow(row, TzebCommon::RowParts::kWithBlocks);
      row = older;
    }
  }
  RecordVersions(const RecordVersions&) = delete;
  RecordVersions& operator=(const RecordVersions&) = delete;

  // The row of the next version: the head first, then each time a new row
  // linked from the previous one as its PriorVersion.
  TzebRow* NextVersion() {
    if (last_ == nullptr) return last_ = head_;
    last_->PriorVersion = common_.AllocLoadedRow();
    return last_ = last_->PriorVersion;
  }
  TzebRow* Head() const { return head_; }
  void Release() { head_ = nullptr; }

 private:
  TzebCommon& common_;
  TzebRow* head_;
  TzebRow* last_ = nullptr;
};

}  // namespace

// The rows a streamed record is read into, kept from one record to the
// next: the newest version, which the sink sees, and one row for the older
// versions, which are read (and so checked) but never handed over. Their
// values live on the heap, not in the load's arenas, and go with the next
// record.
class StreamedRecord {
 public:
  explicit StreamedRecord(const TzebCommon& common)
      : common_(common), newest_(common.AllocRow()), older_(common.AllocRow()) {}
  ~StreamedRecord() {
    common_.FreeRow(newest_, TzebCommon::RowParts::kWithBlocks);
    common_.FreeRow(older_, TzebCommon::RowParts::kWithBlocks);
  }
  StreamedRecord(const StreamedRecord&) = delete;
  StreamedRecord& operator=(const StreamedRecord&) = delete;

  // The newest version's row, emptied for the next record.
  TzebRow* StartNewest() { return Emptied(newest_); }
  // The row of an older version, emptied.
  TzebRow* StartOlder() { return Emptied(older_); }
  TzebRow* Newest() const { return newest_; }

 private:
  TzebRow* Emptied(TzebRow* row) const {
    common_.FreeVarData(row);
    common_.ResetRow(row);
    return row;
  }

  const TzebCommon& common_;
  TzebRow* newest_;
  TzebRow* older_;
};

struct TzebCustomBinaryStreamFormat::Streaming {
  RecordSink& sink;
  FirstFailure sink_failure;
  bool records_streamed = false;
};

// Points the format at the streaming run for a scope, and at none when it ends.
class TzebCustomBinaryStreamFormat::StreamingScope {
 public:
  StreamingScope(Streaming*& slot, Streaming& streaming) : slot_(slot) { slot_ = &streaming; }
  ~StreamingScope() { slot_ = nullptr; }
  StreamingScope(const StreamingScope&) = delete;
  StreamingScope& operator=(const StreamingScope&) = delete;

 private:
  Streaming*& slot_;
};

TzebCustomBinaryStreamFormat::TzebCustomBinaryStreamFormat() = default;

TzebCustomBinaryStreamFormat::~TzebCustomBinaryStreamFormat() = default;

void TzebCustomBinaryStreamFormat::SetBufferSize(int size) {
  buffer_size_ = std::max(size, kDefaultBufferSize);
}

std::string TzebCustomBinaryStreamFormat::VersionText() const {
  return "3.00";
}

void TzebCustomBinaryStreamFormat::MapLoadColumn(TzebCustomMemTable& /*table*/,
                                                 const std::string& /*label*/, int position,
                                                 int /*column_count*/, int& column_index) {
  column_index = position;
}

std::vector<TField*> TzebCustomBinaryStreamFormat::ChosenColumns(TzebCustomMemTable& table) const {
  std::vector<TField*> columns;
  for (int index : SaveColumns()) {
    if (index >= 0) columns.push_back(table.Fields()[static_cast<size_t>(index)].get());
  }
  return columns;
}

// ---------------------------------------------------------------- saving

void TzebCustomBinaryStreamFormat::BeginSave(TzebCustomMemTable& table) {
  TzebCustomStreamFormat::BeginSave(table);
  writer_ = std::make_unique<ValueWriter>(
      *LayoutStream(), std::max(static_cast<size_t>(buffer_size_), kSaveWritePiece));
  writer_->WriteSignature();
  writer_->WriteInteger(kCurrentLayoutVersion);
}

void TzebCustomBinaryStreamFormat::WriteDefinitions(TzebCustomMemTable& table) {
  writer_->WriteListBegin();
  if (sfDef.Contains(sfSaveDef)) {
    const bool with_kind = sfFieldKind.Contains(sfSaveFieldKind);
    for (TField* field : ChosenColumns(table)) {
      WriteColumnDescription(*writer_, DescribeColumn(*field, with_kind));
    }
  }
  writer_->WriteListEnd();
  writer_->WriteListBegin();
  if (sfIndexDef.Contains(sfSaveIndexDef)) {
    for (const TIndexDef& definition : table.IndexDefs().Items())
      WriteIndexDescription(*writer_, definition);
  }
  writer_->WriteListEnd();
}

RecordListOptions TzebCustomBinaryStreamFormat::RecordOptions(
    const TzebCustomMemTable& table) const {
  RecordListOptions options;
  options.TypeHeader = sfDataTypeHeader.Contains(sfSaveDataTypeHeader);
  options.UnmodifiedRows = sfData.Contains(sfSaveData);
  options.InsertedThenDeleted = sfDontFilterDeltas.Contains(sfSaveDontFilterDeltas);
  options.OlderVersions = sfDeltas.Contains(sfSaveDeltas);
  options.Limit = table.SaveLimit;
  return options;
}

// Storage order has empty slots where rows were removed; the record list
// passes them over.
std::vector<TzebRow*> TzebCustomBinaryStreamFormat::RowsToSave(TzebCustomMemTable& table) const {
  return sfUsingIndex.Contains(sfSaveUsingIndex) ? table.CurrentIndex().References
                                                 : table.Common().Rows();
}

void TzebCustomBinaryStreamFormat::WriteRecords(TzebCustomMemTable& table) {
  writer_->Flush();
  const RowSnapshot rows(table.Common(), RowsToSave(table));
  table.SavedCompletely = false;
  table.SavedCompletely = WriteRecordList(
      *LayoutStream(), table, ChosenColumns(table), rows, RecordOptions(table),
      [&table](TzebRow& row) { return table.AcceptRecord(&row, false); },
      [&table](int percent) { table.ReportProgress(percent, mtpcSave); });
}

std::unique_ptr<DetachedTableSave> TzebCustomBinaryStreamFormat::DetachSave(
    TzebCustomMemTable& table) {
  if (sfAppend.Contains(sfSaveAppend) || sfAppend.Contains(sfSaveInsert) || OnCompress ||
      OnBeforeSave || OnAfterSave || (table.Filtered() && !sfFiltered.Contains(sfSaveFiltered)) ||
      table.Standalone()) {
    throw std::logic_error("A detached save writes a whole, plain layout of every row.");
  }
  PickSaveColumns(table);
  MemoryStream head;
  writer_ = std::make_unique<ValueWriter>(head);
  writer_->WriteSignature();
  writer_->WriteInteger(kCurrentLayoutVersion);
  WriteDefinitions(table);
  writer_->Flush();
  writer_.reset();
  // A save lifts the filter: what hides a row then is its status alone.
  const TzebRowStatuses statuses = table.VisibleStatuses;
  return std::make_unique<DetachedTableSave>(
      table, std::move(head.Buffer()), ChosenColumns(table),
      std::make_unique<RowSnapshot>(table.Common(), RowsToSave(table)), RecordOptions(table),
      [statuses](TzebRow& row) {
        return statuses == 0 || (statuses & StatusBit(static_cast<TzebRowStatus>(row.RowStatus)));
      });
}

void TzebCustomBinaryStreamFormat::EndSave(TzebCustomMemTable& table) {
  FirstFailure failure;
  if (writer_) failure.Run([&] { writer_->Flush(); });
  writer_.reset();
  if (!failure.Happened()) {
    TzebCustomStreamFormat::EndSave(table);
    return;
  }
  // The layout is incomplete, so it is not handed to OnCompress.
  RestoreTableAfterSave(table, failure);
  failure.RethrowIfAny();
}

// ---------------------------------------------------------------- loading

void TzebCustomBinaryStreamFormat::BeginLoad(TzebCustomMemTable& table) {
  TzebCustomStreamFormat::BeginLoad(table);
  stream_size_ = LayoutStream()->Size();
  record_counter_ = 0;
  type_header_.clear();
  reader_ = std::make_unique<ValueReader>(
      *LayoutStream(), std::max(static_cast<size_t>(buffer_size_), kLoadReadPiece));
  reader_->ReadSignature();
  layout_version_ =
      reader_->PeekTag() == ValueTag::kList ? kUnnumberedLayoutVersion : reader_->ReadInteger();
}

void TzebCustomBinaryStreamFormat::ReadDefinitions(TzebCustomMemTable& table) {
  std::vector<ColumnDescription> created;
  bool had_entry = false;
  try {
    ReadColumnList(table, created, had_entry);
    if (layout_version_ >= kFirstVersionWithIndexList) ReadIndexList(table);
  } catch (...) {
    // The table opens with what was read; when that fails too (no column
    // was complete), the opening's failure is the one reported.
    if (had_entry) OpenWithColumns(table, created);
    throw;
  }
  if (had_entry) OpenWithColumns(table, created);
}

void TzebCustomBinaryStreamFormat::ReadColumnList(TzebCustomMemTable& table,
                                                  std::vector<ColumnDescription>& created,
                                                  bool& had_entry) {
  const bool load_definitions = sfDef.Contains(sfLoadDef);
  reader_->ReadListBegin();
  while (!reader_->EndOfList()) {
    if (!had_entry && load_definitions) {
      table.Close();
      table.FieldDefs().clear();
    }
    had_entry = true;
    ColumnDescription column = ReadColumnDescription(*reader_, layout_version_);
    if (!load_definitions) continue;
    AddColumnDefinition(table, column);
    created.push_back(std::move(column));
  }
  reader_->ReadListEnd();
}

// Grows the row list once, for as many rows as the stream could hold with 2
// per cent to spare, instead of row by row.
void TzebCustomBinaryStreamFormat::ReserveRowsForStream(TzebCustomMemTable& table) {
  const size_t data_size = table.Common().DataSize();
  if (data_size == 0 || stream_size_ <= 0) return;
  const size_t estimate = static_cast<size_t>(stream_size_) / data_size;
  table.Common().ReserveRows(table.Common().Rows().size() + estimate + estimate / 50);
}

void TzebCustomBinaryStreamFormat::ReadIndexList(TzebCustomMemTable& table) {
  const bool load_definitions = sfDef.Contains(sfLoadDef) && sfIndexDef.Contains(sfLoadIndexDef);
  bool had_entry = false;
  reader_->ReadListBegin();
  while (!reader_->EndOfList()) {
    TIndexDef definition = ReadIndexDescription(*reader_);
    if (!load_definitions) continue;
    if (!had_entry) table.IndexDefs().Clear();
    had_entry = true;
    table.IndexDefs().Add(std::move(definition.Name), std::move(definition.Fields),
                          definition.Options);
  }
  reader_->ReadListEnd();
}

void TzebCustomBinaryStreamFormat::ReadRecords(TzebCustomMemTable& table) {
  if (streaming_ != nullptr && table.IndexDefs().Items().empty()) {
    StreamRecords(table);
    return;
  }
  // Column values can be written only in insert state.
  TemporaryState insert_state(table, TDataSetState::dsInsert);
  TzebCommon::LoadingScope loading(table.Common());
  table.RestartAutoInc();
  ReserveRowsForStream(table);
  if (sfDataTypeHeader.Contains(sfLoadDataTypeHeader)) ReadTypeHeader();
  table.LoadedCompletely = false;
  reader_->ReadListBegin();
  loaded_characters_.clear();
  int loaded = 0;
  bool limited = false;  // records are left unread
  while (!reader_->EndOfList()) {
    limited = table.LoadLimit > 0 && loaded == table.LoadLimit;
    if (limited) break;
    ReportLoadProgress(table);
    ReadRecord(table);
    ++loaded;
  }
  // Told while no row has changed since it was read.
  table.KnowStoredTextCharacters(loaded_characters_);
  loaded_characters_.clear();
  if (limited) return;
  reader_->ReadListEnd();
  table.LoadedCompletely = true;
}

void TzebCustomBinaryStreamFormat::ReadTypeHeader() {
  reader_->ReadListBegin();
  const int32_t count = reader_->ReadInteger();
  for (int32_t index = 0; index < count; ++index) type_header_.push_back(reader_->ReadInteger());
  reader_->ReadListEnd();
}

void TzebCustomBinaryStreamFormat::ReportLoadProgress(TzebCustomMemTable& table) {
  record_counter_ = (record_counter_ + 1) % kProgressStep;
  if (record_counter_ != 0 || stream_size_ <= 0) return;
  table.ReportProgress(static_cast<int>(reader_->Position() * 100 / stream_size_), mtpcLoad);
}

void TzebCustomBinaryStreamFormat::ReadRecord(TzebCustomMemTable& table) {
  RecordVersions versions(table.Common());
  const WorkingRowScope working_row(table);
  // Only the newest version is stored where searches read it.
  std::vector<ValueCharacters>& learnt = record_characters_;
  learnt.assign(table.Fields().size() + 1, ValueCharacters::kUnknown);
  if (layout_version_ < kFirstVersionWithRecordLists) {
    ReadRecordVersion(table, versions.NextVersion(), &learnt);
  } else {
    reader_->ReadListBegin();
    while (!reader_->EndOfList()) {
      TzebRow* row = versions.NextVersion();
      ReadStatus(row);
      ReadRecordVersion(table, row, row == versions.Head() ? &learnt : nullptr);
    }
    reader_->ReadListEnd();
  }
  TzebRow* head = versions.Head();
  StoreRecord(table, head);
  versions.Release();
  KeepLearnt(learnt, head->SlotId);
}

void TzebCustomBinaryStreamFormat::KeepLearnt(const std::vector<ValueCharacters>& learnt,
                                              int32_t slot) {
  if (slot < 0) return;
  for (size_t field = 0; field < learnt.size(); ++field) {
    if (learnt[field] == ValueCharacters::kUnknown) continue;
    if (loaded_characters_.size() <= field) loaded_characters_.resize(field + 1);
    std::vector<ValueCharacters>& by_slot = loaded_characters_[field];
    if (by_slot.size() <= static_cast<size_t>(slot))
      by_slot.resize(static_cast<size_t>(slot) + 1, ValueCharacters::kUnknown);
    by_slot[static_cast<size_t>(slot)] = learnt[field];
  }
}

// Statuses beyond deleted have no meaning in a row, so a file cannot bring them in.
void TzebCustomBinaryStreamFormat::ReadStatus(TzebRow* row) {
  const int32_t status = reader_->ReadInteger();
  if (status < rsUnmodified || status > rsDeleted) throw EReadError(kInvalidPropertyValue);
  row->RowStatus = static_cast<uint8_t>(status);
}

void TzebCustomBinaryStreamFormat::ReadRecordVersion(TzebCustomMemTable& table, TzebRow* row,
                                                     std::vector<ValueCharacters>* learnt) {
  table.SetWorkingRowOverride(row);
  const auto& fields = table.Fields();
  const bool with_null_flags = layout_version_ >= kFirstVersionWithNullFlags;
  for (size_t column = 0; column < fields.size(); ++column) {
    const int target = LoadColumns()[column];
    const bool is_null = with_null_flags && reader_->ReadBoolean();
    if (target < 0) {
      if (!is_null) SkipColumnValue(*reader_, TypeToSkip(table, column));
      continue;
    }
    TField& field = *fields[static_cast<size_t>(target)];
    if (is_null) {
      field.Clear();
      continue;
    }
    const TextRead read = ReadColumnValue(*reader_, field);
    if (learnt != nullptr && read.characters != ValueCharacters::kUnknown &&
        StoresTextRead(table, row, field, read.text))
      (*learnt)[static_cast<size_t>(field.FieldNo())] = read.characters;
    if (&field == table.AutoIncField() && !field.IsNull()) {
      table.Common().LastAutoInc = std::max(table.Common().LastAutoInc, field.AsInteger());
    }
  }
}

// What reading told holds for the value stored only where it is the text
// read. The setter may only have cut it, so a stored value as long as the
// text is the text, unless the table compresses what it stores.
bool TzebCustomBinaryStreamFormat::StoresTextRead(TzebCustomMemTable& table, TzebRow* row,
                                                  const TField& field, std::string_view text) {
  return !(table.Common().FieldFlags(field.FieldNo()) & kFieldCompressed) &&
         table.FieldText(row, field).size() == text.size();
}

// The type header tells the type of a column that is not loaded; without
// one, the table's own column at that place stands in.
FieldType TzebCustomBinaryStreamFormat::TypeToSkip(TzebCustomMemTable& table, size_t column) const {
  if (column >= type_header_.size()) return table.Fields()[column]->DataType();
  const int32_t code = type_header_[column];
  if (code < 0 || code >= kFieldTypeCount) throw EReadError(kInvalidPropertyValue);
  return static_cast<FieldType>(code);
}

void TzebCustomBinaryStreamFormat::StoreRecord(TzebCustomMemTable& table, TzebRow* row) {
  TzebCommon& common = table.Common();
  common.AppendStoredRow(row);
  if (row->RowStatus == rsDeleted) ++common.DeletedVersions;
}

// ---------------------------------------------------------------- streaming

void TzebCustomBinaryStreamFormat::StreamTable(TzebCustomMemTable& table, ByteStream& stream,
                                               RecordSink& sink) {
  Streaming streaming{sink, {}, false};
  const StreamingScope scope(streaming_, streaming);
  LoadTable(table, stream);
  if (!streaming.records_streamed) {
    streaming.sink_failure.Run([&] { sink.Begin(table); });
    const std::vector<TzebRow*> rows = table.CurrentIndex().References;
    for (TzebRow* row : rows) OfferRecord(table, row);
  }
  streaming.sink_failure.RethrowIfAny();
}

// The record list as ReadRecords reads it, each record into the same rows.
void TzebCustomBinaryStreamFormat::StreamRecords(TzebCustomMemTable& table) {
  streaming_->records_streamed = true;
  table.RestartAutoInc();
  if (sfDataTypeHeader.Contains(sfLoadDataTypeHeader)) ReadTypeHeader();
  streaming_->sink_failure.Run([&] { streaming_->sink.Begin(table); });
  table.LoadedCompletely = false;
  reader_->ReadListBegin();
  StreamedRecord record(table.Common());
  int read = 0;
  while (!reader_->EndOfList()) {
    if (table.LoadLimit > 0 && read == table.LoadLimit) return;
    ReportLoadProgress(table);
    ReadStreamedRecord(table, record);
    OfferRecord(table, record.Newest());
    ++read;
  }
  reader_->ReadListEnd();
  table.LoadedCompletely = true;
}

void TzebCustomBinaryStreamFormat::ReadStreamedRecord(TzebCustomMemTable& table,
                                                      StreamedRecord& record) {
  // Column values can be written only in insert state.
  TemporaryState insert_state(table, TDataSetState::dsInsert);
  WorkingRowScope working_row(table);
  TzebRow* row = record.StartNewest();
  if (layout_version_ < kFirstVersionWithRecordLists) {
    ReadRecordVersion(table, row, nullptr);
    return;
  }
  reader_->ReadListBegin();
  while (!reader_->EndOfList()) {
    ReadStatus(row);
    ReadRecordVersion(table, row, nullptr);
    row = record.StartOlder();
  }
  reader_->ReadListEnd();
}

// Hands the record to the sink when the row-order index would take it (as
// the index a load builds takes it) and the table's filter lets it through.
void TzebCustomBinaryStreamFormat::OfferRecord(TzebCustomMemTable& table, TzebRow* row) {
  if (streaming_->sink_failure.Happened() || !table.CurrentIndex().Admits(*row)) return;
  if (row->RowStatus == rsDeleted && !table.Common().EnableVersioning) return;
  WorkingRowScope working_row(table);
  streaming_->sink_failure.Run([&] {
    table.SetWorkingRowOverride(row);
    if (table.AcceptRecord(row, false)) streaming_->sink.Take(table, *row);
  });
}

void TzebCustomBinaryStreamFormat::EndLoad(TzebCustomMemTable& table) {
  reader_.reset();
  table.SetWorkingRowOverride(nullptr);
  TzebCustomStreamFormat::EndLoad(table);
}

}  // namespace notavo
