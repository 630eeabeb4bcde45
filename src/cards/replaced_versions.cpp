/*
 * Derives, for the history, the stored versions a save of unsaved changes will replace, and turns
 * the table's current card into such a version.
 */
#include "cards/replaced_versions.h"

#include <string_view>

namespace notavo {

namespace {

CardVersion VersionOf(const CardSnapshot& card, VersionEnd end) {
  return CardVersion{card.Id, card.Name, card.Text, card.Created, 0, end};
}

// A card without a body and one with an empty body are the same version.
std::string_view BodyOf(const CardSnapshot& card) {
  return card.Text ? std::string_view(*card.Text) : std::string_view();
}

}  // namespace

std::vector<CardVersion> ReplacedVersions(const UnsavedChanges& changes) {
  std::vector<CardVersion> versions;
  for (const auto& [id, change] : changes.Cards()) {
    // Changes without a stored snapshot, such as added cards or changes read from a recovery file,
    // yield no version.
    if (!change.Stored) continue;
    const CardSnapshot& stored = *change.Stored;
    if (!change.Card) {
      versions.push_back(VersionOf(stored, VersionEnd::kDeleted));
    } else if (BodyOf(*change.Card) != BodyOf(stored)) {
      versions.push_back(VersionOf(stored, VersionEnd::kEdited));
    } else if (change.Card->Name != stored.Name) {
      versions.push_back(VersionOf(stored, VersionEnd::kRenamed));
    }
  }
  return versions;
}

CardVersion VersionOfCurrentCard(TzebMemTable& cards, VersionEnd end) {
  return VersionOf(SnapshotOfCurrentCard(cards), end);
}

}  // namespace notavo
