#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_operations.h"
#include "storage/history_limits.h"
#include "storage/history_record.h"

namespace notavo {

// The history file of a data file: "<data file>.history", beside the data
// file's real path. It keeps the versions of cards that saves replaced or
// deleted, appended in order; the data file itself never changes for it.
// Its byte layout is described in docs/history-file.md.
std::string HistoryPathFor(std::string_view data_file_name);

// Something the user is told (a torn end cut off, damage skipped).
using HistoryNotice = std::function<void(const std::string& message)>;

// Appends the versions to the history file at path and waits until they are
// on the device; creates the file (mode 0600) when missing. The caller holds
// the data file's lock, which keeps every other writer away. A torn end left
// by an interrupted save is cut off first and the user told; a file that is
// no history file is kept aside ("<path>.damaged-<n>") and a new one begun.
// A symbolic link at path is refused: nothing is written through it. When
// the file has outgrown its size limit (by a quarter of the limit since its
// last rewrite, so that a history of only kept versions is not rewritten at
// every save), the versions beyond the limits are dropped by writing the
// file anew (temporary file, sync, rename). `now` is the date-time that ages
// are measured from. Failures raise EFCreateError, EWriteError or Exception
// with the file's name; the data file is then not to be replaced.
void AppendToHistory(const std::string& path, const std::vector<CardVersion>& versions,
                     const HistoryLimits& limits, int64_t data_file_size, double now,
                     const HistoryNotice& notice,
                     FileOperations& operations = FileOperations::System());

// Writes the history file anew with only the versions the limits keep. When
// the file holds damaged bytes, which the new file cannot hold, the old file
// is kept as "<path>.damaged-<n>" (never replacing a file) and the user told
// where, so that no rewrite loses them unseen.
void DropOldVersions(const std::string& path, const HistoryLimits& limits, double now,
                     const HistoryNotice& notice,
                     FileOperations& operations = FileOperations::System());

// How far a listing read the file.
enum class ListingEnd { kWhole, kStopped };

// Versions as listed, newest first, with a message for each stretch of
// damage met on the way (the versions it held are left out).
struct HistoryListing {
  std::vector<VersionSummary> Versions;
  // For the deleted cards: the first line of each body (at most
  // kFirstLineLimit bytes of it, unchecked), at the same places as Versions.
  std::vector<std::string> FirstLines;
  std::vector<std::string> Problems;
  // Whether the whole file was read, or the reading was stopped (the
  // versions are then those found until then).
  ListingEnd End = ListingEnd::kWhole;
};
inline constexpr size_t kFirstLineLimit = 200;

// What a listing's reader is told now and then while it reads: the bytes
// read so far of the file's size. kStop ends the reading where it is.
enum class KeepReading { kGoOn, kStop };
using HistoryProgress = std::function<KeepReading(int64_t read, int64_t size)>;

// Whether a listing may write the history's index (history_index.h): only
// the writer that holds the data file's lock keeps it; others use a
// matching one.
enum class IndexUpkeep { kUseOnly, kKeep };

// Reads the history file on demand; a missing file is an empty history.
// Fails with Exception "%s is no history file of Torvane Notavo." and as
// FileStream does when it cannot be opened. With a matching index a listing
// reads the records it lists and those appended since the index was made;
// without, the whole file (a pass over its records, bodies passed by), in
// time proportional to the history's size, and then, when told to keep the
// index and the file held no damage, writes the index anew (16 bytes a
// version held meanwhile). Memory otherwise holds only the listed versions.
// `progress`, when given, is asked after every few thousand records (of the
// file's bytes, or of the index's entries).
//
// An incomplete record at the end while another writer holds the data
// file's lock is an append in progress: it is not there yet and no problem.
// Without a writer it is the torn end of an interrupted save, reported.
//
// A card's versions: those of its ID, and when `created` is given only those
// of that creation time, as an ID may be given again once its card is deleted.
HistoryListing ListCardVersions(const std::string& path, int32_t id,
                                std::optional<double> created = std::nullopt,
                                const HistoryProgress& progress = nullptr,
                                IndexUpkeep upkeep = IndexUpkeep::kUseOnly);
// Every deletion's record, with the first line of its body, read on the
// way. A card deleted, restored (which keeps its creation time) and deleted
// again unchanged is listed once, at its last deletion: an earlier deletion
// is left out when a later one has the same creation time, name and body.
HistoryListing ListDeletedCards(const std::string& path,
                                const HistoryProgress& progress = nullptr,
                                IndexUpkeep upkeep = IndexUpkeep::kUseOnly);
// The version with the number, body included. Fails with Exception "No
// version %s is in the history of %s." or "The version %s in %s is damaged.".
CardVersion ReadCardVersion(const std::string& path, uint64_t number);
// The listed version, body included, without a search: its record is where
// the listing found it. Fails as ReadCardVersion does.
CardVersion ReadListedVersion(const std::string& path, const VersionSummary& version);

}  // namespace notavo
