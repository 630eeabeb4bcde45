#include "cards/card_commands.h"

#include "cards/card_table.h"
#include "query/search_pattern.h"

namespace notavo {

int CardCommands::AddCard(std::string_view name, TDateTime created,
                          const std::optional<std::string>& body) {
  if (cards_.State() == TDataSetState::dsEdit || cards_.State() == TDataSetState::dsInsert)
    cards_.Post();
  cards_.SetAutoIncMinValue(1);
  cards_.Append();
  cards_.FieldByName(kCardName).SetAsString(name);
  cards_.FieldByName(kCardDateCreated).SetAsDateTime(created);
  if (body) cards_.FieldByName(kCardText).SetAsString(*body);
  cards_.Post();
  return cards_.FieldByName(kCardId).AsInteger();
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
  const bool found = cards_.Locate(kCardName, {Variant(std::string(name))}, 0);
  LocateCardById(current);
  return found;
}

bool CardCommands::LocateCardById(int id) {
  return cards_.Locate(kCardId, {Variant(int64_t{id})}, 0);
}

std::vector<std::string> FieldsSearched(SearchField field) {
  switch (field) {
    case SearchField::kNames:
      return {kCardName};
    case SearchField::kContents:
      return {kCardText};
    case SearchField::kNamesAndContents:
      break;
  }
  return {kCardName, kCardText};
}

// A card that holds a text holds every piece of it, so when the new text
// holds the last one, the cards the last search held back stay held back;
// only while the table still filters by the last search.
FilterChange CardCommands::ChangeFromLastSearch(const SearchPattern& pattern,
                                                SearchField field) const {
  const bool narrows = searched_ != nullptr && field == searched_field_ && cards_.Filtered() &&
                       cards_.Search() == searched_.get() && pattern.Narrows(*searched_);
  return narrows ? FilterChange::kNarrows : FilterChange::kReplaces;
}

void CardCommands::Search(std::string_view text, SearchField field) {
  if (text.empty()) {
    searched_.reset();
    cards_.SetFiltered(false);
    return;
  }
  auto pattern = std::make_shared<const SearchPattern>(text);
  const FilterChange change = ChangeFromLastSearch(*pattern, field);
  try {
    cards_.SetSearch(pattern, FieldsSearched(field), change);
    cards_.SetFiltered(true);
    searched_ = std::move(pattern);
    searched_field_ = field;
  } catch (...) {
    // The table could not move to its first match (a pending edit that does
    // not post): the cards are shown unfiltered until the next search.
    searched_.reset();
    cards_.SetFiltered(false);
    throw;
  }
}

}  // namespace notavo
