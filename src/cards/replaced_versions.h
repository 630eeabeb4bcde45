#pragma once

#include <vector>

#include "cards/unsaved_changes.h"
#include "storage/history_record.h"

namespace notavo {

class TzebMemTable;

// The versions a save of these changes replaces, by ID: for each card
// changed or deleted since the last save, what the data file holds of it,
// marked with how the save ends it. A card whose name and body came back to
// the stored ones replaces nothing; a card added since has no version yet.
std::vector<CardVersion> ReplacedVersions(const UnsavedChanges& changes);

// The table's current card as a version that ends as `end` says; call it
// before the card changes.
CardVersion VersionOfCurrentCard(TzebMemTable& cards, VersionEnd end);

}  // namespace notavo
