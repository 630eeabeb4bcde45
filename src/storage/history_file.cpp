#include "storage/history_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "storage/checksum.h"
#include "storage/data_file_lock.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "storage/file_stream.h"
#include "storage/history_index.h"
#include "storage/history_reader.h"
#include "table/errors.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

constexpr int64_t kHeaderBytes = kHistoryHeaderSize;

// Where the intact records end and the number the next version gets.
struct IntactEnd {
  int64_t Offset = kHeaderBytes;
  uint64_t NextNumber = 1;
};

std::unique_ptr<FileStream> OpenToAppend(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    throw EFCreateError(
        FormatMessage(kCannotCreateFile, {FullPathForMessage(path), std::strerror(errno)}));
  }
  return std::make_unique<FileStream>(descriptor);
}

std::string ReadAt(FileStream& file, int64_t offset, size_t count) {
  std::string bytes(count, '\0');
  file.SetPosition(offset);
  bytes.resize(file.Read(bytes.data(), count));
  return bytes;
}

// The usual case reads only the last record's head, found by its trailer;
// after a crash or damage at the end the whole file is read once.
IntactEnd FindIntactEnd(FileStream& file) {
  const int64_t size = file.Size();
  if (size == kHeaderBytes) return {};
  if (const std::optional<VersionSummary> last =
          HistoryReader(file, ReadAhead::kPick).RecordEndingAt(size)) {
    return {size, last->Number + 1};
  }
  HistoryReader reader(file);
  IntactEnd end;
  while (const std::optional<VersionSummary> record = reader.Next()) {
    end.Offset = record->Offset + static_cast<int64_t>(record->Length);
    end.NextNumber = std::max(end.NextNumber, record->Number + 1);
  }
  return end;
}

// How a file is kept aside: under the new name only, or under both names
// (the file at path is then replaced by the caller).
enum class Aside { kMove, kAlsoKeep };

// Never replaces a file: an earlier damaged history may still be read by hand.
std::string SetAside(const std::string& path, Aside how = Aside::kMove) {
  for (int number = 1;; ++number) {
    const std::string aside = path + ".damaged-" + std::to_string(number);
    const int result =
        how == Aside::kMove
            ? ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE)
            : ::link(path.c_str(), aside.c_str());
    if (result == 0) return aside;
    if (errno != EEXIST) {
      throw Exception(WithSystemReason(
          FormatMessage("The history file %s could not be kept aside.", {PathInMessage(path)}),
          errno));
    }
  }
}

void WriteAll(FileStream& file, std::string_view bytes) {
  file.WriteBuffer(bytes.data(), bytes.size());
}

void WriteRecord(FileStream& file, uint64_t number, const CardVersion& version) {
  const std::string_view text = version.Text ? std::string_view(*version.Text) : "";
  const std::string head = EncodeRecordHead(number, version, Crc32(text));
  WriteAll(file, head);
  WriteAll(file, text);
  WriteAll(file, EncodeRecordTrailer(head.size() + text.size() + kRecordTrailerSize));
}

// A full disk may refuse even this; the next append then cuts the rest.
void TryToCut(FileStream& file, int64_t size) {
  try {
    file.SetSize(size);
  } catch (const Exception&) {
  }
}

void SyncOrRaise(bool synced) {
  if (!synced) throw EWriteError(WithSystemReason(kStreamWriteError, errno));
}

std::string DamageMessage(const std::string& path, const HistoryDamage& damage) {
  if (damage.AtEnd) {
    return FormatMessage(
        "The history file %s ends in an incomplete record (%s bytes), left by an interrupted "
        "save or damaged; it is left out.",
        {PathInMessage(path), std::to_string(damage.Length)});
  }
  return FormatMessage(
      "The history file %s has %s damaged bytes at offset %s; the versions they held are left "
      "out.",
      {PathInMessage(path), std::to_string(damage.Length), std::to_string(damage.Offset)});
}

// Opens the history file to read; none when there is none.
std::unique_ptr<FileStream> OpenToRead(const std::string& path) {
  if (!FileExists(path)) return nullptr;
  return std::make_unique<FileStream>(path, FileStream::Mode::kOpenRead);
}

