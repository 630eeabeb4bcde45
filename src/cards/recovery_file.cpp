/*
 * Writes and reads the recovery file that keeps unsaved card changes, and renames such files
 * aside. The file is a value stream: a mark text, a layout number, in layout 2 the data file name
 * and its identity, then a list of card entries. Writing goes into a FileReplacement that is
 * committed only after the last value is flushed. Reading accepts layouts 1 and 2 and raises a
 * read error on any value out of place. ReadRecoveryFile reports any Exception raised while
 * reading as a damaged file.
 */
#include "cards/recovery_file.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>

#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "storage/file_stream.h"
#include "storage/value_reader.h"
#include "storage/value_writer.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

// The recovery file's first value; the version after it changes with the layout.
constexpr char kRecoveryMark[] = "Torvane Notavo unsaved changes";
constexpr int32_t kFirstLayout = 1;  // cards only, no data file and no origins
constexpr int32_t kLayout = 2;

// The reason word for put-off files: PutOffRecoveryFiles looks for "<recovery file>.later-"
// followed by the stamp that SetRecoveryFileAside adds.
constexpr char kPutOff[] = "later";

[[noreturn]] void NotARecoveryFile() {
  throw EReadError(kStreamReadError);
}

// 64-bit numbers travel as decimal text: the value stream's integers are 32 bits.
std::string NumberText(uint64_t value) {
  return std::to_string(value);
}

// The whole text must be digits that fit in 64 bits; "12a", an empty text or a number above 2^64-1
// makes the file unreadable.
uint64_t NumberFrom(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) NotARecoveryFile();
  return value;
}

void WriteIdentity(ValueWriter& writer, const std::optional<FileIdentity>& identity) {
  writer.WriteBoolean(identity.has_value());
  if (!identity) return;
  // Size and ModifiedNanoseconds go through uint64 and ReadIdentity casts them back, so a negative
  // value survives the round trip: -1 is written as 18446744073709551615 and read back as -1.
  for (const uint64_t part :
       {identity->Device, identity->Inode, static_cast<uint64_t>(identity->Size),
        static_cast<uint64_t>(identity->ModifiedNanoseconds)}) {
    writer.WriteText(NumberText(part));
  }
}

std::optional<FileIdentity> ReadIdentity(ValueReader& reader) {
  if (!reader.ReadBoolean()) return std::nullopt;
  FileIdentity identity;
  identity.Device = NumberFrom(reader.ReadTextView());
  identity.Inode = NumberFrom(reader.ReadTextView());
  identity.Size = static_cast<int64_t>(NumberFrom(reader.ReadTextView()));
  identity.ModifiedNanoseconds = static_cast<int64_t>(NumberFrom(reader.ReadTextView()));
  return identity;
}

// A creation time the table can hold: a damaged file may give any number.
double ReadCreationTime(ValueReader& reader) {
  const double days = reader.ReadNumber();
  // The test is written negated so that NaN, for which every comparison is false, is rejected as
  // well.
  if (!(days >= kFirstValidDay && days < kLastValidDay + 1)) NotARecoveryFile();
  return days;
}

// Each card is written as ID, its origin when it has one, a deleted flag
// and, for a card that is not deleted, name, whether there is a body, the
// body and the creation time.
void WriteCard(ValueWriter& writer, int32_t id, const CardChange& change) {
  writer.WriteInteger(id);
  writer.WriteBoolean(change.Origin.has_value());
  if (change.Origin) {
    writer.WriteNumber(change.Origin->Created);
    writer.WriteText(NumberText(change.Origin->Fingerprint));
  }
  const std::optional<CardSnapshot>& card = change.Card;
  // The flag is true for a deletion, which ends the entry.
  writer.WriteBoolean(!card.has_value());
  if (!card) return;
  writer.WriteText(card->Name);
  writer.WriteBoolean(card->Text.has_value());
  // The text value is always written, empty when the card has no body, so the reader reads it
  // whatever the flag says.
  writer.WriteText(card->Text ? std::string_view(*card->Text) : std::string_view());
  writer.WriteNumber(card->Created);
}

CardChange ReadCard(ValueReader& reader, int32_t layout) {
  CardChange change;
  const int32_t id = reader.ReadInteger();
  // Layout 1 has no origin flag, so its entries go straight to the deleted flag.
  if (layout >= kLayout && reader.ReadBoolean()) {
    CardOrigin origin;
    origin.Id = id;
    origin.Created = ReadCreationTime(reader);
    origin.Fingerprint = NumberFrom(reader.ReadTextView());
    change.Origin = origin;
  }
  if (reader.ReadBoolean()) return change;  // deleted
  CardSnapshot card;
  card.Id = id;
  card.Name = reader.ReadText();
  const bool has_text = reader.ReadBoolean();
  std::string text = reader.ReadText();
  if (has_text) card.Text = std::move(text);
  card.Created = ReadCreationTime(reader);
  change.Card = std::move(card);
  return change;
}

