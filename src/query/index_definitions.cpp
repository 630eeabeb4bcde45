// The table's sorted indexes as its index definitions declare them, and the
// indexes a locate adds for itself.
#include <vector>

#include "query/mem_table.h"
#include "table/errors.h"

namespace notavo {
namespace {

// Indexes that a locate adds for itself carry this prefix. SyncIndexesWithDefs keeps them even
// though no index definition declares them.
bool IsAutomatic(const TzebIndex& index) {
  return std::string_view(index.Name).starts_with(kAutomaticIndexPrefix);
}

}  // namespace

std::unique_ptr<TzebIndex> TzebMemTable::MakeIndex(std::string name, std::string key_field_text,
                                                   TzebMemTableCompareOptions options) {
  // An empty name or key text is refused before anything is allocated, so no half-built index
  // reaches the list.
  if (name.empty() || key_field_text.empty()) {
    throw EMemTableError("Missing Name or FieldNames in IndexDef!");
  }
  auto index = std::make_unique<TzebIndex>();
  index->Name = std::move(name);
  index->KeyFieldText = std::move(key_field_text);
  index->CompareOptions = options;
  index->Sorted = true;
  // The key text is parsed into fields first. Then the field options that the compare options map
  // to are OR-ed onto the options the parse gave each field.
  ParseKeyFieldList(index->KeyFields, *this, *common_, index->KeyFieldText);
  const TzebifoOptions field_options = FieldOptionsOf(options);
  for (int i = 0; i < index->KeyFields.Count(); ++i) index->KeyFields[i].Options |= field_options;
  return index;
}

void TzebMemTable::CreateIndexesFromDefs() {
  for (const TIndexDef& definition : IndexDefs().Items()) {
    indexes_.Add(
        MakeIndex(definition.Name, definition.Fields, CompareOptionsOf(definition.Options)));
  }
}

void TzebMemTable::SyncIndexesWithDefs() {
  // Undeclared indexes are gathered first and removed after the walk, so that removing them does
  // not change the list while it is being walked.
  std::vector<const TzebIndex*> undeclared;
  for (const auto& index : indexes_.All()) {
    if (!index->RowOrder && !IsAutomatic(*index) && IndexDefs().Find(index->Name) == nullptr) {
      undeclared.push_back(index.get());
    }
  }
  for (const TzebIndex* index : undeclared) {
    // The current index switches to row order before it is removed, so current_index_ is not left
    // pointing at a removed index.
    if (index == current_index_) SelectCurrentIndex(nullptr);
    indexes_.Remove(index);
  }
  for (const TIndexDef& definition : IndexDefs().Items()) {
    if (indexes_.Find(definition.Name) == nullptr) {
      indexes_.Add(
          MakeIndex(definition.Name, definition.Fields, CompareOptionsOf(definition.Options)));
    }
  }
  // Every index left unordered is rebuilt, including the ones just added. For the current index of
  // an active table, the current record's identifier is taken first and the cursor is put back on
  // that record afterwards.
  for (const auto& index : indexes_.All()) {
    if (index->Ordered) continue;
    if (index.get() != current_index_ || !Active()) {
      RebuildIndex(*index);
      continue;
    }
    const int32_t current_id = CurrentRecordId();
    RebuildIndex(*index);
    if (current_id >= 0) RepositionOnRecord(current_id);
  }
}

// Named after its key fields and carrying their case rule, so that the next
// locate on the same fields finds it.
TzebIndex& TzebMemTable::AddAutomaticIndex(const TzebFieldList& key_fields) {
  std::string text;
  for (const TzebFieldList::Entry& entry : key_fields.Entries()) {
    if (!text.empty()) text += ';';
    text += entry.Field->FieldName();
    if (entry.Options & mtifoCaseInsensitive) text += ":C";
  }
  const std::string name = std::string(kAutomaticIndexPrefix) + text;
  // One added before that has missed changes since is rebuilt, not added twice.
  if (TzebIndex* existing = indexes_.Find(name)) {
    RebuildIndex(*existing);
    return *existing;
  }
  // Compare options are 0 here. The case rule travels in the ":C" suffix of the key text, which
  // the parse turns back into field options.
  TzebIndex& index = indexes_.Add(MakeIndex(name, text, 0));
  try {
    RebuildIndex(index);
  } catch (...) {
    indexes_.Remove(&index);
    throw;
  }
  return index;
}

}  // namespace notavo
