/*
 * Trims and checks typed card names and turns each problem into the message shown. The checks run
 * in a fixed order and the first failure wins, so a name that is both too long and holds a tab
 * reports kTooLong.
 */
#include "cards/card_name.h"

#include <algorithm>

#include "cards/card_table.h"
#include "text/character_rules.h"
#include "text/utf8.h"

namespace notavo {

std::string TrimCardName(std::string_view typed) {
  return std::string(TrimBlanks(typed));
}

CardNameProblem CheckCardName(std::string_view name, std::string_view old_name,
                              const std::function<bool(std::string_view name)>& name_taken) {
  if (name.empty()) return CardNameProblem::kEmpty;
  // The limit counts characters, not bytes, so 49 accented letters pass even though they take more
  // than 49 bytes.
  if (CountCharacters(name) > static_cast<size_t>(kCardNameMaxTyped)) {
    return CardNameProblem::kTooLong;
  }
  // Tested byte by byte: every byte of a non-ASCII UTF-8 character is 0x80 or above, so only ASCII
  // control characters match here.
  const auto is_control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  if (std::any_of(name.begin(), name.end(), is_control)) return CardNameProblem::kControlCharacter;
  // A byte comparison: a rename that changes only letter case still asks name_taken, and a null
  // name_taken skips the check.
  if (name != old_name && name_taken && name_taken(name)) return CardNameProblem::kTaken;
  return CardNameProblem::kNone;
}

std::string_view CardNameMessage(CardNameProblem problem) {
  switch (problem) {
    case CardNameProblem::kEmpty:
      return "You must type a Card Name.";
    case CardNameProblem::kTooLong:
      return "A card name has at most 49 characters.";
    case CardNameProblem::kControlCharacter:
      return "A card name cannot hold control characters such as tabs or line breaks.";
    case CardNameProblem::kTaken:
      return "A card with the name you specified already exists. Specify a different name.";
    case CardNameProblem::kNone:
      break;
  }
  return {};
}

}  // namespace notavo
