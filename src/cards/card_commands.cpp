#include "cards/card_commands.h"

#include "cards/card_table.h"
#include "query/filter_lexer.h"
#include "text/utf8.h"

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

std::string CardCommands::SearchFilterText(std::string_view text, SearchField field) {
  std::string filter = field == SearchField::kContents ? "UPPER( TEXT ) LIKE UPPER( '*"
                                                       : "UPPER( NAME ) LIKE UPPER( '*";
  filter += text;
  filter += "*' )";
  return filter;
}

bool CardCommands::IsPlainSearchText(std::string_view text) {
  return text.find_first_of(std::string_view("*?['\0", 5)) == std::string_view::npos;
}

// A card that holds a text holds every piece of it, under the same a-z
// folding on both sides; so when the new text holds the last one, the cards
// the last search held back stay held back. Not so for a pattern, nor for a
// text the filter cuts short (the cut constant loses its closing star), and
// only while the table still filters by the last search.
FilterChange CardCommands::ChangeFromLastSearch(std::string_view text, SearchField field) const {
  const bool narrows = !searched_text_.empty() && field == searched_field_ &&
                       IsPlainSearchText(text) &&
                       text.find(searched_text_) != std::string_view::npos &&
                       CountCharacters(text) + 2 <= kMaxFilterStringLength && cards_.Filtered() &&
                       cards_.Filter() == SearchFilterText(searched_text_, searched_field_);
  return narrows ? FilterChange::kNarrows : FilterChange::kReplaces;
}

void CardCommands::Search(std::string_view text, SearchField field) {
  const FilterChange change = ChangeFromLastSearch(text, field);
  searched_text_.clear();
  if (text.empty()) {
    cards_.SetFiltered(false);
    return;
  }
  try {
    cards_.SetFilter(SearchFilterText(text, field), change);
    cards_.SetFiltered(true);
    searched_text_ = text;
    searched_field_ = field;
  } catch (...) {
    // A pattern that fails only while rows are tested would leave a filter
    // that fails on every later step, count and edit; the cards are shown
    // unfiltered until the next search instead.
    cards_.SetFiltered(false);
    throw;
  }
}

}  // namespace notavo
