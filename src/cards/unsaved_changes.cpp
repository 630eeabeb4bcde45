#include "cards/unsaved_changes.h"

#include "cards/card_table.h"
#include "query/mem_table.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "storage/file_stream.h"
#include "storage/value_reader.h"
#include "storage/value_writer.h"
#include "table/errors.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

// The recovery file's first value; the version after it changes with the layout.
constexpr char kRecoveryMark[] = "Torvane Notavo unsaved changes";
constexpr int32_t kRecoveryVersion = 1;

// Each card is written as ID, deleted flag and, for a card that is not
// deleted, name, whether there is a body, the body and the creation time.
void WriteCard(ValueWriter& writer, int32_t id, const CardSnapshot* card) {
  writer.WriteInteger(id);
  writer.WriteBoolean(card == nullptr);
  if (card == nullptr) return;
  writer.WriteText(card->Name);
  writer.WriteBoolean(card->Text.has_value());
  writer.WriteText(card->Text.value_or(std::string()));
  writer.WriteNumber(card->Created);
}

void ReadCard(ValueReader& reader, Recovery& recovery) {
  const int32_t id = reader.ReadInteger();
  if (reader.ReadBoolean()) {
    recovery.Deleted.push_back(id);
    return;
  }
  CardSnapshot card;
  card.Id = id;
  card.Name = reader.ReadText();
  const bool has_text = reader.ReadBoolean();
  std::string text = reader.ReadText();
  if (has_text) card.Text = std::move(text);
  card.Created = reader.ReadNumber();
  recovery.Cards.push_back(std::move(card));
}

void PutCard(TzebMemTable& cards, const CardSnapshot& card) {
  if (card.Id != 0 && cards.Locate(kCardId, {Variant(int64_t{card.Id})}, 0)) {
    cards.Edit();
  } else {
    cards.Append();
  }
  cards.FieldByName(kCardName).SetAsString(card.Name);
  TField& text = cards.FieldByName(kCardText);
  if (card.Text) {
    text.SetAsString(*card.Text);
  } else {
    text.Clear();
  }
  cards.FieldByName(kCardDateCreated).SetAsDateTime(card.Created);
  cards.Post();
}

}  // namespace

CardSnapshot SnapshotOfCurrentCard(TzebMemTable& cards) {
  CardSnapshot card;
  const TField& id = cards.FieldByName(kCardId);
  card.Id = id.IsNull() ? 0 : id.AsInteger();
  card.Name = cards.FieldByName(kCardName).AsString();
  const TField& text = cards.FieldByName(kCardText);
  if (!text.IsNull()) card.Text = text.AsString();
  card.Created = cards.FieldByName(kCardDateCreated).AsDateTime();
  return card;
}

void UnsavedChanges::Posted(CardSnapshot card) {
  const int32_t id = card.Id;
  cards_[id] = std::move(card);
  ++generation_;
}

void UnsavedChanges::Deleted(int32_t id) {
  cards_[id] = std::nullopt;
  ++generation_;
}

void UnsavedChanges::Clear() {
  cards_.clear();
  ++generation_;
}

std::string RecoveryPathFor(std::string_view data_file_name) {
  return std::string(data_file_name) + ".unsaved";
}

void WriteRecoveryFile(const std::string& path, const UnsavedChanges& changes,
                       const std::optional<CardSnapshot>& pending) {
  FileReplacement replacement(path);
  ValueWriter writer(replacement.Stream());
  writer.WriteText(kRecoveryMark);
  writer.WriteInteger(kRecoveryVersion);
  writer.WriteListBegin();
  for (const auto& [id, card] : changes.Cards()) {
    // The pending edit is newer than the card's last post.
    if (pending && pending->Id == id) continue;
    WriteCard(writer, id, card ? &*card : nullptr);
  }
  if (pending) WriteCard(writer, pending->Id, &*pending);
  writer.WriteListEnd();
  writer.Flush();
  replacement.Commit();
}

Recovery ReadRecoveryFile(const std::string& path) {
  FileStream file(path, FileStream::Mode::kOpenRead);
  ValueReader reader(file);
  Recovery recovery;
  try {
    if (reader.ReadText() != kRecoveryMark || reader.ReadInteger() != kRecoveryVersion) {
      throw EReadError(kStreamReadError);
    }
    reader.ReadListBegin();
    while (!reader.EndOfList()) ReadCard(reader, recovery);
    reader.ReadListEnd();
  } catch (const Exception&) {
    throw Exception(FormatMessage("The recovery file %s is damaged.", {PathInMessage(path)}));
  }
  return recovery;
}

void ApplyRecovery(TzebMemTable& cards, const Recovery& recovery) {
  for (const int32_t id : recovery.Deleted) {
    if (cards.Locate(kCardId, {Variant(int64_t{id})}, 0)) cards.Delete();
  }
  for (const CardSnapshot& card : recovery.Cards) PutCard(cards, card);
}

}  // namespace notavo
