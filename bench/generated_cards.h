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

inline std::string CachedCardsFile(int count, const char* extension) {
  std::filesystem::create_directories(NOTAVO_BENCH_CACHE);
  return std::string(NOTAVO_BENCH_CACHE) + "/cards-" + std::to_string(count) + extension;
}

// The generator's CSV, written under another name first so that an
// interrupted run leaves no half file behind to be taken for a whole one.
inline std::string GeneratedCsv(int count) {
  const std::string csv = CachedCardsFile(count, ".csv");
  if (std::filesystem::exists(csv)) return csv;
  if (!std::filesystem::exists(NOTAVO_CARD_GENERATOR))
    throw std::runtime_error("the card generator is missing: " NOTAVO_CARD_GENERATOR);
  const std::string part = csv + ".part";
  const std::string command =
      "python3 '" NOTAVO_CARD_GENERATOR "' -n " + std::to_string(count) + " > '" + part + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  std::filesystem::rename(part, csv);
  return csv;
}

// Imports into a folder of its own, which also takes the backup the save
// leaves, and keeps only the finished data file.
inline void ImportGeneratedCards(int count, const std::string& data_file) {
  const std::string csv = GeneratedCsv(count);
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

inline std::unique_ptr<TzebMemTable> LoadGeneratedCards(int count) {
  const std::string data_file = CachedCardsFile(count, ".data");
  if (!std::filesystem::exists(data_file)) ImportGeneratedCards(count, data_file);
  auto cards = CreateCardTable();
  cards->Close();
  TzebBinaryStreamFormat format;
  LoadFromFileWithFormat(*cards, data_file, &format);
  return cards;
}

}  // namespace notavo::bench
