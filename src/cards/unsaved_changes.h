#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace notavo {

class TzebMemTable;

// One card's values as a recovery file keeps them. A card never posted has
// no ID yet (0).
struct CardSnapshot {
  int32_t Id = 0;
  std::string Name;
  std::optional<std::string> Text;  // none for a card whose body was never set
  double Created = 0;

  bool operator==(const CardSnapshot&) const = default;
};

// What the data file held of a card before its first unsaved change: enough
// to tell later whether a data file still holds that very version of it. A
// card's ID and creation time together name it across card files: another
// card file's card of the same ID was made at another moment.
struct CardOrigin {
  int32_t Id = 0;
  double Created = 0;
  uint64_t Fingerprint = 0;  // of the name, the body and the creation time

  bool operator==(const CardOrigin&) const = default;
};

CardOrigin OriginOf(const CardSnapshot& card);

// The current record of the table as it stands, pending edit included.
CardSnapshot SnapshotOfCurrentCard(TzebMemTable& cards);

// One card changed since the card file was loaded or last saved.
struct CardChange {
  std::optional<CardOrigin> Origin;  // none for a card added since
  // What the data file holds of it, for the history; none for a card added
  // since, and for changes read back from a recovery file.
  std::optional<CardSnapshot> Stored;
  std::optional<CardSnapshot> Card;  // its values as its last post left them; none when deleted
};

// The cards changed since the card file was loaded or last saved, each with
// what the data file held of it and its values now, and the cards deleted
// meanwhile: all a recovery file needs, without searching the table.
class UnsavedChanges {
 public:
  // Called before a card that is in the table changes or goes, with its
  // stored values; only the first call since the last Clear counts, so the
  // origin stays what the data file holds.
  void Changing(const CardSnapshot& stored);
  void Posted(CardSnapshot card);
  void Deleted(int32_t id);
  void Clear();
  // Takes every change out, for a save under way: the changes made from then
  // on start from the cards as the save writes them.
  UnsavedChanges TakeForSave();
  // A save that took `earlier` failed: its changes come back under the ones
  // made since, each card keeping what the data file still holds of it.
  void PutBack(UnsavedChanges earlier);

  // The changes of a save under way (`earlier`) with those made since, as
  // the data file that save replaces would see them.
  static UnsavedChanges Merged(const UnsavedChanges& earlier, const UnsavedChanges& later);

  // Grows with every change, so that a writer can tell whether anything
  // happened since it last wrote.
  uint64_t Generation() const { return generation_; }
  // By ID.
  const std::map<int32_t, CardChange>& Cards() const { return cards_; }

 private:
  std::map<int32_t, CardChange> cards_;
  uint64_t generation_ = 0;
};

}  // namespace notavo
