/*
 * Brings a past version of a card back into the table. When the version's card is still here, a
 * renamed version restores its name and any other its body; a deleted version, or one whose card
 * is gone, comes back as a new card with its creation time. Clashing names get " (restored)", "
 * (restored 2)" and so on.
 */
#include "cards/version_restore.h"

#include "cards/card_commands.h"
#include "cards/card_name.h"
#include "cards/card_table.h"
#include "query/mem_table.h"

namespace notavo {

namespace {

bool IsContinuationByte(char byte) {
  // UTF-8 continuation bytes have the form 10xxxxxx.
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char byte : text) count += IsContinuationByte(byte) ? 0 : 1;
  return count;
}

// Stops at the lead byte of character count + 1, so no character is split, then drops trailing
// spaces: "héllo" with 2 gives "hé".
std::string FirstCharacters(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    if (!IsContinuationByte(text[end]) && seen++ == count) break;
  }
  std::string start(text.substr(0, end));
  while (!start.empty() && start.back() == ' ') start.pop_back();
  return start;
}

// The version's own name when a new card may have it, else a free one.
std::string NameForNewCard(const std::string& name, CardCommands& commands) {
  const auto taken = [&commands](std::string_view candidate) {
    return commands.CardNameExists(candidate);
  };
  // An empty current name excepts no name, so the version's name is kept only when no card has it
  // and it passes the other rules.
  if (CheckCardName(name, "", taken) == CardNameProblem::kNone) return name;
  return FreeRestoredName(name, taken);
}

}  // namespace

std::string FreeRestoredName(std::string_view name,
                             const std::function<bool(std::string_view name)>& name_taken) {
  for (int number = 1;; ++number) {
    const std::string mark =
        number == 1 ? std::string(" (restored)") : " (restored " + std::to_string(number) + ")";
    // The mark is ASCII, so its byte size equals its character count.
    const size_t room = static_cast<size_t>(kCardNameMaxTyped) - mark.size();
    std::string candidate = TrimCardName(name);
    // The name is cut only when it would overflow; no control characters are mended here.
    if (CharacterCount(candidate) > room) candidate = FirstCharacters(candidate, room);
    candidate += mark;
    if (!name_taken(candidate)) return candidate;
  }
}

bool IsCardOf(const CardVersion& version, CardCommands& commands, TzebMemTable& cards) {
  // A deleted version never matches; otherwise the ID must be here with the same creation time,
  // and the cursor is left on that card.
  return version.End != VersionEnd::kDeleted && commands.LocateCardById(version.Id) &&
         cards.FieldByName(kCardDateCreated).AsDateTime() == version.Created;
}

RestoredCard RestoreVersion(TzebMemTable& cards, CardCommands& commands,
                            const CardVersion& version) {
  if (IsCardOf(version, commands, cards)) {
    if (version.End == VersionEnd::kRenamed) {
      const std::string current = commands.CurrentName();
      std::string name = version.Name;
      const auto taken = [&commands](std::string_view candidate) {
        return commands.CardNameExists(candidate);
      };
      // The card's current name is passed so that keeping it is not counted as a clash.
      if (CheckCardName(name, current, taken) != CardNameProblem::kNone) {
        name = FreeRestoredName(name, taken);
      }
      commands.RenameCurrent(name);
      cards.Post();
      return {version.Id, name, RestoreOutcome::kName};
    }
    cards.Edit();
    TField& text = cards.FieldByName(kCardText);
    // A version without a body clears the field rather than leaving an empty string.
    if (version.Text) {
      text.SetAsString(*version.Text);
    } else {
      text.Clear();
    }
    cards.Post();
    return {version.Id, commands.CurrentName(), RestoreOutcome::kBody};
  }
  const std::string name = NameForNewCard(version.Name, commands);
  const int32_t id = commands.AddCard(name, version.Created, version.Text);
  return {id, name, RestoreOutcome::kNewCard};
}

}  // namespace notavo
