#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace notavo {

// The rules a card name follows wherever one is typed: the name dialog,
// notavo-cli and its imports. Names are UTF-8, as the card table holds them;
// lengths count characters.

// The name as it is kept: without leading and trailing blanks and control
// characters.
std::string TrimCardName(std::string_view typed);

enum class CardNameProblem { kNone, kEmpty, kTooLong, kControlCharacter, kTaken };

// Whether a trimmed name may be given to a card: not empty, at most
// kCardNameMaxTyped characters, no control character inside (below 0x20 and
// 0x7F: a tab, a line break or a NUL would break every list of names), and
// no other card's name. old_name, the name
// the card had (empty for a new card), passes without asking name_taken,
// letter case counting.
CardNameProblem CheckCardName(std::string_view name, std::string_view old_name,
                              const std::function<bool(std::string_view name)>& name_taken);

// What the user is told about a problem; empty for kNone.
std::string_view CardNameMessage(CardNameProblem problem);

}  // namespace notavo