[[noreturn]] void NotAHistoryFile(const std::string& path) {
  throw Exception(
      FormatMessage("%s is no history file of Torvane Notavo.", {PathInMessage(path)}));
}

// The history lies beside the data file's real path, which its lock names.
bool WriterIsAppending(const std::string& history_path) {
  const std::string suffix = HistoryPathFor("");
  if (!history_path.ends_with(suffix)) return false;
  return IsDataFileLocked(history_path.substr(0, history_path.size() - suffix.size()));
}

// The progress is asked this often, in records: often enough for a prompt
// stop, seldom enough to cost nothing.
constexpr uint64_t kRecordsBetweenProgress = 4096;

// The reader's damage becomes problems, but for an unfinished end that a
// writer is still appending.
void NoteDamage(const std::string& path, const HistoryReader& reader, HistoryListing& listing) {
  for (const HistoryDamage& damage : reader.Damage()) {
    if (damage.AtEnd && WriterIsAppending(path)) continue;
    listing.Problems.push_back(DamageMessage(path, damage));
  }
}

std::unique_ptr<HistoryReader> ReaderOf(const std::string& path, ByteStream& file,
                                        ReadAhead read_ahead = ReadAhead::kPass) {
  try {
    return std::make_unique<HistoryReader>(file, read_ahead);
  } catch (const EReadError&) {
    NotAHistoryFile(path);
  }
}

bool ShouldStop(const HistoryProgress& progress, uint64_t count, int64_t done, int64_t whole) {
  return progress && count % kRecordsBetweenProgress == 0 &&
         progress(done, whole) == KeepReading::kStop;
}

// Every record the reader finds, in file order.
template <typename Visit>
ListingEnd ForEachVersion(const std::string& path, ByteStream& file, HistoryListing& listing,
                          Visit visit, const HistoryProgress& progress = nullptr) {
  const std::unique_ptr<HistoryReader> reader = ReaderOf(path, file);
  uint64_t count = 0;
  while (const std::optional<VersionSummary> record = reader->Next()) {
    visit(*reader, *record);
    if (ShouldStop(progress, ++count, reader->Position(), reader->Size())) {
      return ListingEnd::kStopped;
    }
  }
  NoteDamage(path, *reader, listing);
  return ListingEnd::kWhole;
}

// A tail the index does not cover, longer than this (and than an eighth of
// what it covers), is read faster by a whole pass that makes the index anew.
constexpr int64_t kLongestTail = int64_t{16} << 20;

// Lists the records the index selects, then those after what it covers;
// false, the listing half made, when there is no index or it does not match
// the history.
template <typename Select, typename Visit>
bool ListThroughIndex(const std::string& path, ByteStream& file, Select select, Visit visit,
                      const HistoryProgress& progress, HistoryListing& listing) {
  const std::unique_ptr<HistoryReader> reader = ReaderOf(path, file, ReadAhead::kPick);
  const std::unique_ptr<HistoryIndex> index =
      HistoryIndex::Open(HistoryIndexPathFor(path), *reader);
  if (!index) return false;
  const int64_t covered = index->Covered();
  if (reader->Size() - covered > std::max(covered / 8, kLongestTail)) return false;
  const std::optional<std::vector<IndexEntry>> entries = select(*index);
  if (!entries) return false;
  uint64_t count = 0;
  for (const IndexEntry& entry : *entries) {
    if (entry.Offset < static_cast<int64_t>(kHistoryHeaderSize) || entry.Offset >= covered) {
      return false;
    }
    const std::optional<VersionSummary> record = reader->RecordAt(entry.Offset);
    if (!record || record->Id != entry.Id || record->End != entry.End ||
        record->Offset + static_cast<int64_t>(record->Length) > covered) {
      return false;
    }
    visit(*reader, *record);
    ++count;
    if (ShouldStop(progress, count, static_cast<int64_t>(count),
                   static_cast<int64_t>(entries->size()))) {
      listing.End = ListingEnd::kStopped;
      return true;
    }
  }
  reader->SkipTo(covered);
  while (const std::optional<VersionSummary> record = reader->Next()) visit(*reader, *record);
  NoteDamage(path, *reader, listing);
  return true;
}

