/*
 * Maps Settings to and from a profile file's sections: form, font, data, help, layout, place and
 * history. Reading falls back to each field's default and clamps counts and sizes that must not be
 * negative; writing leaves out the window bounds when maximised, unplaced splitters and default
 * history limits. Colours travel as eight hexadecimal digits and the search place as a word from
 * kLookInWords.
 */
#include "cards/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "cards/profile_file.h"
#include "text/utf8.h"
#include "text/windows_1252.h"

namespace notavo {
namespace {

// The words the settings file uses for where the search looks.
constexpr std::pair<SearchField, std::string_view> kLookInWords[] = {
    {SearchField::kNames, "names"},
    {SearchField::kContents, "contents"},
    {SearchField::kNamesAndContents, "names_and_contents"}};

// An unknown word gives kNames.
SearchField LookInOf(std::string_view word) {
  for (const auto& [field, known] : kLookInWords)
    if (known == word) return field;
  return SearchField::kNames;
}

std::string_view WordOf(SearchField look_in) {
  for (const auto& [field, word] : kLookInWords)
    if (field == look_in) return word;
  // Unreachable for the listed values; any other gives "names".
  return kLookInWords[0].second;
}

}  // namespace

std::string FormatColor(uint32_t color) {
  // Eight digits plus the terminator; "%08X" pads with zeros in upper case, so 0x0000FF becomes
  // "000000FF".
  char text[9];
  std::snprintf(text, sizeof text, "%08X", color);
  return text;
}

std::optional<uint32_t> ParseColor(std::string_view text) {
  // At most eight digits, so the value always fits 32 bits.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // from_chars accepts no prefix or sign, and the end check rejects trailing text: "ff" gives 255,
  // while "0xFF" stops after the "0" and is refused.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

constexpr char kHistory[] = "history";
constexpr int64_t kMebibyte = int64_t{1} << 20;

// Negative numbers would keep nothing or make every save rewrite the history.
HistoryLimits ReadHistoryLimits(const ProfileFile& file) {
  HistoryLimits limits;
  const auto read = [&file](const char* key, int fallback) {
    return std::max(0, file.ReadInteger(kHistory, key, fallback));
  };
  limits.KeptVersions = read("kept_versions", limits.KeptVersions);
  limits.KeptDays = read("kept_days", limits.KeptDays);
  limits.DeletedDays = read("deleted_days", limits.DeletedDays);
  limits.SizeFactor = read("size_factor", limits.SizeFactor);
  limits.MinimumBytes =
      read("minimum_mib", static_cast<int>(limits.MinimumBytes / kMebibyte)) * kMebibyte;
  return limits;
}

void WriteHistoryLimits(ProfileFile& file, const HistoryLimits& limits) {
  // Default limits write no history key at all.
  if (limits == HistoryLimits()) return;
  file.WriteInteger(kHistory, "kept_versions", limits.KeptVersions);
  file.WriteInteger(kHistory, "kept_days", limits.KeptDays);
  file.WriteInteger(kHistory, "deleted_days", limits.DeletedDays);
  file.WriteInteger(kHistory, "size_factor", limits.SizeFactor);
  file.WriteInteger(kHistory, "minimum_mib", static_cast<int>(limits.MinimumBytes / kMebibyte));
}

}  // namespace

Settings ReadSettings(const ProfileFile& file, std::string_view program_dir) {
  Settings settings;
  settings.Top = file.ReadInteger("form", "top", settings.Top);
  settings.Left = file.ReadInteger("form", "left", settings.Left);
  settings.Width = file.ReadInteger("form", "width", settings.Width);
  settings.Height = file.ReadInteger("form", "height", settings.Height);
  settings.Maximized = file.ReadBool("form", "maximized", false);
  settings.FontName = file.ReadString("font", "name", settings.FontName);
  // Older versions wrote the name in Windows-1252.
  if (!IsValidUtf8(settings.FontName)) settings.FontName = Windows1252ToUtf8(settings.FontName);
  settings.FontColor =
      ParseColor(file.ReadString("font", "color", FormatColor(settings.FontColor))).value_or(0);
  settings.FontSize = file.ReadInteger("font", "size", settings.FontSize);
  settings.DataFileName =
      file.ReadString("data", "data_file", std::string(program_dir) + "mydata.data");
  settings.HelpFileName =
      file.ReadString("help", "help_file", std::string(program_dir) + "notavo.chm");
  // Negative splitter sizes and card IDs are clamped to 0, the value meaning none.
  settings.CardListWidth = std::max(0, file.ReadInteger("layout", "card_list_width", 0));
  settings.SearchStripHeight = std::max(0, file.ReadInteger("layout", "search_strip_height", 0));
  settings.CurrentCardId = std::max(0, file.ReadInteger("place", "current_card", 0));
  settings.LookIn = LookInOf(file.ReadString("place", "look_in", WordOf(SearchField::kNames)));
  settings.History = ReadHistoryLimits(file);
  return settings;
}

void WriteSettings(ProfileFile& file, const Settings& settings) {
  // A maximised window does not overwrite the stored bounds with its own.
  if (!settings.Maximized) {
    file.WriteInteger("form", "top", settings.Top);
    file.WriteInteger("form", "left", settings.Left);
    file.WriteInteger("form", "width", settings.Width);
    file.WriteInteger("form", "height", settings.Height);
  }
  file.WriteBool("form", "maximized", settings.Maximized);
  file.Write("font", "name", settings.FontName);
  file.Write("font", "color", FormatColor(settings.FontColor));
  file.WriteInteger("font", "size", settings.FontSize);
  file.Write("data", "data_file", settings.DataFileName);
  file.Write("help", "help_file", settings.HelpFileName);
  // Zero means unplaced and is not written.
  if (settings.CardListWidth > 0)
    file.WriteInteger("layout", "card_list_width", settings.CardListWidth);
  if (settings.SearchStripHeight > 0) {
    file.WriteInteger("layout", "search_strip_height", settings.SearchStripHeight);
  }
  file.WriteInteger("place", "current_card", settings.CurrentCardId);
  file.Write("place", "look_in", WordOf(settings.LookIn));
  WriteHistoryLimits(file, settings.History);
}

}  // namespace notavo
