/*
 * Reads and writes the index of a history file, which spares a listing a pass over the whole
 * history. The index holds a 64-byte header, then a directory with one 8-byte entry per block of
 * 4096 entries (the block's first ID and the CRC of its bytes), then 16-byte entries sorted by ID
 * and then by offset. WriteHistoryIndex builds all three parts. Open checks the header, the exact
 * size, the directory CRC and that the history still holds the record the index ended on,
 * returning null on any mismatch. EntriesOf and DeletionEntries then read only the blocks they
 * need through BlockEntries, whose none on a damaged block means the index is not to be used.
 */
#include "storage/history_index.h"

#include <algorithm>
#include <bit>

#include "storage/checksum.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "storage/file_stream.h"
#include "storage/history_reader.h"
#include "storage/little_endian.h"

namespace notavo {

namespace {

constexpr std::string_view kIndexMark = "Notavo history index";
constexpr uint16_t kIndexLayout = 1;
constexpr size_t kLayoutAt = 20;
constexpr size_t kCoveredAt = 24;
constexpr size_t kLastNumberAt = 32;
constexpr size_t kEntryCountAt = 40;
constexpr size_t kDirectoryCrcAt = 48;
constexpr size_t kHeaderCrcAt = 52;
constexpr size_t kLastReplacedAt = 56;
constexpr size_t kIndexHeaderSize = 64;
constexpr size_t kDirectoryEntrySize = 8;  // first ID, CRC of the block
constexpr size_t kEntrySize = 16;          // ID, end, 3 bytes 0, offset
constexpr uint64_t kBlockEntries = 4096;

// Rounds up: 4096 entries make 1 block, 4097 make 2, and 0 entries make none.
uint64_t BlockCount(uint64_t entries) {
  return (entries + kBlockEntries - 1) / kBlockEntries;
}

// Returns fewer bytes than asked when the file ends early, so callers compare the size they got.
std::string ReadExactly(FileStream& file, int64_t offset, size_t count) {
  std::string bytes(count, '\0');
  file.SetPosition(offset);
  bytes.resize(file.Read(bytes.data(), count));
  return bytes;
}

// Bytes 5 to 7 of each entry stay zero from the initial fill. Both the directory CRC and the
// written file use these exact bytes, so a block's CRC matches what BlockEntries recomputes.
std::string EncodeEntries(const IndexEntry* entries, size_t count) {
  std::string bytes(count * kEntrySize, '\0');
  for (size_t index = 0; index < count; ++index) {
    PutLittleEndianAt(bytes, index * kEntrySize, entries[index].Id);
    bytes[index * kEntrySize + 4] = static_cast<char>(entries[index].End);
    PutLittleEndianAt(bytes, index * kEntrySize + 8, entries[index].Offset);
  }
  return bytes;
}

// Takes the VersionEnd values from kEdited to kDeleted as one unbroken range; any other byte makes
// its block unusable.
bool IsKnownEnd(uint8_t end) {
  return end >= static_cast<uint8_t>(VersionEnd::kEdited) &&
         end <= static_cast<uint8_t>(VersionEnd::kDeleted);
}

}  // namespace

std::string HistoryIndexPathFor(std::string_view history_path) {
  return std::string(history_path) + ".index";
}

HistoryIndex::~HistoryIndex() = default;

std::unique_ptr<HistoryIndex> HistoryIndex::Open(const std::string& path, HistoryReader& history) {
  if (!FileExists(path)) return nullptr;
  std::unique_ptr<HistoryIndex> index(new HistoryIndex);
  index->file_ = std::make_unique<FileStream>(path, FileStream::Mode::kOpenRead);
  FileStream& file = *index->file_;
  // A short file, a foreign mark, another layout or a wrong header CRC all count as having no
  // index, so the caller reads the whole history instead.
  const std::string header = ReadExactly(file, 0, kIndexHeaderSize);
  if (header.size() < kIndexHeaderSize || !header.starts_with(kIndexMark) ||
      GetLittleEndianAt<uint16_t>(header, kLayoutAt) != kIndexLayout ||
      GetLittleEndianAt<uint32_t>(header, kHeaderCrcAt) !=
          Crc32(std::string_view(header).substr(0, kHeaderCrcAt))) {
    return nullptr;
  }
  index->covered_ = GetLittleEndianAt<int64_t>(header, kCoveredAt);
  index->entry_count_ = GetLittleEndianAt<uint64_t>(header, kEntryCountAt);
  const uint64_t last_number = GetLittleEndianAt<uint64_t>(header, kLastNumberAt);
  const uint64_t last_replaced = GetLittleEndianAt<uint64_t>(header, kLastReplacedAt);
  const uint64_t blocks = BlockCount(index->entry_count_);
  // Capping the count at 2^40 keeps the size sum from overflowing. The size must match exactly:
  // 5000 entries make 2 blocks, so 64 + 2*8 + 5000*16 = 80080 bytes.
  if (index->entry_count_ > (uint64_t{1} << 40) ||
      static_cast<uint64_t>(file.Size()) !=
          kIndexHeaderSize + blocks * kDirectoryEntrySize + index->entry_count_ * kEntrySize) {
    return nullptr;
  }
  // The history must still hold, where the index ends, the record it ended on.
  if (index->entry_count_ == 0) {
    // An empty index is only valid for a history that holds nothing but its header.
    if (index->covered_ != static_cast<int64_t>(kHistoryHeaderSize)) return nullptr;
  } else {
    // The trailer at the covered offset finds the last indexed record. A rewrite that moved
    // records changes its number or its replaced time, and both are compared bit for bit as
    // written.
    const std::optional<VersionSummary> last = history.RecordEndingAt(index->covered_);
    if (!last || last->Number != last_number ||
        std::bit_cast<uint64_t>(last->Replaced) != last_replaced) {
      return nullptr;
    }
  }
  const std::string directory =
      ReadExactly(file, kIndexHeaderSize, static_cast<size_t>(blocks * kDirectoryEntrySize));
  if (directory.size() != blocks * kDirectoryEntrySize ||
      Crc32(directory) != GetLittleEndianAt<uint32_t>(header, kDirectoryCrcAt)) {
    return nullptr;
  }
  for (uint64_t block = 0; block < blocks; ++block) {
    index->blocks_.push_back(
        {GetLittleEndianAt<int32_t>(directory, block * kDirectoryEntrySize),
         GetLittleEndianAt<uint32_t>(directory, block * kDirectoryEntrySize + 4)});
  }
  return index;
}

// The caller keeps block below blocks_.size(). The last block may be short: with 5000 entries,
// block 1 holds 904 entries starting 65536 entries' bytes past the directory.
std::optional<std::vector<IndexEntry>> HistoryIndex::BlockEntries(size_t block) {
  const uint64_t first = block * kBlockEntries;
  const uint64_t count = std::min(kBlockEntries, entry_count_ - first);
  const int64_t at = static_cast<int64_t>(kIndexHeaderSize + blocks_.size() * kDirectoryEntrySize +
                                          first * kEntrySize);
  const std::string bytes = ReadExactly(*file_, at, static_cast<size_t>(count * kEntrySize));
  if (bytes.size() != count * kEntrySize || Crc32(bytes) != blocks_[block].Crc) {
    return std::nullopt;
  }
  std::vector<IndexEntry> entries;
  entries.reserve(count);
  for (uint64_t index = 0; index < count; ++index) {
    const auto end = static_cast<uint8_t>(bytes[index * kEntrySize + 4]);
    if (!IsKnownEnd(end)) return std::nullopt;
    entries.push_back({GetLittleEndianAt<int32_t>(bytes, index * kEntrySize),
                       static_cast<VersionEnd>(end),
                       GetLittleEndianAt<int64_t>(bytes, index * kEntrySize + 8)});
  }
  return entries;
}

// The entries are sorted by ID: the blocks that may hold the ID are the one
// before the first that starts with it (its entries may run on into it) up
// to the last that starts with it.
std::optional<std::vector<IndexEntry>> HistoryIndex::EntriesOf(int32_t id) {
  const auto starts_after = [](int32_t wanted, const Block& block) {
    return wanted < block.FirstId;
  };
  const auto starts_before = [](const Block& block, int32_t wanted) {
    return block.FirstId < wanted;
  };
  // from is the first block whose FirstId is at least id, and to is the first whose FirstId
  // exceeds id. With first IDs 1, 7, 7, 12 and id 7, blocks 0 to 2 are read; with id 9 only block
  // 2 is read.
  const size_t from = static_cast<size_t>(
      std::lower_bound(blocks_.begin(), blocks_.end(), id, starts_before) - blocks_.begin());
  const size_t to = static_cast<size_t>(
      std::upper_bound(blocks_.begin(), blocks_.end(), id, starts_after) - blocks_.begin());
  std::vector<IndexEntry> found;
  // The block before from may end with entries of the ID even though it starts with a smaller one.
  for (size_t block = from > 0 ? from - 1 : 0; block < to; ++block) {
    const std::optional<std::vector<IndexEntry>> entries = BlockEntries(block);
    if (!entries) return std::nullopt;
    for (const IndexEntry& entry : *entries) {
      if (entry.Id == id) found.push_back(entry);
    }
  }
  return found;
}

// Every block is read, because deletions are spread over all IDs.
std::optional<std::vector<IndexEntry>> HistoryIndex::DeletionEntries() {
  std::vector<IndexEntry> found;
  for (size_t block = 0; block < blocks_.size(); ++block) {
    const std::optional<std::vector<IndexEntry>> entries = BlockEntries(block);
    if (!entries) return std::nullopt;
    for (const IndexEntry& entry : *entries) {
      if (entry.End == VersionEnd::kDeleted) found.push_back(entry);
    }
  }
  // The entries are sorted by ID, so sorting by offset restores file order, which the listing's
  // visit expects.
  std::sort(found.begin(), found.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.Offset < b.Offset; });
  return found;
}

