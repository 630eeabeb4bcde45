#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "table/date_time.h"

namespace notavo {

class TzebMemTable;
enum class FilterChange : uint8_t;

// Where a search looks: in the card names or in the card bodies.
enum class SearchField { kNames, kContents };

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

  // Narrows the cards to those whose name (or body) holds the text in any
  // letter case; an empty text shows every card again. A search that fails
  // raises its error and leaves the cards unfiltered. A plain text that holds
  // the last search's text, in the same field, tests only the cards that
  // search let through.
  void Search(std::string_view text, SearchField field);

  // The filter text of a search: the field, upper-cased, LIKE the text with a
  // star on each side. The text goes in as typed, so pattern characters keep
  // their meaning.
  static std::string SearchFilterText(std::string_view text, SearchField field);
  // Whether the text is a plain piece of text: no pattern character (* ? [),
  // no quote, which the filter language would read as something else, and no
  // NUL, where a pattern ends.
  static bool IsPlainSearchText(std::string_view text);

 private:
  FilterChange ChangeFromLastSearch(std::string_view text, SearchField field) const;

  TzebMemTable& cards_;
  // The search in force: its text (empty for none) and field.
  std::string searched_text_;
  SearchField searched_field_ = SearchField::kNames;
};

}  // namespace notavo
