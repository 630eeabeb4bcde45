#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The current card of the table as it stands, pending edit included.
CardSnapshot SnapshotOfCurrentCard(TzebMemTable& cards);

// The cards changed since the card file was loaded or last saved, each with
// its values as its last post left them, and the cards deleted meanwhile:
// all a recovery file needs, without searching the table for them.
class UnsavedChanges {
 public:
  void Posted(CardSnapshot card);
  void Deleted(int32_t id);
  void Clear();

  // Grows with every change, so that a writer can tell whether anything
  // happened since it last wrote.
  uint64_t Generation() const { return generation_; }
  // By ID; a deleted card maps to none.
  const std::map<int32_t, std::optional<CardSnapshot>>& Cards() const { return cards_; }

 private:
  std::map<int32_t, std::optional<CardSnapshot>> cards_;
  uint64_t generation_ = 0;
};

// The recovery file of a data file: "<data file>.unsaved".
std::string RecoveryPathFor(std::string_view data_file_name);

// What a recovery file holds: the cards to put back, in the order they were
// written, and the IDs of the cards deleted.
struct Recovery {
  std::vector<CardSnapshot> Cards;
  std::vector<int32_t> Deleted;
};

// Writes the changes, and the card being edited when there is one, to the
// recovery file at path, replacing it in one rename (a private file, mode
// 0600). Failures are raised as FileReplacement raises them.
void WriteRecoveryFile(const std::string& path, const UnsavedChanges& changes,
                       const std::optional<CardSnapshot>& pending);

// Reads a recovery file. Fails with Exception "The recovery file %s is
// damaged." when it is not one, and as FileStream does when it cannot be read.
Recovery ReadRecoveryFile(const std::string& path);

// Puts the recovered changes into the table as a user would make them (so
// they are unsaved changes again): a card whose ID is in the table takes the
// recovered values, any other card is added, a deleted card is deleted.
void ApplyRecovery(TzebMemTable& cards, const Recovery& recovery);

}  // namespace notavo
