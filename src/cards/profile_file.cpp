/*
 * Reads, edits and writes an INI-style settings file while keeping every line it does not touch.
 * Parse splits the text into Line records; each keeps its raw text and, for headers and key lines,
 * the parsed section, key and value. Reads search these records, writes change or insert records,
 * and Text joins the raw texts back. Saving replaces the whole file through FileReplacement.
 * ParseProfileInteger is the number syntax that ReadInteger accepts.
 */
#include "cards/profile_file.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "table/errors.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

// A leading "0x" is taken before any sign, so "-0x10" is parsed as decimal and fails at the 'x'. A
// bare "0x" also fails, because "0" parses and leaves the 'x' behind.
std::optional<int> ParseProfileInteger(std::string_view text) {
  text = TrimSpaces(text);
  int base = 10;
  bool negative = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Parsed as 64 bits so that "-2147483648" fits before the sign is applied; overflow of int64
  // itself comes back from from_chars as an error.
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  // Hexadecimal up to 32 bits is read as an int32 bit pattern: "0xFFFFFFFF" gives -1 and
  // "0x80000000" gives INT32_MIN. Larger hex values fall to the range check below and are
  // rejected.
  if (base == 16 && value <= 0xFFFFFFFFLL)
    value = static_cast<int32_t>(static_cast<uint32_t>(value));
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
  std::ifstream file(path_, std::ios::binary);
  if (!file) return;
  std::stringstream text;
  text << file.rdbuf();
  Parse(text.str());
}

ProfileFile::ProfileFile(std::string path, std::string_view text) : path_(std::move(path)) {
  Parse(text);
}

// Every input line becomes one Line, blank and comment lines included, and a trailing CR is
// dropped. Text without a final newline still yields its last line, and a final newline adds no
// empty one.
void ProfileFile::Parse(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    Line line{std::string(raw), {}, {}, {}};
    const std::string_view trimmed = TrimSpaces(raw);
    // A "[" line without "]", or "[]", gets no Section and is kept only as text, so it neither
    // starts nor ends a section.
    if (trimmed.size() >= 2 && trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      if (close != std::string_view::npos)
        line.Section = std::string(TrimSpaces(trimmed.substr(1, close - 1)));
    } else if (!trimmed.empty() && trimmed.front() != ';') {
      const size_t equals = trimmed.find('=');
      if (equals != std::string_view::npos && equals > 0) {
        line.Key = std::string(TrimSpaces(trimmed.substr(0, equals)));
        line.Value = std::string(Unquote(TrimSpaces(trimmed.substr(equals + 1))));
      }
    }
    lines_.push_back(std::move(line));
  }
}

int ProfileFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i].Section.empty() && SameText(lines_[i].Section, section))
      return static_cast<int>(i);
  }
  return -1;
}

int ProfileFile::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].Section.empty()) ++i;
  return static_cast<int>(i);
}

std::optional<std::string> ProfileFile::Read(std::string_view section, std::string_view key) const {
  const int header = FindSection(section);
  if (header < 0) return std::nullopt;
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    const Line& line = lines_[static_cast<size_t>(i)];
    // Only the first matching header and the first matching key count; later duplicates are kept
    // in the file but never read.
    if (!line.Key.empty() && SameText(line.Key, key)) return line.Value.substr(0, kMaxValueLength);
  }
  return std::nullopt;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  std::optional<std::string> value = Read(section, key);
  return value ? *value : std::string(fallback);
}

int ProfileFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  const std::optional<std::string> value = Read(section, key);
  if (!value) return fallback;
  return ParseProfileInteger(*value).value_or(fallback);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // A missing or malformed value gives the fallback; any other non-zero number, such as "2", reads
  // as true.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  const std::string text = std::string(key) + "=" + std::string(value);
  int header = FindSection(section);
  if (header < 0) {
    // A new section goes at the end, after one blank line unless the file already ends with one.
    if (!lines_.empty() && !TrimSpaces(lines_.back().Text).empty()) lines_.push_back({});
    lines_.push_back({"[" + std::string(section) + "]", std::string(section), {}, {}});
    lines_.push_back({text, {}, std::string(key), std::string(value)});
    return;
  }
  const int end = SectionEnd(header);
  int last_content = header;
  for (int i = header + 1; i < end; ++i) {
    Line& line = lines_[static_cast<size_t>(i)];
    if (!line.Key.empty() && SameText(line.Key, key)) {
      // The whole line is rewritten as key=value, dropping any quotes or spacing it had, while the
      // stored Key keeps its old spelling.
      line = {text, {}, line.Key, std::string(value)};
      return;
    }
    if (!TrimSpaces(line.Text).empty()) last_content = i;
  }
  // Inserted after the section's last non-blank line, so blank lines before the next header stay
  // in place: in "[A]", "x=1", "", "[B]", a new A key goes right after "x=1".
  lines_.insert(lines_.begin() + last_content + 1,
                {text, {}, std::string(key), std::string(value)});
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  Write(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  Write(section, key, value ? "1" : "0");
}

std::string ProfileFile::Text() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.Text;
    text += '\n';
  }
  return text;
}

void ProfileFile::Save() const {
  // A file that cannot be written is reported by one message, whatever the
  // step that failed; the old file stays as it was.
  try {
    FileReplacement replacement(path_);
    const std::string text = Text();
    replacement.Stream().WriteBuffer(text.data(), text.size());
    replacement.Commit();
  } catch (const Exception&) {
    throw Exception(FormatMessage("Unable to write to %s", {PathInMessage(path_)}));
  }
}

}  // namespace notavo
