// Which index is current: chosen by key field text or by name, switched
// without losing the current record.
#include "query/mem_table.h"
#include "text/character_rules.h"

namespace notavo {

void TzebMemTable::SetIndexFieldNames(std::string names) {
  if (!Active() || names.empty()) {
    index_field_names_ = std::move(names);
    if (Active()) SelectCurrentIndex(nullptr);
    return;
  }
  for (const auto& index : indexes_.All()) {
    if (!index->RowOrder && SameText(index->KeyFieldText, names)) {
      SelectCurrentIndex(index.get());
      return;
    }
  }
}

void TzebMemTable::SetIndexName(std::string name) {
  if (!Active() || name.empty()) {
    index_name_ = std::move(name);
    if (Active()) SelectCurrentIndex(nullptr);
    return;
  }
  if (TzebIndex* index = indexes_.Find(name)) SelectCurrentIndex(index);
}

void TzebMemTable::ApplyIndexSelection() {
  if (!index_field_names_.empty()) {
    SetIndexFieldNames(index_field_names_);
  } else if (!index_name_.empty()) {
    SetIndexName(index_name_);
  }
}

void TzebMemTable::SelectCurrentIndex(TzebIndex* index) {
  TzebIndex& selected = index != nullptr ? *index : indexes_.RowOrderIndex();
  if (&selected == current_index_) return;
  int32_t current_id = -1;
  if (Active()) {
    CheckBrowseMode();
    current_id = CurrentRecordId();
  }
  if (!selected.Ordered) RebuildIndex(selected);
  index_field_names_ = selected.Internal ? std::string() : selected.KeyFieldText;
  index_name_ = selected.Internal ? std::string() : selected.Name;
  current_index_ = &selected;
  ++rows_version_;
  if (row_cursor_ >= selected.Count()) row_cursor_ = selected.Count() - 1;
  if (Active()) RepositionOnRecord(current_id);
}

int32_t TzebMemTable::CurrentRecordId() {
  UpdateCursorPos();
  const TzebRow* row = CurrentStoredRow();
  return row != nullptr ? row->UniqueId : -1;
}

// A failure while the record is looked for (a filter that cannot be
// evaluated) leaves the table open with an empty window rather than closing
// it, which would drop every row of a memory table.
void TzebMemTable::RepositionOnRecord(int32_t unique_id) {
  try {
    const int position = unique_id >= 0 ? SearchIndexForRecordId(CurrentIndex(), unique_id) : -1;
    if (position < 0 ||
        !AcceptRecord(CurrentIndex().References[static_cast<size_t>(position)], false)) {
      First();
      return;
    }
    row_cursor_ = position;
    CursorPosChanged();
    Resync(ResyncMode::kNearest);
  } catch (...) {
    SetCursorBeforeFirst();
    ClearBuffers();
    DataEvent(TDataEvent::deDataSetChange);
    throw;
  }
}

}  // namespace notavo
