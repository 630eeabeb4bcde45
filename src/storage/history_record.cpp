/*
 * Encodes and decodes the history file's fixed-layout binary records and its header, every number
 * little-endian at the offsets below. A record is head, name, body and trailer. EncodeRecordHead
 * builds the head and name and seals them with a checksum over everything after the checksum
 * field. EncodeRecordTrailer writes the total length, and EncodeRecord joins the parts.
 * DecodeRecordHead checks the mark, name length, head checksum and end kind before filling a
 * VersionSummary, and leaves the body and trailer to its caller.
 */
#include "storage/history_record.h"

#include <bit>
#include <cstring>

#include "storage/checksum.h"
#include "storage/little_endian.h"

namespace notavo {

namespace {

// Offsets within the 52-byte fixed head: mark 0–3, head checksum 4–7, number 8–15, ID 16–19, end
// 20, flags 21, name length 22–23, created 24–31, replaced 32–39, body length 40–47, body checksum
// 48–51. The last field ends exactly at kRecordHeadSize.
constexpr size_t kMagicAt = 0;
constexpr size_t kHeadCrcAt = 4;
constexpr size_t kNumberAt = 8;
constexpr size_t kIdAt = 16;
constexpr size_t kEndAt = 20;
constexpr size_t kFlagsAt = 21;
constexpr size_t kNameLengthAt = 22;
constexpr size_t kCreatedAt = 24;
constexpr size_t kReplacedAt = 32;
constexpr size_t kTextLengthAt = 40;
constexpr size_t kTextCrcAt = 48;

// The file header starts with the mark at byte 0, then the two-byte layout at 14, then the
// eight-byte size at 16, ending at kHistoryHeaderSize (24).
constexpr std::string_view kHistoryMark = "Notavo history";
constexpr size_t kLayoutAt = 14;
constexpr uint16_t kLayout = 1;
constexpr size_t kRewrittenSizeAt = 16;

// Bit 0 of the flags byte. DecodeRecordHead ignores every other bit.
constexpr uint8_t kHasText = 1;
// A card's name is at most 50 characters; a longer one is no record of ours.
constexpr size_t kLongestName = 255;

// Covers everything from the number through the name and leaves out the mark and the checksum
// field itself, so storing the checksum afterwards does not change what it covers.
uint32_t HeadCrc(std::string_view head_and_name) {
  return Crc32(head_and_name.substr(kNumberAt));
}

// Only the stored VersionEnd values 1 to 3 are accepted. A 0 or anything above 3 marks bytes that
// are not a record.
bool IsKnownEnd(uint8_t end) {
  return end >= static_cast<uint8_t>(VersionEnd::kEdited) &&
         end <= static_cast<uint8_t>(VersionEnd::kDeleted);
}

}  // namespace

std::string EncodeRecordHead(uint64_t number, const CardVersion& version, uint32_t text_crc) {
  // Longer names are cut at a character's start so that the record stays one of ours.
  std::string_view name = version.Name;
  // If byte 255 continues a multi-byte character, cut steps back to that character's lead byte.
  // The name keeps at most 255 bytes and no half character.
  if (name.size() > kLongestName) {
    size_t cut = kLongestName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  // Starts zeroed, so the checksum field stays zero until it is stored last.
  std::string head(kRecordHeadSize, '\0');
  head.replace(kMagicAt, kRecordMagic.size(), kRecordMagic);
  PutLittleEndianAt(head, kNumberAt, number);
  PutLittleEndianAt(head, kIdAt, version.Id);
  head[kEndAt] = static_cast<char>(version.End);
  head[kFlagsAt] = static_cast<char>(version.Text ? kHasText : 0);
  PutLittleEndianAt(head, kNameLengthAt, static_cast<uint16_t>(name.size()));
  // The times are stored as their raw bit patterns, so they come back exactly.
  PutLittleEndianAt(head, kCreatedAt, std::bit_cast<uint64_t>(version.Created));
  PutLittleEndianAt(head, kReplacedAt, std::bit_cast<uint64_t>(version.Replaced));
  // A card without a body stores length 0, like an empty body. Only the flag tells the two apart.
  PutLittleEndianAt(head, kTextLengthAt, static_cast<uint64_t>(version.Text ? version.Text->size() : 0));
  PutLittleEndianAt(head, kTextCrcAt, text_crc);
  head += name;
  // Must come last, because the checksum covers the name appended just before.
  PutLittleEndianAt(head, kHeadCrcAt, HeadCrc(head));
  return head;
}

std::string EncodeRecordTrailer(uint64_t record_length) {
  std::string trailer(kRecordTrailerSize, '\0');
  PutLittleEndianAt(trailer, 0, record_length);
  return trailer;
}

std::string EncodeRecord(uint64_t number, const CardVersion& version) {
  // A missing body encodes like an empty one, with the checksum of zero bytes.
  const std::string_view text = version.Text ? std::string_view(*version.Text) : "";
  std::string record = EncodeRecordHead(number, version, Crc32(text));
  record += text;
  // The trailer counts itself. For example, a 5-byte name and a 10-byte body give 52 + 5 + 10 + 8
  // = 75.
  record += EncodeRecordTrailer(record.size() + kRecordTrailerSize);
  return record;
}

size_t RecordHeadLength(std::string_view fixed_head) {
  // With fewer bytes than the fixed head, the name length is unknown, so the caller is told to
  // fetch the fixed head first. The name length is not checked here; DecodeRecordHead rejects one
  // over 255.
  if (fixed_head.size() < kRecordHeadSize) return kRecordHeadSize;
  return kRecordHeadSize + GetLittleEndianAt<uint16_t>(fixed_head, kNameLengthAt);
}

std::optional<VersionSummary> DecodeRecordHead(std::string_view bytes, int64_t offset) {
  if (bytes.size() < kRecordHeadSize || !bytes.starts_with(kRecordMagic)) return std::nullopt;
  const size_t name_length = GetLittleEndianAt<uint16_t>(bytes, kNameLengthAt);
  // A name over kLongestName, or bytes that end before the name does, means this is no intact
  // head.
  if (name_length > kLongestName || bytes.size() < kRecordHeadSize + name_length) {
    return std::nullopt;
  }
  const std::string_view head = bytes.substr(0, kRecordHeadSize + name_length);
  const auto end = static_cast<uint8_t>(head[kEndAt]);
  // The checksum is compared over the same span HeadCrc covers when writing, so any changed byte
  // from the number through the name rejects the head.
  if (GetLittleEndianAt<uint32_t>(head, kHeadCrcAt) != HeadCrc(head) || !IsKnownEnd(end)) return std::nullopt;
  VersionSummary summary;
  summary.Number = GetLittleEndianAt<uint64_t>(head, kNumberAt);
  summary.Id = GetLittleEndianAt<int32_t>(head, kIdAt);
  summary.End = static_cast<VersionEnd>(end);
  summary.HasText = (static_cast<uint8_t>(head[kFlagsAt]) & kHasText) != 0;
  summary.Name = std::string(head.substr(kRecordHeadSize));
  summary.Created = std::bit_cast<double>(GetLittleEndianAt<uint64_t>(head, kCreatedAt));
  summary.Replaced = std::bit_cast<double>(GetLittleEndianAt<uint64_t>(head, kReplacedAt));
  summary.TextSize = GetLittleEndianAt<uint64_t>(head, kTextLengthAt);
  summary.TextCrc = GetLittleEndianAt<uint32_t>(head, kTextCrcAt);
  summary.Offset = offset;
  // A body length near 2^64 would wrap the sum: such a record cannot fit any file.
  if (summary.TextSize > (uint64_t{1} << 62)) return std::nullopt;
  // The same total that EncodeRecord writes into the trailer, which the reader compares against
  // it.
  summary.Length = head.size() + summary.TextSize + kRecordTrailerSize;
  return summary;
}

std::string EncodeHistoryHeader(uint64_t rewritten_size) {
  std::string header(kHistoryHeaderSize, '\0');
  header.replace(0, kHistoryMark.size(), kHistoryMark);
  PutLittleEndianAt(header, kLayoutAt, kLayout);
  PutLittleEndianAt(header, kRewrittenSizeAt, rewritten_size);
  return header;
}

std::optional<uint64_t> DecodeHistoryHeader(std::string_view bytes) {
  // Only layout 1 is read. A header of any other layout counts as no history file.
  if (bytes.size() < kHistoryHeaderSize || !bytes.starts_with(kHistoryMark) ||
      GetLittleEndianAt<uint16_t>(bytes, kLayoutAt) != kLayout) {
    return std::nullopt;
  }
  return GetLittleEndianAt<uint64_t>(bytes, kRewrittenSizeAt);
}

}  // namespace notavo