void WriteHistoryIndex(const std::string& path, std::vector<IndexEntry> entries,
                       const IndexedEnd& end) {
  // Sorting by ID keeps the directory's first IDs in ascending order, which the binary search in
  // EntriesOf needs. Offset as the second key keeps one card's entries in file order.
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.Id != b.Id ? a.Id < b.Id : a.Offset < b.Offset;
  });
  const uint64_t blocks = BlockCount(entries.size());
  std::string directory(blocks * kDirectoryEntrySize, '\0');
  for (uint64_t block = 0; block < blocks; ++block) {
    const uint64_t first = block * kBlockEntries;
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(kBlockEntries, entries.size() - first));
    PutLittleEndianAt(directory, block * kDirectoryEntrySize, entries[first].Id);
    PutLittleEndianAt(directory, block * kDirectoryEntrySize + 4,
                      Crc32(EncodeEntries(&entries[first], count)));
  }
  std::string header(kIndexHeaderSize, '\0');
  header.replace(0, kIndexMark.size(), kIndexMark);
  PutLittleEndianAt(header, kLayoutAt, kIndexLayout);
  PutLittleEndianAt(header, kCoveredAt, end.Covered);
  PutLittleEndianAt(header, kLastNumberAt, end.LastNumber);
  // The date-time is stored as its raw bits so that Open can compare it exactly.
  PutLittleEndianAt(header, kLastReplacedAt, std::bit_cast<uint64_t>(end.LastReplaced));
  PutLittleEndianAt(header, kEntryCountAt, static_cast<uint64_t>(entries.size()));
  PutLittleEndianAt(header, kDirectoryCrcAt, Crc32(directory));
  PutLittleEndianAt(header, kHeaderCrcAt, Crc32(std::string_view(header).substr(0, kHeaderCrcAt)));

  // Nothing reaches path until Commit, so a failure while writing leaves the earlier index file as
  // it was.
  FileReplacement replacement(path, LinkHandling::kReplaceTheLink);
  ByteStream& target = replacement.Stream();
  target.WriteBuffer(header.data(), header.size());
  target.WriteBuffer(directory.data(), directory.size());
  // The blocks are cut exactly as for the directory, so each written block matches its CRC.
  for (uint64_t first = 0; first < entries.size(); first += kBlockEntries) {
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(kBlockEntries, entries.size() - first));
    const std::string bytes = EncodeEntries(&entries[first], count);
    target.WriteBuffer(bytes.data(), bytes.size());
  }
  replacement.Commit();
}

}  // namespace notavo
