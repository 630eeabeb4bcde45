#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notavo {

// A settings file in the profile (INI) format: "[section]" headers, then
// "key=value" lines. Sections and keys match without regard to ASCII letter
// case. Everything the program does not write (other sections, other keys,
// comments, blank lines) is kept as it stands. Values are trimmed of blanks
// around them; a value wholly in double quotes loses the quotes.
class ProfileFile {
 public:
  // Reads the file; a missing or unreadable file gives an empty profile.
  explicit ProfileFile(std::string path);
  // A profile of the given text, to be saved to path.
  ProfileFile(std::string path, std::string_view text);

  const std::string& Path() const { return path_; }

  // A value as the file holds it, at most kMaxValueLength characters.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  static constexpr size_t kMaxValueLength = 2047;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // Decimal, or hexadecimal after "0x"; a missing or malformed value gives the fallback.
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Sets a key, adding the section or the key when missing. Takes effect on Save.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Replaces the file at once (a new file beside it, renamed over it), created
  // readable and writable by its owner only. Fails with "Unable to write to %s".
  void Save() const;

  // The file's text as Save would write it.
  std::string Text() const;

 private:
  struct Line {
    std::string Text;     // the line as read, for lines the profile keeps as they are
    std::string Section;  // set on a section header
    std::string Key;      // set on a key line
    std::string Value;
  };

  void Parse(std::string_view text);
  // Index of the section header, or -1.
  int FindSection(std::string_view section) const;
  int SectionEnd(int header) const;

  std::string path_;
  std::vector<Line> lines_;
};

// Parses an integer as the settings file writes it: optional sign and decimal
// digits, or "0x" and hexadecimal digits. Empty when malformed or out of range.
std::optional<int> ParseProfileInteger(std::string_view text);

}  // namespace notavo
