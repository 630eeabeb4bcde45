/*
 * Brings a recovery file's card changes back into the open card table, and first judges whether
 * they belong to it. FitOf weighs the changed cards' creation times and the recorded path and
 * identity, and HoldsChanges tells whether restoring would alter anything. RestoreRecovery then
 * walks the changes in order, deleting, editing in place or appending beside. Every helper that
 * locates by ID or name moves the table's cursor, so the order of locating, editing and posting
 * below matters.
 */
#include "cards/recovery_restore.h"

#include <algorithm>
#include <functional>

#include "cards/card_name.h"
#include "cards/card_table.h"
#include "query/mem_table.h"
#include "text/utf8.h"

namespace notavo {

namespace {

constexpr char kRecoveredMark[] = " (recovered";
constexpr char kNamelessCard[] = "Recovered card";

bool LocateCard(TzebMemTable& cards, int32_t id) {
  return cards.Locate(kCardId, {Variant(int64_t{id})}, 0);
}

bool NameTaken(TzebMemTable& cards, std::string_view name) {
  return cards.Locate(kCardName, {Variant(std::string(name))}, 0);
}

// The recovery saw this version of the card: the table still holds it as it was.
bool StillAsSeen(TzebMemTable& cards, const CardOrigin& origin) {
  // Short-circuits when the ID is absent; when found, the cursor is left on that card, which the
  // Delete and PutInPlace calls in RestoreRecovery rely on.
  return LocateCard(cards, origin.Id) && OriginOf(SnapshotOfCurrentCard(cards)) == origin;
}

// The second trim is needed because control characters at either end have just become spaces; a
// name left empty becomes kNamelessCard, and the result is cut to kCardNameMaxTyped characters.
std::string MendedName(std::string_view recovered) {
  std::string name = TrimCardName(recovered);
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
  name = TrimCardName(name);
  if (name.empty()) name = kNamelessCard;
  return std::string(FirstCharacters(name, kCardNameMaxTyped));
}

std::string WithSuffix(std::string_view stem, const std::string& suffix) {
  // Room is counted in characters, not bytes: " (recovered)" is 12 characters, so the stem keeps
  // at most kCardNameMaxTyped − 12 and is trimmed so no space sits before the mark.
  const size_t room = kCardNameMaxTyped - CountCharacters(suffix);
  return TrimCardName(FirstCharacters(stem, room)) + suffix;
}

void SetBody(TField& field, std::optional<std::string>& body) {
  if (body) {
    field.SetAsString(*body);
    // The table holds its own copy now; the recovery's goes before the post
    // makes another.
    std::string().swap(*body);
  } else {
    field.Clear();
  }
}

// Puts the card's values into the record being edited or inserted and posts it.
void PostCard(TzebMemTable& cards, CardSnapshot& card, const std::string& name) {
  cards.FieldByName(kCardName).SetAsString(name);
  SetBody(cards.FieldByName(kCardText), card.Text);
  cards.FieldByName(kCardDateCreated).SetAsDateTime(card.Created);
  cards.Post();
}

void AddBeside(TzebMemTable& cards, CardSnapshot& card) {
  // The name is chosen before Append because each NameTaken call locates, which would move the
  // cursor off a record being inserted.
  const std::string name = FreeRecoveredName(
      card.Name, [&cards](std::string_view taken) { return NameTaken(cards, taken); });
  cards.SetAutoIncMinValue(1);
  cards.Append();
  PostCard(cards, card, name);
}

void PutInPlace(TzebMemTable& cards, CardSnapshot& card) {
  const std::string current_name = cards.FieldByName(kCardName).AsString();
  std::string name = MendedName(card.Name);
  // A name equal to the card's own is kept without a search; any other is searched for, which
  // moves the cursor, so the card is located again before Edit.
  if (name != current_name) {
    const int32_t id = card.Id;
    name = FreeRecoveredName(card.Name, [&cards](std::string_view taken) {
      return NameTaken(cards, taken);
    });
    LocateCard(cards, id);
  }
  cards.Edit();
  PostCard(cards, card, name);
}

}  // namespace

// Tries the mended name, then " (recovered)", " (recovered 2)" and so on with no upper bound: with
// "Plan" and "Plan (recovered)" taken the result is "Plan (recovered 2)".
std::string FreeRecoveredName(std::string_view name,
                              const std::function<bool(std::string_view)>& name_taken) {
  const std::string mended = MendedName(name);
  if (!name_taken(mended)) return mended;
  for (int number = 1;; ++number) {
    const std::string suffix =
        std::string(kRecoveredMark) + (number == 1 ? "" : " " + std::to_string(number)) + ")";
    std::string candidate = WithSuffix(mended, suffix);
    if (!name_taken(candidate)) return candidate;
  }
}

RecoveryFit FitOf(const Recovery& recovery, TzebMemTable& cards, const std::string& data_file,
                  const std::optional<FileIdentity>& identity) {
  bool shares_a_card = false;
  // Any changed card whose ID is here with another creation time decides foreign at once, before
  // path or identity are looked at.
  for (const CardChange& change : recovery.Cards) {
    if (!change.Origin || !LocateCard(cards, change.Origin->Id)) continue;
    if (cards.FieldByName(kCardDateCreated).AsDateTime() != change.Origin->Created) {
      return RecoveryFit::kForeign;
    }
    shares_a_card = true;
  }
  const RecoveryBase& base = recovery.Base;
  // Unchanged needs a recorded identity; a recovery without one can at best be changed since.
  if (base.Identity && base.Identity == identity && base.DataFile == data_file) {
    return RecoveryFit::kUnchanged;
  }
  // A recovery file of the first layout names no data file; it is this one's.
  if (!base.DataFile.empty() && base.DataFile != data_file && !shares_a_card) {
    return RecoveryFit::kForeign;
  }
  return RecoveryFit::kChangedSince;
}

bool HoldsChanges(const Recovery& recovery, TzebMemTable& cards) {
  for (const CardChange& change : recovery.Cards) {
    // An ID of 0 marks a card never posted; it is never located, so an added card always counts as
    // a change.
    const int32_t id = change.Card ? change.Card->Id : change.Origin ? change.Origin->Id : 0;
    const bool found = id != 0 && LocateCard(cards, id);
    if (!change.Card) {
      if (found) return true;
    } else if (!found || SnapshotOfCurrentCard(cards) != *change.Card) {
      return true;
    }
  }
  return false;
}

RestoreOutcome RestoreRecovery(TzebMemTable& cards, Recovery recovery) {
  RestoreOutcome outcome;
  for (CardChange& change : recovery.Cards) {
    // Also leaves the cursor on the card when it is still as seen, so the Delete and PutInPlace
    // below act on it.
    const bool still_as_seen = change.Origin && StillAsSeen(cards, *change.Origin);
    if (!change.Card) {
      if (still_as_seen) {
        cards.Delete();
        ++outcome.Deleted;
      } else if (change.Origin && LocateCard(cards, change.Origin->Id)) {
        ++outcome.KeptChangedElsewhere;
      }
    } else if (still_as_seen) {
      PutInPlace(cards, *change.Card);
      ++outcome.RestoredInPlace;
    } else {
      AddBeside(cards, *change.Card);
      ++outcome.RestoredBeside;
    }
    // Dropping each snapshot once used lets the recovery's memory shrink as the restore goes on.
    change.Card.reset();
  }
  return outcome;
}

}  // namespace notavo
