#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace notavo {

// Why a version of a card stopped being the data file's. The numbers are
// stored in the history file.
enum class VersionEnd : uint8_t {
  kEdited = 1,   // a save stored another body (or another body and name)
  kRenamed = 2,  // a save stored another name, the body unchanged
  kDeleted = 3,  // a save left the card out
};

// One version of a card that a save replaced or deleted. Times are the card
// table's date-times (days since 1899-12-30, local time).
struct CardVersion {
  int32_t Id = 0;
  std::string Name;
  std::optional<std::string> Text;  // none for a card whose body was never set
  double Created = 0;
  double Replaced = 0;  // the moment of the save that replaced it
  VersionEnd End = VersionEnd::kEdited;

  bool operator==(const CardVersion&) const = default;
};

// What a record says of its version, the body left where it is: enough to
// list versions without reading bodies.
struct VersionSummary {
  uint64_t Number = 0;  // unique in its history file, growing with each save
  int32_t Id = 0;
  std::string Name;
  bool HasText = false;
  uint64_t TextSize = 0;  // in bytes
  double Created = 0;
  double Replaced = 0;
  VersionEnd End = VersionEnd::kEdited;
  uint32_t TextCrc = 0;
  int64_t Offset = 0;   // where the record starts in the file
  uint64_t Length = 0;  // of the whole record
};

// A record's fixed head: magic, head checksum, number, ID, end, flags, name
// length, the two times, body length and body checksum. The name follows,
// then the body, then the record's whole length (docs/history-file.md).
inline constexpr size_t kRecordHeadSize = 52;
inline constexpr size_t kRecordTrailerSize = 8;
inline constexpr std::string_view kRecordMagic = "NHv1";

// The record's head and name, for the version numbered `number` whose body
// checksum is `text_crc`; the body and the trailer follow it in the file.
std::string EncodeRecordHead(uint64_t number, const CardVersion& version, uint32_t text_crc);
// The trailer: the whole record's length.
std::string EncodeRecordTrailer(uint64_t record_length);
// The whole record, for tests and small versions.
std::string EncodeRecord(uint64_t number, const CardVersion& version);

// How many bytes of head a record at hand needs before DecodeRecordHead can
// judge it: the fixed head, then the fixed head and the name.
size_t RecordHeadLength(std::string_view fixed_head);

// Decodes a record's head and name from bytes that start at the record
// (`offset` in the file); none when they are not an intact record head
// (magic, head checksum, a known end, a name of at most 255 bytes). The body
// and the trailer are not checked here.
std::optional<VersionSummary> DecodeRecordHead(std::string_view bytes, int64_t offset);

// The history file's header: a mark, the layout number and the file's size
// just after the last rewrite that dropped old versions (0 when never).
inline constexpr size_t kHistoryHeaderSize = 24;
std::string EncodeHistoryHeader(uint64_t rewritten_size);
// The size after the last rewrite; none when the bytes are no history
// file's header (of this layout).
std::optional<uint64_t> DecodeHistoryHeader(std::string_view bytes);

}  // namespace notavo