// The index only spares work: a listing that cannot keep one still lists.
void TryToKeepIndex(const std::string& path, std::vector<IndexEntry> entries,
                    const IndexedEnd& end) {
  try {
    WriteHistoryIndex(HistoryIndexPathFor(path), std::move(entries), end);
  } catch (const Exception&) {
  }
}

// Lists through the index when one matches; else reads the whole history,
// and makes the index anew when asked to keep it and the history held no
// damage. `visit` sees the records in file order, and again from the start
// when an index turned out not to match.
template <typename Select, typename Visit>
HistoryListing ListVersions(const std::string& path, Select select, Visit visit,
                            const HistoryProgress& progress, IndexUpkeep upkeep) {
  HistoryListing listing;
  const std::unique_ptr<FileStream> file = OpenToRead(path);
  if (!file) return listing;
  const auto visit_into_listing = [&](HistoryReader& reader, const VersionSummary& record) {
    visit(reader, record, listing);
  };
  if (ListThroughIndex(path, *file, select, visit_into_listing, progress, listing)) return listing;
  listing = {};
  std::vector<IndexEntry> entries;
  IndexedEnd end;
  listing.End = ForEachVersion(
      path, *file, listing,
      [&](HistoryReader& reader, const VersionSummary& record) {
        if (upkeep == IndexUpkeep::kKeep) {
          entries.push_back({record.Id, record.End, record.Offset});
          end = {record.Offset + static_cast<int64_t>(record.Length), record.Number,
                 record.Replaced};
        }
        visit(reader, record, listing);
      },
      progress);
  if (upkeep == IndexUpkeep::kKeep && listing.End == ListingEnd::kWhole &&
      listing.Problems.empty()) {
    TryToKeepIndex(path, std::move(entries), end);
  }
  return listing;
}

// What tells a deletion of the same card with the same content from another:
// a restore keeps the creation time and, where free, the name.
struct DeletedContent {
  double Created;
  std::string Name;
  uint64_t TextSize;
  uint32_t TextCrc;
  bool operator==(const DeletedContent&) const = default;
};
struct DeletedContentHash {
  size_t operator()(const DeletedContent& content) const {
    return std::hash<std::string>()(content.Name) ^ std::hash<double>()(content.Created) ^
           (static_cast<size_t>(content.TextCrc) << 16);
  }
};

// Keeps, of equal deletions, the newest: the listing is newest first.
void LeaveOutRepeatedDeletions(HistoryListing& listing) {
  std::unordered_set<DeletedContent, DeletedContentHash> seen;
  size_t kept = 0;
  for (size_t index = 0; index < listing.Versions.size(); ++index) {
    const VersionSummary& version = listing.Versions[index];
    if (!seen.insert({version.Created, version.Name, version.TextSize, version.TextCrc}).second) {
      continue;
    }
    if (kept != index) {
      listing.Versions[kept] = std::move(listing.Versions[index]);
      listing.FirstLines[kept] = std::move(listing.FirstLines[index]);
    }
    ++kept;
  }
  listing.Versions.resize(kept);
  listing.FirstLines.resize(kept);
}

std::string FirstLineOf(std::string start) {
  const size_t line_end = start.find_first_of("\r\n");
  if (line_end != std::string::npos) start.resize(line_end);
  return start;
}

// What the rewrite needs to know of each card: its number of versions and
// when it was last deleted.
struct CardTally {
  uint32_t Versions = 0;
  double Deleted = 0;
};

class KeptVersions {
 public:
  KeptVersions(const HistoryLimits& limits, double now) : limits_(limits), now_(now) {}

