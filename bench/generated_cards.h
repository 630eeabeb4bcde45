#pragma once

// Cards as the shared generator (make_cards.py) writes them, imported the
// way notavo-cli imports them. Generating and importing a million cards
// takes minutes, so the data file is kept in the build folder and loaded
// from there by later runs.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "cards/card_table.h"
#include "cli/command_dispatcher.h"
#include "cli/command_line.h"
#include "storage/binary_stream_format.h"
#include "storage/table_format_io.h"

namespace notavo::bench {

// Which cards the generator writes: English-like ones, or a fifth of them
// in Polish, Greek, Russian or Chinese.
enum class CardLanguages { kEnglish, kManyScripts };

inline std::string CachedCardsFile(int count, const char* extension,
                                   CardLanguages languages = CardLanguages::kEnglish) {
  std::filesystem::create_directories(NOTAVO_BENCH_CACHE);
  const char* kind = languages == CardLanguages::kEnglish ? "/cards-" : "/cards-scripts-";
  return std::string(NOTAVO_BENCH_CACHE) + kind + std::to_string(count) + extension;
}

// The generator's CSV, written under another name first so that an
// interrupted run leaves no half file behind to be taken for a whole one.
inline std::string GeneratedCsv(int count, CardLanguages languages) {
  const std::string csv = CachedCardsFile(count, ".csv", languages);
  if (std::filesystem::exists(csv)) return csv;
  if (!std::filesystem::exists(NOTAVO_CARD_GENERATOR))
    throw std::runtime_error("the card generator is missing: " NOTAVO_CARD_GENERATOR);
  const std::string part = csv + ".part";
  const std::string command =
      "python3 '" NOTAVO_CARD_GENERATOR "' -n " + std::to_string(count) +
      (languages == CardLanguages::kEnglish ? "" : " --scripts 0.2") + " > '" + part + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  std::filesystem::rename(part, csv);
  return csv;
}

// Imports into a folder of its own, which also takes the backup the save
// leaves, and keeps only the finished data file.
inline void ImportGeneratedCards(int count, const std::string& data_file,
                                 CardLanguages languages) {
  const std::string csv = GeneratedCsv(count, languages);
  const std::filesystem::path folder = data_file + ".import";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string imported = (folder / "cards.data").string();
  cli::RunCommand(cli::ParseCommandLine({"create", imported}));
  cli::RunCommand(cli::ParseCommandLine({"import", imported, csv, "--format", "csv"}));
  std::filesystem::rename(imported, data_file);
  std::filesystem::remove_all(folder);
  std::filesystem::remove(csv);
}

inline std::unique_ptr<TzebMemTable> LoadGeneratedCards(
    int count, CardLanguages languages = CardLanguages::kEnglish) {
  const std::string data_file = CachedCardsFile(count, ".data", languages);
  if (!std::filesystem::exists(data_file)) ImportGeneratedCards(count, data_file, languages);
  auto cards = CreateCardTable();
  cards->Close();
  TzebBinaryStreamFormat format;
  LoadFromFileWithFormat(*cards, data_file, &format);
  return cards;
}

}  // namespace notavo::bench
