#pragma once

#include <string>
#include <string_view>

#include "table/date_time.h"

namespace notavo {

class TzebMemTable;

// What the card commands do to the card table, without any window: the main
// window asks its dialogs, then calls these. Names and texts are 8-bit
// Windows-1252, as the table holds them.
class CardCommands {
 public:
  explicit CardCommands(TzebMemTable& cards) : cards_(cards) {}

  // Appends a card with the name and creation time and posts it (the table
  // proposes the ID); a pending edit is posted first.
  void AddCard(std::string_view name, TDateTime created);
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
  void LocateCardById(int id);

  // Narrows the cards to those whose name (or body) holds the text in any
  // letter case; an empty text shows every card again. A search that fails
  // raises its error and leaves the cards unfiltered.
  void Search(std::string_view text, bool in_contents);

  // The filter text the search bar gives the table.
  static std::string SearchFilterText(std::string_view text, bool in_contents);

 private:
  TzebMemTable& cards_;
};

}  // namespace notavo
