#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/history_record.h"

namespace notavo {

class FileStream;
class HistoryReader;

// The index of a history file, "<history>.index" beside it: where each record
// of the history up to some offset starts, sorted by card ID, so that a
// card's versions and the deleted cards are found without reading the whole
// history. It only spares work: a listing that read the whole history makes
// it, nothing trusts it unchecked (its checksums, the record it ends on, and
// every record it points to, read and compared), and one that does not match
// is not used, and is made anew by the next whole pass. Layout in
// docs/history-file.md.
std::string HistoryIndexPathFor(std::string_view history_path);

struct IndexEntry {
  int32_t Id = 0;
  VersionEnd End = VersionEnd::kEdited;
  int64_t Offset = 0;
};

class HistoryIndex {
 public:
  // The index at path when it is whole and matches the history the reader
  // reads, up to the offset it covers; none otherwise (missing, damaged,
  // made for another version of the history). Fails as FileStream does on
  // read errors.
  static std::unique_ptr<HistoryIndex> Open(const std::string& path, HistoryReader& history);
  ~HistoryIndex();
  HistoryIndex(const HistoryIndex&) = delete;
  HistoryIndex& operator=(const HistoryIndex&) = delete;

  // The history's bytes the index covers: its records end there.
  int64_t Covered() const { return covered_; }

  // The entries of the card ID, in file order; none when the index turns out
  // damaged.
  std::optional<std::vector<IndexEntry>> EntriesOf(int32_t id);
  // The entries of deletions, in file order; none likewise.
  std::optional<std::vector<IndexEntry>> DeletionEntries();

 private:
  struct Block {
    int32_t FirstId = 0;
    uint32_t Crc = 0;
  };
  HistoryIndex() = default;
  std::optional<std::vector<IndexEntry>> BlockEntries(size_t block);

  std::unique_ptr<FileStream> file_;
  int64_t covered_ = 0;
  uint64_t entry_count_ = 0;
  std::vector<Block> blocks_;
};

// Where the indexed records end, and the last of them, by which an index is
// known to match its history.
struct IndexedEnd {
  int64_t Covered = kHistoryHeaderSize;
  uint64_t LastNumber = 0;
  double LastReplaced = 0;
};

// Writes the index of the records `entries` (any order), which end as `end`
// says: a new file (mode 0600) renamed over the old, never written through
// a symbolic link. Fails as FileReplacement does.
void WriteHistoryIndex(const std::string& path, std::vector<IndexEntry> entries,
                       const IndexedEnd& end);

}  // namespace notavo