  void Count(const VersionSummary& record) {
    CardTally& tally = tallies_[record.Id];
    ++tally.Versions;
    if (record.End == VersionEnd::kDeleted) tally.Deleted = std::max(tally.Deleted, record.Replaced);
  }
  // Asked once per record, in file order (oldest first), in each pass.
  bool Keeps(const VersionSummary& record) {
    const CardTally& tally = tallies_[record.Id];
    const uint32_t newer = tally.Versions - ++seen_[record.Id];
    if (now_ - record.Replaced <= limits_.KeptDays) return true;
    const bool deletion_expired = tally.Deleted != 0 && now_ - tally.Deleted > limits_.DeletedDays;
    return !deletion_expired && newer < static_cast<uint32_t>(std::max(limits_.KeptVersions, 0));
  }
  void StartPass() { seen_.clear(); }

 private:
  const HistoryLimits& limits_;
  double now_;
  std::unordered_map<int32_t, CardTally> tallies_;
  std::unordered_map<int32_t, uint32_t> seen_;
};

}  // namespace

std::string HistoryPathFor(std::string_view data_file_name) {
  return std::string(data_file_name) + ".history";
}

int64_t HistoryLimits::SizeLimit(int64_t data_file_size) const {
  return std::max(MinimumBytes, data_file_size * SizeFactor);
}

void AppendToHistory(const std::string& path, const std::vector<CardVersion>& versions,
                     const HistoryLimits& limits, int64_t data_file_size, double now,
                     const HistoryNotice& notice, FileOperations& operations) {
  if (versions.empty()) return;
  std::unique_ptr<FileStream> file = OpenToAppend(path);
  int64_t size = file->Size();
  std::optional<uint64_t> rewritten_size;
  if (size > 0) rewritten_size = DecodeHistoryHeader(ReadAt(*file, 0, kHistoryHeaderSize));
  if (size > 0 && !rewritten_size) {
    file.reset();
    const std::string aside = SetAside(path);
    notice(FormatMessage("%s was no history file of Torvane Notavo; it is kept as %s and a new "
                         "history begins.",
                         {PathInMessage(path), PathInMessage(aside)}));
    file = OpenToAppend(path);
    size = 0;
  }
  const bool created = size == 0;
  IntactEnd end;
  if (created) {
    WriteAll(*file, EncodeHistoryHeader(0));
  } else {
    end = FindIntactEnd(*file);
    if (end.Offset < size) {
      notice(FormatMessage(
          "The history file %s ended in an incomplete record, left by an interrupted save; its "
          "last %s bytes were cut off.",
          {PathInMessage(path), std::to_string(size - end.Offset)}));
      file->SetSize(end.Offset);
    }
    file->SetPosition(end.Offset);
  }
  try {
    uint64_t number = end.NextNumber;
    for (const CardVersion& version : versions) WriteRecord(*file, number++, version);
    SyncOrRaise(operations.SyncFile(file->Descriptor()));
  } catch (const Exception&) {
    // The save fails and the data file stays: what it holds is no version yet.
    TryToCut(*file, end.Offset);
    throw;
  }
  if (created) SyncOrRaise(operations.SyncFolder(ExtractDir(path)));
  const int64_t grown_to = file->Size();
  file->Close();
  const int64_t limit = limits.SizeLimit(data_file_size);
  if (grown_to > limit && grown_to - static_cast<int64_t>(rewritten_size.value_or(0)) > limit / 4) {
    DropOldVersions(path, limits, now, notice, operations);
  }
}

void DropOldVersions(const std::string& path, const HistoryLimits& limits, double now,
                     const HistoryNotice& notice, FileOperations& operations) {
  FileStream source(path, FileStream::Mode::kOpenRead);
  HistoryListing damage;
  KeptVersions kept(limits, now);
  ForEachVersion(path, source, damage,
                 [&](HistoryReader&, const VersionSummary& record) { kept.Count(record); });
  if (!damage.Problems.empty()) {
    const std::string aside = SetAside(path, Aside::kAlsoKeep);
    notice(FormatMessage(
        "The history file %s held damaged bytes, which its rewrite within its limits cannot "
        "keep; the file as it was is kept as %s.",
        {PathInMessage(path), PathInMessage(aside)}));
  }
  HistoryListing ignored;
  // The header tells the size after the rewrite, so it is known before writing.
  uint64_t kept_size = kHistoryHeaderSize;
  ForEachVersion(path, source, ignored, [&](HistoryReader&, const VersionSummary& record) {
    if (kept.Keeps(record)) kept_size += record.Length;
  });
  kept.StartPass();
  FileReplacement replacement(path, LinkHandling::kReplaceTheLink, operations);
  ByteStream& target = replacement.Stream();
  const std::string header = EncodeHistoryHeader(kept_size);
  target.WriteBuffer(header.data(), header.size());
  ForEachVersion(path, source, ignored, [&](HistoryReader&, const VersionSummary& record) {
    if (!kept.Keeps(record)) return;
    source.SetPosition(record.Offset);
    target.CopyFrom(source, static_cast<int64_t>(record.Length));
  });
  replacement.Commit();
}

