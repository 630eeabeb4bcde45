#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cards/card_commands.h"
#include "storage/history_limits.h"

namespace notavo {

class ProfileFile;

// What the settings file keeps between runs, each with its default.
struct Settings {
  int Top = 100;
  int Left = 100;
  int Width = 644;
  int Height = 579;
  bool Maximized = false;
  std::string FontName = "MS Sans Serif";
  uint32_t FontColor = 0;  // 00BBGGRR: red in the lowest byte
  int FontSize = 10;
  std::string DataFileName;
  std::string HelpFileName;
  // Where the user left the splitters, in pixels: the card list's width and
  // the search strip's height; 0 leaves the window's own layout.
  int CardListWidth = 0;
  int SearchStripHeight = 0;
  // The card the user was on (0: none) and where the search looks.
  int CurrentCardId = 0;
  SearchField LookIn = SearchField::kNames;
  // How much of each card's past the history keeps.
  HistoryLimits History;
};

// Reads every key, falling back to its default. The data and help files
// default to "mydata.data" and "notavo.chm" in program_dir (with its trailing
// separator); a relative path in the file is taken as it stands, the caller
// resolves it. A colour that is not a hexadecimal number gives black.
Settings ReadSettings(const ProfileFile& file, std::string_view program_dir);

// Sets every key from the values; the window bounds only when not maximised,
// the splitters only when placed, the history's limits only when not the
// defaults.
void WriteSettings(ProfileFile& file, const Settings& settings);

// "000000FF" for red.
std::string FormatColor(uint32_t color);
// The whole text as hexadecimal digits without a prefix; empty when it is not.
std::optional<uint32_t> ParseColor(std::string_view text);

}  // namespace notavo
