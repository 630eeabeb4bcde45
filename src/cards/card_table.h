#pragma once

#include <memory>

#include "query/mem_table.h"

namespace notavo {

// The card table zebCards: ID (auto-increment, required), NAME (string of 50,
// required), TEXT (memo, the card body) and DATE_CREATED (date-time,
// required), in that order, with the settings the card file runs with. The
// table is returned open and empty.
std::unique_ptr<TzebMemTable> CreateCardTable();

// Field names of the card table.
inline constexpr const char* kCardId = "ID";
inline constexpr const char* kCardName = "NAME";
inline constexpr const char* kCardText = "TEXT";
inline constexpr const char* kCardDateCreated = "DATE_CREATED";

// The longest name a user may type; the stored field holds one more.
inline constexpr int kCardNameMaxTyped = 49;

}  // namespace notavo
