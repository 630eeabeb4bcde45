#pragma once

#include <optional>
#include <string>

namespace notavo {

// When the program's own folder cannot be written (an installed copy, a
// read-only medium), the cards are kept in the per-user folder instead. A
// data file the program's folder already holds would then be left behind
// silently, and the window would open empty.

// The program folder's data file ("mydata.data") when there is one and the
// per-user folder holds no card file or settings of its own yet: the cards
// to offer to take along. Both folders end with '/'.
std::optional<std::string> CardsLeftBehind(const std::string& program_dir,
                                           const std::string& user_dir);

// The question that offers them, naming both folders.
std::string TakeCardsAlongQuestion(const std::string& program_dir, const std::string& user_dir);

// Copies the data file into the per-user folder as its data file: a private
// file (mode 0600), complete or not there at all. Failures are raised as
// ReplaceWithCopyOf raises them.
void TakeCardsAlong(const std::string& data_file, const std::string& user_dir);

}  // namespace notavo
