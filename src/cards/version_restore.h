#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "storage/history_record.h"

namespace notavo {

class CardCommands;
class TzebMemTable;

// "<name> (restored)", then "<name> (restored 2)" and on: the first that
// name_taken refuses not, the name shortened (by whole characters, blanks at
// its end dropped) so that the whole stays within the typed length.
std::string FreeRestoredName(std::string_view name,
                             const std::function<bool(std::string_view name)>& name_taken);

// How a restore brought a version back.
enum class RestoreOutcome {
  kBody,     // the card's body became the version's
  kName,     // the card's name became the version's
  kNewCard,  // the version came back as a card of its own
};
struct RestoredCard {
  int32_t Id = 0;
  std::string Name;
  RestoreOutcome How = RestoreOutcome::kBody;
};

// Whether the version is of a card the table holds, which it then makes
// current: one of the version's ID and creation time (an ID is given again
// once its card is deleted), unless the version ended in its deletion.
bool IsCardOf(const CardVersion& version, CardCommands& commands, TzebMemTable& cards);

// Brings a version back into the table as an ordinary change, posted and
// not saved. A version that ended in an edit gives its body back to its card,
// one that ended in a rename its name (or a free one, FreeRestoredName, when
// another card has it now); a deleted card, or a version of a card that is
// no longer there (IsCardOf), comes back as a new card with its body and creation
// time, under its name when free, else a free one. The restored card is
// current afterwards.
RestoredCard RestoreVersion(TzebMemTable& cards, CardCommands& commands,
                            const CardVersion& version);

}  // namespace notavo
