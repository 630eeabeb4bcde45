#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/history_record.h"

namespace notavo {

class ByteStream;

// Bytes of a history file that hold no intact record.
struct HistoryDamage {
  int64_t Offset = 0;
  int64_t Length = 0;
  // Damage that runs to the end of the file: the torn end an interrupted
  // save leaves (or a damaged last record).
  bool AtEnd = false;
};

// Reads a history file's records in file order (oldest first), on demand: it
// keeps one buffer of about a megabyte and the record at hand, whatever the
// file's size. Damaged bytes are skipped to the next intact record (a record
// whose head checksum holds and whose trailer gives its length) and noted.
// The stream must outlive the reader and not change meanwhile.
// How much a reader reads at once: a megabyte for a pass over the file, a
// few kilobytes for records picked here and there.
enum class ReadAhead { kPass, kPick };

class HistoryReader {
 public:
  // Fails with EReadError "Stream read error" when the stream does not start
  // with a history file's header.
  explicit HistoryReader(ByteStream& stream, ReadAhead read_ahead = ReadAhead::kPass);

  // The next intact record's summary; none at the end.
  std::optional<VersionSummary> Next();

  // The intact record that ends at the offset, found by its trailer, if
  // there is one.
  std::optional<VersionSummary> RecordEndingAt(int64_t end);
  // The intact record at the offset, if there is one.
  std::optional<VersionSummary> RecordAt(int64_t offset) { return IntactRecordAt(offset); }

  // The version's body; fails with EReadError when it no longer matches
  // its checksum.
  std::optional<std::string> ReadText(const VersionSummary& version);
  // Up to `limit` bytes of the body, unchecked: enough for a first line.
  std::string ReadTextStart(const VersionSummary& version, size_t limit);

  // The damage met so far.
  const std::vector<HistoryDamage>& Damage() const { return damage_; }
  // The size of the file just after the last rewrite (0 when never).
  uint64_t RewrittenSize() const { return rewritten_size_; }
  int64_t Size() const { return size_; }
  // Where the next record is looked for.
  int64_t Position() const { return position_; }
  // Next goes on from the offset, which must be where a record starts.
  void SkipTo(int64_t offset) { position_ = offset; }

 private:
  std::string_view BytesAt(int64_t offset, size_t count);
  std::optional<VersionSummary> IntactRecordAt(int64_t offset);
  std::optional<int64_t> FindMagic(int64_t from);

  ByteStream& stream_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  uint64_t rewritten_size_ = 0;
  std::string buffer_;
  int64_t buffer_start_ = 0;
  size_t read_size_;
  std::vector<HistoryDamage> damage_;
};

}  // namespace notavo
