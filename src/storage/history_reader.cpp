/*
 * Reads a history file's records through one buffer that BytesAt refills from the stream only when
 * the wanted bytes are not already in it. IntactRecordAt accepts a record when its head decodes
 * and its trailer repeats its length, and RecordEndingAt reaches the same check backwards from a
 * trailer. Next walks from position_. Past a bad record it scans for the record mark, takes the
 * first candidate that is intact and notes the skipped bytes in damage_. The constructor reads the
 * header first and sets position_ just past it, so record reads start after the header.
 */
#include "storage/history_reader.h"

#include <algorithm>

#include "storage/checksum.h"
#include "storage/little_endian.h"
#include "text/byte_stream.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

// A pass reads a megabyte at a time. Picks read 4 KiB, more than any record head with its name (52
// + 255 bytes), so scattered lookups do not each pull in a megabyte.
constexpr size_t kBufferSize = size_t{1} << 20;
constexpr size_t kPickSize = size_t{4} << 10;
// Bodies are gathered at most this many bytes per BytesAt call, so a large body never makes the
// buffer grow past a megabyte.
constexpr size_t kTextPiece = size_t{1} << 20;

[[noreturn]] void NotAHistoryFile() {
  throw EReadError(kStreamReadError);
}

}  // namespace

HistoryReader::HistoryReader(ByteStream& stream, ReadAhead read_ahead)
    : stream_(stream),
      size_(stream.Size()),
      read_size_(read_ahead == ReadAhead::kPass ? kBufferSize : kPickSize) {
  // The header is read like any other bytes. A file shorter than kHistoryHeaderSize yields fewer
  // bytes, which DecodeHistoryHeader rejects, so an empty stream throws too.
  const std::optional<uint64_t> rewritten = DecodeHistoryHeader(BytesAt(0, kHistoryHeaderSize));
  if (!rewritten) NotAHistoryFile();
  rewritten_size_ = *rewritten;
  position_ = kHistoryHeaderSize;
}

// The bytes from offset on, at least `count` of them unless the file ends first.
std::string_view HistoryReader::BytesAt(int64_t offset, size_t count) {
  // Nothing lies past the end, and the buffer is left as it is.
  if (offset >= size_) return {};
  const int64_t buffer_end = buffer_start_ + static_cast<int64_t>(buffer_.size());
  const bool at_end = buffer_end == size_;
  // Refill when the offset is outside the buffer, or when fewer than count bytes follow it and
  // more of the file remains. The refill reads max(count, read_size_) bytes, cut at the file's
  // end. For example, in a 3 MiB file a 52-byte request at 2.5 MiB under kPass reads the last 0.5
  // MiB, which then serves later short requests as they are.
  if (offset < buffer_start_ || offset > buffer_end ||
      (buffer_end - offset < static_cast<int64_t>(count) && !at_end)) {
    const int64_t wanted = std::min<int64_t>(std::max(count, read_size_), size_ - offset);
    buffer_.resize(static_cast<size_t>(std::max<int64_t>(wanted, 0)));
    stream_.SetPosition(offset);
    // Shrinks to what the stream actually gave, so the buffer never holds bytes it did not read.
    buffer_.resize(stream_.Read(buffer_.data(), buffer_.size()));
    buffer_start_ = offset;
  }
  return std::string_view(buffer_).substr(static_cast<size_t>(offset - buffer_start_));
}

std::optional<VersionSummary> HistoryReader::IntactRecordAt(int64_t offset) {
  const std::string_view fixed = BytesAt(offset, kRecordHeadSize);
  std::optional<VersionSummary> record =
      DecodeRecordHead(BytesAt(offset, RecordHeadLength(fixed)), offset);
  // A length that runs past the file's end cannot be this record. Checking it first also keeps
  // trailer_at inside the file.
  if (!record || record->Length > static_cast<uint64_t>(size_ - offset)) return std::nullopt;
  const int64_t trailer_at = offset + static_cast<int64_t>(record->Length - kRecordTrailerSize);
  const std::string_view trailer = BytesAt(trailer_at, kRecordTrailerSize);
  // The trailer must repeat the head's length. A torn or overwritten record fails here even when
  // its head is intact.
  if (trailer.size() < kRecordTrailerSize ||
      LoadLittleEndian<uint64_t>(trailer.data()) != record->Length) {
    return std::nullopt;
  }
  return record;
}

