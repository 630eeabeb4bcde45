#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/date_time.h"

namespace notavo {

class SearchPattern;
class TzebMemTable;
enum class FilterChange : uint8_t;

// Where a search looks: in the card names, in the card bodies, or in both.
enum class SearchField { kNames, kContents, kNamesAndContents };

// The card table's fields a search in the field looks in.
std::vector<std::string> FieldsSearched(SearchField field);

// What the card commands do to the card table, without any window: the main
// window asks its dialogs and notavo-cli checks its arguments, then both call
// these. Names and texts are UTF-8, as the table holds them.
class CardCommands {
 public:
  explicit CardCommands(TzebMemTable& cards) : cards_(cards) {}

  // Appends a card with the name, creation time and body (none: null) and
  // posts it; a pending edit is posted first. Gives the ID the table proposed.
  int AddCard(std::string_view name, TDateTime created,
              const std::optional<std::string>& body = std::nullopt);
  // Starts editing the current card when it is not being edited and sets its
  // name. The edit is posted by whatever posts next.
  void RenameCurrent(std::string_view name);
  void DeleteCurrent();

  // The current card's ID (0 without one) and name.
  int CurrentId();
  std::string CurrentName();

  // Whether a card has exactly this name (same letters, same case). The
  // current card stays current.
  bool CardNameExists(std::string_view name);
  // Makes the card with the ID current; false, without moving, when there is none.
  bool LocateCardById(int id);

  // Narrows the cards to those whose name, body or either holds the text as
  // SearchPattern reads it (as typed, in any letter case, with * and ? as
  // wildcards); an empty text shows every card again. A text with too many
  // stars raises ESearchTextTooComplex and leaves the search before in
  // force. A plain text that holds the last search's text, in the same
  // field, tests only the cards that search let through.
  void Search(std::string_view text, SearchField field);
  // The search in force; none while every card is shown.
  std::shared_ptr<const SearchPattern> SearchInForce() const { return searched_; }

 private:
  FilterChange ChangeFromLastSearch(const SearchPattern& pattern, SearchField field) const;

  TzebMemTable& cards_;
  std::shared_ptr<const SearchPattern> searched_;
  SearchField searched_field_ = SearchField::kNames;
};

}  // namespace notavo
