// Arbitrary bytes as the index beside a small history: every listing gives
// exactly what the history holds, as read without an index, whatever the
// index says; nothing fails and nothing is trusted that the history does not
// bear out. The seed is the index the window makes of this history.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/history_file.h"
#include "storage/history_index.h"

namespace {

using notavo::CardVersion;
using notavo::VersionEnd;

std::vector<uint64_t> Numbers(const notavo::HistoryListing& listing) {
  std::vector<uint64_t> numbers;
  for (const notavo::VersionSummary& version : listing.Versions) numbers.push_back(version.Number);
  return numbers;
}

// The listings the fuzzer compares: three cards' versions and the deleted cards.
std::vector<std::vector<uint64_t>> Listings(const std::string& path) {
  return {Numbers(notavo::ListCardVersions(path, 1)), Numbers(notavo::ListCardVersions(path, 2)),
          Numbers(notavo::ListCardVersions(path, 3)), Numbers(notavo::ListDeletedCards(path))};
}

struct SmallHistory {
  std::string folder;
  std::string path;
  std::vector<std::vector<uint64_t>> expected;

  SmallHistory() {
    std::string pattern = "/tmp/notavo-fuzz-index-XXXXXX";
    folder = ::mkdtemp(pattern.data());
    path = notavo::HistoryPathFor(folder + "/cards.data");
    const auto version = [](int32_t id, const char* text, double replaced, VersionEnd end) {
      return CardVersion{id, "Card " + std::to_string(id), text, 45000, replaced, end};
    };
    notavo::AppendToHistory(path,
                            {version(1, "one", 46000, VersionEnd::kEdited),
                             version(2, "two", 46000, VersionEnd::kRenamed),
                             version(1, "one again", 46001, VersionEnd::kEdited),
                             version(3, "three", 46002, VersionEnd::kDeleted),
                             version(2, "two again", 46003, VersionEnd::kDeleted)},
                            {}, 0, 46003, [](const std::string&) {});
    expected = Listings(path);
  }
  ~SmallHistory() { std::filesystem::remove_all(folder); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SmallHistory history;
  const std::string index = notavo::HistoryIndexPathFor(history.path);
  std::ofstream(index, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    if (Listings(history.path) != history.expected) __builtin_trap();
  } catch (...) {
    __builtin_trap();
  }
  return 0;
}
