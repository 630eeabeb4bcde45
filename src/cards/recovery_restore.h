#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cards/recovery_file.h"

namespace notavo {

class TzebMemTable;

// How a recovery file stands to the card file open now.
enum class RecoveryFit {
  kUnchanged,     // made against this data file as it still is
  kChangedSince,  // this card file, changed since (another program, a copy, a restored backup)
  kForeign,       // another card file's: a card it changed is another card here
};

// Judges the recovery against the open cards and the data file as it is now
// (its path with links resolved, and its identity). A card the recovery
// changed whose ID is here with another creation time makes it foreign; so
// does a recovery made at another path that shares no changed card with
// these cards. Moves the table's cursor.
RecoveryFit FitOf(const Recovery& recovery, TzebMemTable& cards, const std::string& data_file,
                  const std::optional<FileIdentity>& identity);

// Whether restoring would change the cards at all: false when the data file
// already holds every recovered change (a save that ended before it could
// remove the recovery file). Moves the table's cursor.
bool HoldsChanges(const Recovery& recovery, TzebMemTable& cards);

// What a restore did.
struct RestoreOutcome {
  int RestoredInPlace = 0;  // cards that took the recovered values
  int RestoredBeside = 0;   // cards added, new or beside a card changed elsewhere
  int Deleted = 0;
  int KeptChangedElsewhere = 0;  // deletions not made: the card was changed elsewhere
};

// Puts the recovered changes into the table as a user would make them, so
// that they are unsaved changes again, card by card, never over anything the
// data file holds that the recovery did not see:
//   - a changed card still as the recovery saw it takes the recovered values;
//     one changed or deleted elsewhere comes back as a new card beside it;
//   - a new card is added;
//   - a deleted card is deleted only when it is still as the recovery saw it.
// Every card put into the table passes the name rules: a name that is empty,
// too long or holds control characters is mended, and a name another card
// has gets " (recovered)" (then " (recovered 2)" and so on). A card without
// a body comes back without one. Each body is released once it is in the
// table, so the recovery's memory is not needed twice.
RestoreOutcome RestoreRecovery(TzebMemTable& cards, Recovery recovery);

// The name a recovered card gets in a table where `name_taken` tells which
// names other cards have.
std::string FreeRecoveredName(std::string_view name,
                              const std::function<bool(std::string_view)>& name_taken);

}  // namespace notavo
