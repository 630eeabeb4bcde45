#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace notavo::testing {

// Bytes from hexadecimal pairs; spaces and dots between them are ignored,
// so byte tables can be pasted as they are written down ("06 02 49 44 · 02 0A").
inline std::string Hex(std::string_view text) {
  std::string bytes;
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

inline std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// A data file holding one card: ID 1, NAME "Groceries", TEXT "Milk, bread",
// DATE_CREATED 40137.604166666664, status 1.
inline constexpr std::string_view kOneCardFile =
    "54 50 46 30 · 03 FB 00 · 01"
    " 06 02 49 44 · 06 07 41 75 74 6F 49 6E 63 · 02 00 · 06 02 49 44 · 06 00 · 02 0A · 09 · 08"
    " · 06 04 44 61 74 61 · 06 00"
    " 06 04 4E 41 4D 45 · 06 06 53 74 72 69 6E 67 · 02 32 · 06 04 4E 41 4D 45 · 06 00 · 02 32"
    " · 09 · 08 · 06 04 44 61 74 61 · 06 00"
    " 06 04 54 45 58 54 · 06 04 4D 65 6D 6F · 02 00 · 06 04 54 45 58 54 · 06 00 · 02 0A · 08"
    " · 08 · 06 04 44 61 74 61 · 06 00"
    " 06 0C 44 41 54 45 5F 43 52 45 41 54 45 44 · 06 08 44 61 74 65 54 69 6D 65 · 02 00"
    " · 06 0C 44 41 54 45 5F 43 52 45 41 54 45 44 · 06 00 · 02 12 · 09 · 08"
    " · 06 04 44 61 74 61 · 06 00"
    " 00 · 01 00 · 01 02 04 02 0E 02 01 02 10 02 0B 00"
    " 01 · 01 · 02 01 · 08 02 01 · 08 06 09 47 72 6F 63 65 72 69 65 73"
    " · 08 06 0B 4D 69 6C 6B 2C 20 62 72 65 61 64 · 08 05 00 A8 AA AA AA 9A C9 9C 0E 40 · 00 00";

// A fresh folder for one test, removed with everything in it afterwards.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "notavo-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }

  std::string Path(std::string_view name) const { return path_ + "/" + std::string(name); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream content;
  content << input.rdbuf();
  return content.str();
}

// Runs the statement and gives the message of the exception of type E it
// raised, or fails the test.
#define NOTAVO_MESSAGE_OF(E, statement)           \
  ([&]() -> std::string {                         \
    try {                                         \
      statement;                                  \
    } catch (const E& error) {                    \
      return error.what();                        \
    }                                             \
    ADD_FAILURE() << #statement " raised no " #E; \
    return {};                                    \
  }())

}  // namespace notavo::testing