std::optional<VersionSummary> HistoryReader::RecordEndingAt(int64_t end) {
  // The smallest end worth checking holds the file header and one trailer.
  if (end > size_ || end < static_cast<int64_t>(kHistoryHeaderSize + kRecordTrailerSize)) {
    return std::nullopt;
  }
  const std::string_view trailer =
      BytesAt(end - static_cast<int64_t>(kRecordTrailerSize), kRecordTrailerSize);
  if (trailer.size() < kRecordTrailerSize) return std::nullopt;
  const uint64_t length = LoadLittleEndian<uint64_t>(trailer.data());
  // The trailer's length is untrusted. It must not reach back into the file header, which keeps
  // end - length at or past kHistoryHeaderSize.
  if (length > static_cast<uint64_t>(end) - kHistoryHeaderSize) return std::nullopt;
  std::optional<VersionSummary> record = IntactRecordAt(end - static_cast<int64_t>(length));
  // IntactRecordAt checks the trailer at the record's own computed end, so requiring the same
  // length ties that record to this end.
  if (!record || record->Length != length) return std::nullopt;
  return record;
}

std::optional<int64_t> HistoryReader::FindMagic(int64_t from) {
  while (from < size_) {
    const std::string_view bytes = BytesAt(from, kBufferSize);
    const size_t found = bytes.find(kRecordMagic);
    if (found != std::string_view::npos) return from + static_cast<int64_t>(found);
    // A piece shorter than the mark cannot hold one. With the four-byte mark, the next piece
    // starts three bytes before this one's end.
    if (bytes.size() < kRecordMagic.size()) return std::nullopt;
    // A mark cut by the buffer's end is found in the next piece.
    from += static_cast<int64_t>(bytes.size() - kRecordMagic.size() + 1);
  }
  return std::nullopt;
}

std::optional<VersionSummary> HistoryReader::Next() {
  if (position_ >= size_) return std::nullopt;
  if (std::optional<VersionSummary> record = IntactRecordAt(position_)) {
    position_ += static_cast<int64_t>(record->Length);
    return record;
  }
  const int64_t damaged_from = position_;
  // Scanning starts one byte past the bad offset, so the mark of the record that just failed is
  // not found again. A mark whose record fails its checks is passed over the same way.
  for (int64_t candidate = damaged_from + 1;;) {
    const std::optional<int64_t> found = FindMagic(candidate);
    if (!found) break;
    if (std::optional<VersionSummary> record = IntactRecordAt(*found)) {
      // The bytes from the bad offset up to the intact record are noted as damage that does not
      // reach the end.
      damage_.push_back({damaged_from, *found - damaged_from, false});
      position_ = *found + static_cast<int64_t>(record->Length);
      return record;
    }
    candidate = *found + 1;
  }
  // No intact record follows, so the rest of the file is damage at its end. position_ moves to
  // size_, so later calls return none at once.
  damage_.push_back({damaged_from, size_ - damaged_from, true});
  position_ = size_;
  return std::nullopt;
}

std::optional<std::string> HistoryReader::ReadText(const VersionSummary& version) {
  std::string text;
  text.reserve(version.TextSize);
  // The body sits just before the trailer. For example, a record of Length 75 at 1000 with
  // TextSize 10 has its body at 1000 + 75 - 8 - 10 = 1057.
  int64_t at = version.Offset + static_cast<int64_t>(version.Length - kRecordTrailerSize -
                                                     version.TextSize);
  while (text.size() < version.TextSize) {
    const size_t wanted = std::min<size_t>(kTextPiece, version.TextSize - text.size());
    // BytesAt may return more than asked, so the piece is cut to wanted. An empty piece means the
    // file ended inside the body.
    const std::string_view piece = BytesAt(at, wanted).substr(0, wanted);
    if (piece.empty()) NotAHistoryFile();
    text += piece;
    at += static_cast<int64_t>(piece.size());
  }
  // The checksum is checked even for a record without a body, where it covers zero bytes. Such a
  // record then yields none rather than an empty string.
  if (Crc32(text) != version.TextCrc) NotAHistoryFile();
  if (!version.HasText) return std::nullopt;
  return text;
}

std::string HistoryReader::ReadTextStart(const VersionSummary& version, size_t limit) {
  const int64_t at = version.Offset + static_cast<int64_t>(version.Length - kRecordTrailerSize -
                                                           version.TextSize);
  // The result is shorter than count when the file ends first.
  const size_t count = static_cast<size_t>(std::min<uint64_t>(limit, version.TextSize));
  return std::string(BytesAt(at, count).substr(0, count));
}

}  // namespace notavo
