/*
 * Decides whether the program folder's data file should be offered to the per-user folder, words
 * that offer, and copies the file across. TakeCardsAlong expects the path CardsLeftBehind
 * returned. Every path here is a folder joined to a file name by plain concatenation, with no
 * separator added.
 */
#include "app/cards_left_behind.h"

#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "table/errors.h"

namespace notavo {

namespace {

constexpr char kDataFile[] = "mydata.data";
constexpr char kSettingsFile[] = "notavo.config";

}  // namespace

std::optional<std::string> CardsLeftBehind(const std::string& program_dir,
                                           const std::string& user_dir) {
  const std::string data_file = program_dir + kDataFile;
  if (!FileExists(data_file)) return std::nullopt;
  // Either sign means the per-user folder is already in use and the cards there must not be
  // overwritten. A folder holding only a file named old.data gives nothing, as does one holding
  // only notavo.config.
  if (FileExists(user_dir + kSettingsFile) || AnyFileMatches(user_dir + "*.data")) {
    return std::nullopt;
  }
  return data_file;
}

std::string TakeCardsAlongQuestion(const std::string& program_dir, const std::string& user_dir) {
  return FormatMessage(
      "The program's folder %s cannot be written, so your cards will be kept in %s. The "
      "program's folder holds the cards %s. Copy them there? (If you choose \"No\", you start "
      "with no cards; the cards in the program's folder stay as they are.)",
      {PathInMessage(program_dir), PathInMessage(user_dir),
       PathInMessage(program_dir + kDataFile)});
}

void TakeCardsAlong(const std::string& data_file, const std::string& user_dir) {
  ReplaceWithCopyOf(user_dir + kDataFile, data_file, CopyMethod::kBytes);
}

}  // namespace notavo
