/*
 * Carries out the card commands on the card table by moving and editing its current record. Every
 * command acts on whichever card is current, so a Locate changes what later renames, deletes and
 * ID queries reach. CardNameExists locates by name and then relocates by the remembered ID to put
 * the cursor back.
 */
#include "app/card_commands.h"

#include "table/card_table.h"

namespace notavo {

void CardCommands::AddCard(std::string_view name, TDateTime created) {
  // Append comes next, and a card still in edit or insert is posted here first.
  if (cards_.State() == TDataSetState::dsEdit || cards_.State() == TDataSetState::dsInsert)
    cards_.Post();
  cards_.SetAutoIncMinValue(1);
  cards_.Append();
  cards_.FieldByName(kCardName).SetAsString(name);
  cards_.FieldByName(kCardDateCreated).SetAsDateTime(created);
  cards_.Post();
}

void CardCommands::RenameCurrent(std::string_view name) {
  if (cards_.State() != TDataSetState::dsEdit && cards_.State() != TDataSetState::dsInsert)
    cards_.Edit();
  cards_.FieldByName(kCardName).SetAsString(name);
}

void CardCommands::DeleteCurrent() {
  cards_.Delete();
}

int CardCommands::CurrentId() {
  return cards_.IsEmpty() ? 0 : cards_.FieldByName(kCardId).AsInteger();
}

std::string CardCommands::CurrentName() {
  return cards_.FieldByName(kCardName).AsString();
}

bool CardCommands::CardNameExists(std::string_view name) {
  const int current = CurrentId();
  // Locate moves the current record when it finds a match, so the ID is taken before it and used
  // to go back afterwards.
  const bool found = cards_.Locate(kCardName, {Variant(std::string(name))}, 0);
  LocateCardById(current);
  return found;
}

void CardCommands::LocateCardById(int id) {
  cards_.Locate(kCardId, {Variant(int64_t{id})}, 0);
}

// For the text ab searched in names, this gives UPPER( NAME ) LIKE UPPER( '*ab*' ). The text goes
// in as it stands, so any LIKE wildcards it holds stay wildcards.
std::string CardCommands::SearchFilterText(std::string_view text, bool in_contents) {
  std::string filter =
      in_contents ? "UPPER( TEXT ) LIKE UPPER( '*" : "UPPER( NAME ) LIKE UPPER( '*";
  filter += text;
  filter += "*' )";
  return filter;
}

void CardCommands::Search(std::string_view text, bool in_contents) {
  if (text.empty()) {
    cards_.SetFiltered(false);
    return;
  }
  try {
    cards_.SetFilter(SearchFilterText(text, in_contents));
    cards_.SetFiltered(true);
  } catch (...) {
    // A pattern that fails only while rows are tested would leave a filter
    // that fails on every later step, count and edit; the cards are shown
    // unfiltered until the next search instead.
    cards_.SetFiltered(false);
    throw;
  }
}

}  // namespace notavo