HistoryListing ListCardVersions(const std::string& path, int32_t id,
                                std::optional<double> created, const HistoryProgress& progress,
                                IndexUpkeep upkeep) {
  HistoryListing listing = ListVersions(
      path, [id](HistoryIndex& index) { return index.EntriesOf(id); },
      [id, created](HistoryReader&, const VersionSummary& record, HistoryListing& listed) {
        if (record.Id == id && (!created || record.Created == *created)) {
          listed.Versions.push_back(record);
        }
      },
      progress, upkeep);
  std::reverse(listing.Versions.begin(), listing.Versions.end());
  return listing;
}

// Read while the reader passes by: the body's start is then mostly in its buffer.
HistoryListing ListDeletedCards(const std::string& path, const HistoryProgress& progress,
                                IndexUpkeep upkeep) {
  HistoryListing listing = ListVersions(
      path, [](HistoryIndex& index) { return index.DeletionEntries(); },
      [](HistoryReader& reader, const VersionSummary& record, HistoryListing& listed) {
        if (record.End != VersionEnd::kDeleted) return;
        listed.Versions.push_back(record);
        listed.FirstLines.push_back(FirstLineOf(reader.ReadTextStart(record, kFirstLineLimit)));
      },
      progress, upkeep);
  std::reverse(listing.Versions.begin(), listing.Versions.end());
  std::reverse(listing.FirstLines.begin(), listing.FirstLines.end());
  LeaveOutRepeatedDeletions(listing);
  return listing;
}

namespace {

CardVersion VersionWithText(HistoryReader& reader, const VersionSummary& record,
                            const std::string& path) {
  CardVersion version{record.Id, record.Name, {}, record.Created, record.Replaced, record.End};
  try {
    version.Text = reader.ReadText(record);
  } catch (const EReadError&) {
    throw Exception(FormatMessage("The version %s in %s is damaged.",
                                  {std::to_string(record.Number), PathInMessage(path)}));
  }
  return version;
}

}  // namespace

CardVersion ReadListedVersion(const std::string& path, const VersionSummary& version) {
  const std::unique_ptr<FileStream> file = OpenToRead(path);
  if (!file) {
    throw Exception(FormatMessage("No version %s is in the history of %s.",
                                  {std::to_string(version.Number), PathInMessage(path)}));
  }
  HistoryReader reader(*file, ReadAhead::kPick);
  // A rewrite since the listing moves records: the number tells.
  const std::optional<VersionSummary> still = reader.RecordAt(version.Offset);
  if (!still || still->Number != version.Number) {
    throw Exception(FormatMessage("The history of %s changed meanwhile; list it again.",
                                  {PathInMessage(path)}));
  }
  return VersionWithText(reader, *still, path);
}

CardVersion ReadCardVersion(const std::string& path, uint64_t number) {
  const std::unique_ptr<FileStream> file = OpenToRead(path);
  std::optional<CardVersion> found;
  HistoryListing ignored;
  if (file) {
    ForEachVersion(path, *file, ignored, [&](HistoryReader& reader, const VersionSummary& record) {
      if (!found && record.Number == number) found = VersionWithText(reader, record, path);
    });
  }
  if (!found) {
    throw Exception(FormatMessage("No version %s is in the history of %s.",
                                  {std::to_string(number), PathInMessage(path)}));
  }
  return std::move(*found);
}

}  // namespace notavo
