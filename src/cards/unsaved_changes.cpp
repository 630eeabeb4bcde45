#include "cards/unsaved_changes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "cards/card_table.h"
#include "query/mem_table.h"

namespace notavo {

namespace {

// A 64-bit hash eight bytes at a time: a card's first change may hash a
// large body, and this only has to tell versions of one card apart.
class Fingerprinter {
 public:
  void Add(std::string_view bytes) {
    Add(static_cast<uint64_t>(bytes.size()));
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + at, 8);
      Add(word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    Add(tail);
  }
  void Add(uint64_t word) {
    state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ULL;
    state_ ^= state_ >> 29;
  }
  void Add(double number) {
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    Add(bits);
  }
  uint64_t Value() const { return state_; }

 private:
  uint64_t state_ = 0xCBF29CE484222325ULL;
};

// A card without a body and one with an empty body are the same version.
CardOrigin MakeOrigin(int32_t id, std::string_view name, std::string_view text, double created) {
  Fingerprinter fingerprint;
  fingerprint.Add(name);
  fingerprint.Add(text);
  fingerprint.Add(created);
  return CardOrigin{id, created, fingerprint.Value()};
}

}  // namespace

CardOrigin OriginOf(const CardSnapshot& card) {
  return MakeOrigin(card.Id, card.Name, card.Text ? std::string_view(*card.Text) : "",
                    card.Created);
}

CardSnapshot SnapshotOfCurrentCard(TzebMemTable& cards) {
  CardSnapshot card;
  const TField& id = cards.FieldByName(kCardId);
  card.Id = id.IsNull() ? 0 : id.AsInteger();
  card.Name = cards.FieldByName(kCardName).AsString();
  const TField& text = cards.FieldByName(kCardText);
  // Read in place: a body may be hundreds of megabytes, and AsString would
  // copy it twice on the way.
  if (!text.IsNull()) card.Text = std::string(cards.FieldText(cards.WorkingRow(), text));
  card.Created = cards.FieldByName(kCardDateCreated).AsDateTime();
  return card;
}

void UnsavedChanges::Changing(const CardSnapshot& stored) {
  // A card added since the last save was posted before it could change again.
  if (cards_.contains(stored.Id)) return;
  CardChange& change = cards_[stored.Id];
  change.Origin = OriginOf(stored);
  change.Stored = stored;
}

void UnsavedChanges::Posted(CardSnapshot card) {
  const int32_t id = card.Id;
  cards_[id].Card = std::move(card);
  ++generation_;
}

void UnsavedChanges::Deleted(int32_t id) {
  const auto change = cards_.find(id);
  // A card added and deleted since the last save leaves nothing to record.
  if (change != cards_.end() && !change->second.Origin) {
    cards_.erase(change);
  } else {
    cards_[id].Card = std::nullopt;
  }
  ++generation_;
}

void UnsavedChanges::Clear() {
  cards_.clear();
  ++generation_;
}

UnsavedChanges UnsavedChanges::TakeForSave() {
  UnsavedChanges taken;
  taken.cards_ = std::move(cards_);
  taken.generation_ = generation_;
  cards_.clear();
  ++generation_;
  return taken;
}

void UnsavedChanges::PutBack(UnsavedChanges earlier) {
  const uint64_t generation = generation_;
  *this = Merged(earlier, *this);
  generation_ = generation + 1;
}

UnsavedChanges UnsavedChanges::Merged(const UnsavedChanges& earlier,
                                      const UnsavedChanges& later) {
  UnsavedChanges merged;
  merged.cards_ = earlier.cards_;
  for (const auto& [id, change] : later.cards_) {
    const auto before = merged.cards_.find(id);
    if (before == merged.cards_.end()) {
      merged.cards_.emplace(id, change);
      continue;
    }
    // What the data file holds of the card is what it held before the
    // earlier change; its values are the latest.
    if (!before->second.Origin && !change.Card) {
      merged.cards_.erase(before);  // added and deleted again: nothing to record
    } else {
      before->second.Card = change.Card;
    }
  }
  merged.generation_ = std::max(earlier.generation_, later.generation_);
  return merged;
}

}  // namespace notavo