// A card worth a recovery entry is one the table holds: a view that shows no
// card (a search that matches nothing) has no ID to give.
bool IsWholeCard(const CardSnapshot& card) {
  return card.Id != 0;
}

}  // namespace

// For example, "mydata.data" gives "mydata.data.unsaved".
std::string RecoveryPathFor(std::string_view data_file_name) {
  return std::string(data_file_name) + ".unsaved";
}

void WriteRecoveryFile(const std::string& path, const RecoveryBase& base,
                       const UnsavedChanges& changes, const std::optional<CardSnapshot>& pending) {
  FileReplacement replacement(path, LinkHandling::kReplaceTheLink);
  ValueWriter writer(replacement.Stream());
  writer.WriteText(kRecoveryMark);
  writer.WriteInteger(kLayout);
  writer.WriteText(base.DataFile);
  WriteIdentity(writer, base.Identity);
  writer.WriteListBegin();
  // A pending card with an ID replaces the stored entry for that ID, is written last and keeps
  // that entry's origin. A pending card with ID 0 is not written, and neither is any stored card
  // with ID 0; deletions are always written. With no changes, the file still holds the mark, the
  // layout, the base and an empty list.
  const bool pending_is_whole = pending && IsWholeCard(*pending);
  for (const auto& [id, change] : changes.Cards()) {
    if (pending_is_whole && pending->Id == id) continue;
    if (change.Card && !IsWholeCard(*change.Card)) continue;
    WriteCard(writer, id, change);
  }
  if (pending_is_whole) {
    const auto known = changes.Cards().find(pending->Id);
    CardChange change;
    if (known != changes.Cards().end()) change.Origin = known->second.Origin;
    change.Card = pending;
    WriteCard(writer, pending->Id, change);
  }
  writer.WriteListEnd();
  writer.Flush();
  replacement.Commit();
}

std::vector<std::string> PutOffRecoveryFiles(const std::string& recovery_path) {
  const std::filesystem::path path(recovery_path);
  // Only files in the same folder count. A folder that cannot be listed gives an empty list,
  // because errors go into error and are not raised.
  const std::string prefix = path.filename().string() + "." + kPutOff + "-";
  std::vector<std::string> files;
  std::error_code error;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Only the moment after the prefix: a put-off file set aside again has more.
    if (name.starts_with(prefix) && name.find('.', prefix.size()) == std::string::npos &&
        entry.is_regular_file(error)) {
      files.push_back((folder / name).string());
    }
  }
  // The stamp runs from year down to second, so name order puts the earlier put-off file first.
  std::sort(files.begin(), files.end());
  return files;
}

// Renames the file to "<path>.<reason>-<date>-<time>" in local time, adding "-2", "-3" and so on
// while that name is taken. RENAME_NOREPLACE makes the check and the rename one step, so an
// existing file is never overwritten. Any error other than EEXIST is raised with its system
// reason.
std::string SetRecoveryFileAside(const std::string& path, std::string_view reason) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  const std::string stem = path + "." + std::string(reason) + stamp;
  for (int number = 1;; ++number) {
    const std::string aside = number == 1 ? stem : stem + "-" + std::to_string(number);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    if (errno != EEXIST) {
      throw Exception(WithSystemReason(
          FormatMessage("The recovery file %s could not be kept aside.", {PathInMessage(path)}),
          errno));
    }
  }
}

Recovery ReadRecovery(ByteStream& stream) {
  ValueReader reader(stream);
  Recovery recovery;
  if (reader.ReadTextView() != kRecoveryMark) NotARecoveryFile();
  const int32_t layout = reader.ReadInteger();
  if (layout != kFirstLayout && layout != kLayout) NotARecoveryFile();
  // Layout 1 files carry no base, so their Base stays empty.
  if (layout >= kLayout) {
    recovery.Base.DataFile = reader.ReadText();
    recovery.Base.Identity = ReadIdentity(reader);
  }
  reader.ReadListBegin();
  while (!reader.EndOfList()) recovery.Cards.push_back(ReadCard(reader, layout));
  reader.ReadListEnd();
  return recovery;
}

Recovery ReadRecoveryFile(const std::string& path) {
  // Opened outside the try: a file that cannot be opened fails with the stream's own error, not as
  // a damaged file.
  FileStream file(path, FileStream::Mode::kOpenRead);
  try {
    return ReadRecovery(file);
  } catch (const Exception&) {
    throw Exception(FormatMessage("The recovery file %s is damaged.", {PathInMessage(path)}));
  }
}

}  // namespace notavo
