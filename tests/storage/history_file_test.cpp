/*
 * Exercises the history file kept beside a card file. AppendToHistory adds saved card versions as
 * checksummed records. ListCardVersions and ListDeletedCards list them newest first,
 * ReadCardVersion reads one back by its number, and DropOldVersions rewrites the file, keeping
 * only what the limits allow. Each fixture test gets its own folder under the temporary directory,
 * and the history path comes from a data file there that is never created. The tests cut, damage
 * or replace files by hand, hold the data file's lock, keep an index beside the history and make
 * syncing fail, then check what readers list and report and what the next save repairs.
 */
#include "storage/history_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "storage/checksum.h"
#include "storage/data_file_lock.h"
#include "storage/history_index.h"
#include "storage/history_record.h"

namespace notavo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Replaces the file's contents with exactly these bytes, truncating whatever was there before.
void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// Every version made here has the same creation time, 45000.25. Only the replacement time and the
// way the version ended vary.
CardVersion Version(int32_t id, std::string name, std::optional<std::string> text,
                    double replaced = 46000, VersionEnd end = VersionEnd::kEdited) {
  return CardVersion{id, std::move(name), std::move(text), 45000.25, replaced, end};
}

// Runs the action and returns the message of what it throws, or "(no error)" when nothing is
// thrown, so a missing failure shows as a readable mismatch.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

// Gives the record numbers of a listing in the order the listing gives them, newest first.
std::vector<uint64_t> Numbers(const HistoryListing& listing) {
  std::vector<uint64_t> numbers;
  for (const VersionSummary& version : listing.Versions) numbers.push_back(version.Number);
  return numbers;
}

class HistoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID and test name keep runs and tests apart. Removing the folder first clears
    // whatever a crashed earlier run left.
    folder_ = fs::temp_directory_path() /
              ("notavo-history-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Derives the history path from a data file path in the folder. The result is that path with
    // ".history" added.
    path_ = HistoryPathFor((folder_ / "cards.data").string());
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Append(const std::vector<CardVersion>& versions, const HistoryLimits& limits = {}) {
    // Every notice a save reports, such as a cut-off end or a file set aside, is collected in
    // notices_ for the test to check.
    AppendToHistory(path_, versions, limits, 1000, 46000,
                    [this](const std::string& message) { notices_.push_back(message); });
  }
  // Three saves: Alpha edited twice, Beta renamed, Gamma deleted.
  void AppendThreeSaves() {
    // Records are numbered in order across saves: Alpha's first body is 1, Beta is 2, Alpha's
    // second body is 3 and Gamma is 4.
    Append({Version(1, "Alpha", "first body"), Version(2, "Beta", std::nullopt, 46000,
                                                         VersionEnd::kRenamed)});
    Append({Version(1, "Alpha", "second body")});
    Append({Version(3, "Gamma", "line one\nline two", 46001, VersionEnd::kDeleted)});
  }

  fs::path folder_;
  std::string path_;
  std::vector<std::string> notices_;
};

// zlib's CRC-32, whether the bytes come whole or in pieces of any length.
TEST(ChecksumTest, IsZlibsCrc32WholeOrInPieces) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  std::string bytes;
  // A thousand bytes of varied values, each the index times 7 wrapped to a char.
  for (int index = 0; index < 1000; ++index) bytes += static_cast<char>(index * 7);
  EXPECT_EQ(Crc32(bytes), 0x114AD5FFu);
  // Continuing the CRC of a prefix over the rest must give the CRC of the whole. The splits fall
  // near both ends and around the eighth byte.
  for (const size_t split : {1, 3, 8, 9, 500, 999}) {
    EXPECT_EQ(ExtendCrc32(Crc32(bytes.substr(0, split)), bytes.substr(split)), Crc32(bytes))
        << "split at " << split;
  }
}

// The layout as docs/history-file.md gives it, written out by hand.
TEST_F(HistoryFileTest, TheBytesAreAsDocumented) {
  // Two records with IDs 1 and 3 get numbers 1 and 2, because the number counts records in the
  // file, not card IDs.
  AppendToHistory(path_,
                  {Version(1, "Alpha", "first body", 46000.5),
                   Version(3, "Gamma", "line one\nline two", 46000.5, VersionEnd::kDeleted)},
                  {}, 0, 46000.5, [](const std::string&) {});
  // The whole length ends each record and counts every byte of it. For Alpha, 24 head bytes, two
  // 8-byte times, the 8-byte body length, the 4-byte body CRC, 5 name bytes, 10 body bytes and the
  // 8-byte length itself make 75. Gamma's 17-byte body makes 82.
  const std::string expected =
      "Notavo history\x01\x00"s + std::string(8, '\0') +
      // magic, head CRC, number 1, ID 1, edited, has a body, name of 5
      "NHv1\x18\xef\xb7\x2b" "\x01\0\0\0\0\0\0\0" "\x01\0\0\0" "\x01\x01\x05\x00"
      // created 45000.25, replaced 46000.5
      "\0\0\0\0\x08\xf9\xe5\x40" "\0\0\0\0\x10\x76\xe6\x40"
      // body of 10 bytes and its CRC, name, body, whole length 75
      "\x0a\0\0\0\0\0\0\0" "\x98\xc3\xd8\x57" "Alpha" "first body" "\x4b\0\0\0\0\0\0\0"
      "NHv1\x5d\xf7\x5b\xc3" "\x02\0\0\0\0\0\0\0" "\x03\0\0\0" "\x03\x01\x05\x00"
      "\0\0\0\0\x08\xf9\xe5\x40" "\0\0\0\0\x10\x76\xe6\x40"
      "\x11\0\0\0\0\0\0\0" "\xee\x67\x1e\x91" "Gamma" "line one\nline two"
      "\x52\0\0\0\0\0\0\0"s;
  // The file is compared byte for byte, so any change to the layout fails here.
  EXPECT_EQ(ReadAll(path_), expected);
}

TEST_F(HistoryFileTest, SavesAreListedNewestFirstAndEachVersionReadsBackWhole) {
  // This listing runs before any save: a missing file reads as an empty history, not as an error.
  EXPECT_THAT(ListCardVersions(path_, 1).Versions, IsEmpty()) << "no file is an empty history";
  AppendThreeSaves();
  EXPECT_EQ(path_, (folder_ / "cards.data.history").string());
  // The history is created readable and writable by its owner alone.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const HistoryListing alpha = ListCardVersions(path_, 1);
  EXPECT_THAT(Numbers(alpha), ElementsAre(3, 1));
  EXPECT_THAT(alpha.Problems, IsEmpty());
  // TextSize is the body's length in bytes, and "second body" has 11.
  EXPECT_EQ(alpha.Versions[0].TextSize, 11u);
  EXPECT_EQ(ReadCardVersion(path_, 3), Version(1, "Alpha", "second body"));
  EXPECT_EQ(ReadCardVersion(path_, 1), Version(1, "Alpha", "first body"));
  EXPECT_EQ(ReadCardVersion(path_, 2),
            Version(2, "Beta", std::nullopt, 46000, VersionEnd::kRenamed))
      << "a card without a body stays without one";

  // Only Gamma ended as deleted, so the deleted listing holds its record 4 alone, together with
  // the first line of its body.
  const HistoryListing deleted = ListDeletedCards(path_);
  ASSERT_THAT(Numbers(deleted), ElementsAre(4));
  EXPECT_EQ(deleted.Versions[0].Name, "Gamma");
  EXPECT_EQ(deleted.FirstLines, std::vector<std::string>{"line one"});
  // Asking for a number past the last record is an error that names the number.
  EXPECT_THAT(MessageOf([&] { ReadCardVersion(path_, 5); }), HasSubstr("No version 5"));
  EXPECT_THAT(notices_, IsEmpty());
}

// A save killed in the middle of its append leaves any prefix of its records.
TEST_F(HistoryFileTest, TornEndIsLeftOutByReadersAndCutOffByTheNextSave) {
  AppendThreeSaves();
  const std::string whole = ReadAll(path_);
  // Finds the length of the last record, Gamma's, by encoding it again with its number 4.
  const size_t last_record = EncodeRecord(4, Version(3, "Gamma", "line one\nline two", 46001,
                                                    VersionEnd::kDeleted))
                                 .size();
  // Each cut leaves part of Gamma's record at the end, from all but one byte of it down to a
  // single byte. The torn end therefore lies in the trailer, the body or the head.
  for (const size_t cut : {size_t{1}, size_t{7}, kRecordTrailerSize + 3, last_record - 20,
                           last_record - 1}) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    // Each pass starts again from the whole file, because the save below repairs and extends it.
    WriteAll(path_, std::string_view(whole).substr(0, whole.size() - cut));
    const HistoryListing alpha = ListCardVersions(path_, 1);
    EXPECT_THAT(Numbers(alpha), ElementsAre(3, 1));
    // The intact records before the torn one still list, and the torn end is reported once.
    ASSERT_EQ(alpha.Problems.size(), 1u);
    EXPECT_THAT(alpha.Problems[0], HasSubstr("ends in an incomplete record"));
    EXPECT_THAT(ListDeletedCards(path_).Versions, IsEmpty());
    {
      // Takes the data file's lock with no wait, as a writer does.
      const DataFileLock writer((folder_ / "cards.data").string(), std::chrono::seconds(0));
      EXPECT_THAT(ListCardVersions(path_, 1).Problems, IsEmpty())
          << "while a writer holds the lock, the end is an append in progress";
    }

    notices_.clear();
    // The next save first cuts the torn end away and reports that it did so.
    Append({Version(1, "Alpha", "third body")});
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_THAT(notices_[0], HasSubstr("were cut off"));
    const HistoryListing after = ListCardVersions(path_, 1);
    // The new record takes number 4, the torn record's number, because it follows the last intact
    // record, 3.
    EXPECT_THAT(Numbers(after), ElementsAre(4, 3, 1)) << "numbers go on after the last intact one";
    EXPECT_THAT(after.Problems, IsEmpty());
    EXPECT_EQ(ReadCardVersion(path_, 4).Text, "third body");
  }
}

TEST_F(HistoryFileTest, DamagedRecordsAreSkippedAndTheOthersStillRead) {
  AppendThreeSaves();
  const std::string whole = ReadAll(path_);
  // The second record starts at the second magic after the header.
  const size_t second_record = whole.find("NHv1", kHistoryHeaderSize + 1);
  const size_t second_body = whole.find("Beta") + 4;  // Beta has no body: the trailer follows
  const size_t third_body = whole.find("second body");
  ASSERT_NE(third_body, std::string::npos);

  std::string damaged_head = whole;
  // Flipping a head byte makes the record fail its check. Listings skip it and report its offset,
  // while the records before and after it still list.
  damaged_head[second_record + 17] ^= 0x40;  // Beta's ID
  WriteAll(path_, damaged_head);
  HistoryListing alpha = ListCardVersions(path_, 1);
  EXPECT_THAT(Numbers(alpha), ElementsAre(3, 1));
  ASSERT_EQ(alpha.Problems.size(), 1u);
  EXPECT_THAT(alpha.Problems[0], HasSubstr("damaged bytes at offset " +
                                           std::to_string(second_record)));
  // Beta had only that record, so card 2 now has no versions.
  EXPECT_THAT(ListCardVersions(path_, 2).Versions, IsEmpty());

  std::string damaged_trailer = whole;
  // Beta has no body, so this flips the first byte of its whole length, and that record is skipped
  // too.
  damaged_trailer[second_body] ^= 0x01;
  WriteAll(path_, damaged_trailer);
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1)), ElementsAre(3, 1));
  EXPECT_THAT(ListCardVersions(path_, 2).Versions, IsEmpty());

  std::string damaged_body = whole;
  // Changing a body byte leaves the record's head and trailer intact.
  damaged_body[third_body] = 'S';
  WriteAll(path_, damaged_body);
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1)), ElementsAre(3, 1))
      << "a body is checked when it is read, not when it is listed";
  // Reading the version checks the body's CRC and fails. Another version of the same card still
  // reads.
  EXPECT_THAT(MessageOf([&] { ReadCardVersion(path_, 3); }), HasSubstr("is damaged"));
  EXPECT_EQ(ReadCardVersion(path_, 1).Text, "first body");

  // This save starts from the file with Alpha's damaged body, whose end is intact.
  Append({Version(2, "Beta", "body")});
  EXPECT_THAT(notices_, IsEmpty()) << "damage before an intact end is no torn end";
  // The new record is number 5, after the four already there. Beta's record 2 was not damaged in
  // this file and lists again.
  EXPECT_THAT(Numbers(ListCardVersions(path_, 2)), ElementsAre(5, 2));
}

TEST_F(HistoryFileTest, AFileThatIsNoHistoryIsKeptAsideAndALinkIsNeverWrittenThrough) {
  // A file of other bytes sits where the history goes. Readers refuse it rather than treat it as
  // empty.
  WriteAll(path_, "my own notes, not a history");
  EXPECT_THAT(MessageOf([&] { ListCardVersions(path_, 1); }), HasSubstr("is no history file"));
  // A save moves that file aside under the .damaged-1 name, bytes unchanged, and starts a new
  // history whose first record is number 1.
  Append({Version(1, "Alpha", "body")});
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_THAT(notices_[0], HasSubstr(".damaged-1"));
  EXPECT_EQ(ReadAll(path_ + ".damaged-1"), "my own notes, not a history");
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1)), ElementsAre(1));

  const fs::path elsewhere = folder_ / "elsewhere";
  WriteAll(elsewhere, "untouched");
  fs::remove(path_);
  // With a link where the history goes, the save fails to create the file and the link's target
  // keeps its bytes.
  fs::create_symlink(elsewhere, path_);
  EXPECT_THAT(MessageOf([&] { Append({Version(1, "Alpha", "body")}); }),
              HasSubstr("Cannot create file"));
  EXPECT_EQ(ReadAll(elsewhere), "untouched");
}

// Ages in days before `now` = 1000.
TEST_F(HistoryFileTest, TheRewriteDropsOnlyVersionsBeyondTheKeptOnes) {
  HistoryLimits limits;
  limits.KeptVersions = 2;
  limits.KeptDays = 30;
  limits.DeletedDays = 60;
  limits.MinimumBytes = 1 << 20;  // no rewrite while appending below
  const double now = 1000;
  // Numbers run 1 to 4 for Old, 5 and 6 for Gone and 7 to 9 for Recently gone, in the order
  // listed.
  Append({Version(1, "Old", "1", now - 400), Version(1, "Old", "2", now - 300),
          Version(1, "Old", "3", now - 200), Version(1, "Old", "4", now - 10),  // young
          Version(2, "Gone", "1", now - 300), Version(2, "Gone", "2", now - 100, VersionEnd::kDeleted),
          Version(3, "Recently gone", "1", now - 300),
          Version(3, "Recently gone", "2", now - 200),
          Version(3, "Recently gone", "3", now - 50, VersionEnd::kDeleted)},
         limits);
  // Old keeps its last two versions, 4 and 3, although 3 is 200 days old and so past KeptDays.
  // Gone was deleted 100 days ago, past DeletedDays of 60, and loses both versions. Recently gone
  // was deleted 50 days ago and keeps its last two, 9 and 8.
  DropOldVersions(path_, limits, now, [this](const std::string& message) {
    notices_.push_back(message);
  });
  EXPECT_THAT(notices_, IsEmpty());
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1)), ElementsAre(4, 3))
      << "the last two, the young one among them";
  EXPECT_THAT(Numbers(ListCardVersions(path_, 2)), IsEmpty()) << "deleted too long ago";
  EXPECT_THAT(Numbers(ListCardVersions(path_, 3)), ElementsAre(9, 8));
  // Kept records keep their numbers and their bodies through the rewrite.
  EXPECT_EQ(ReadCardVersion(path_, 8).Text, "2");

  // The next number is 10, after the highest number ever given, not after the count of records
  // left.
  Append({Version(1, "Old", "5", now)}, limits);
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1)), ElementsAre(10, 4, 3))
      << "numbers go on after a rewrite";
}

// Damaged bytes cannot go into the rewritten file; the file as it was stays.
TEST_F(HistoryFileTest, ARewriteKeepsADamagedFileAsideAndSaysWhere) {
  HistoryLimits limits;
  limits.KeptVersions = 1;
  // At this late time no version is kept for its age, so each card keeps only its last version.
  limits.KeptDays = 0;
  AppendThreeSaves();
  std::string damaged = ReadAll(path_);
  damaged[damaged.find("Beta") - 30] ^= 0x40;  // in Beta's record head
  WriteAll(path_, damaged);
  // The damaged record cannot be copied, so the file as it was goes aside first, and the notice
  // says why and where.
  DropOldVersions(path_, limits, 50000, [this](const std::string& message) {
    notices_.push_back(message);
  });
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_THAT(notices_[0], HasSubstr("damaged bytes"));
  EXPECT_THAT(notices_[0], HasSubstr("cards.data.history.damaged-1"));
  EXPECT_EQ(ReadAll(path_ + ".damaged-1"), damaged);
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1)), ElementsAre(3)) << "the rewrite went on";
  EXPECT_THAT(ListCardVersions(path_, 1).Problems, IsEmpty());
}

// Restoring a deleted card keeps its creation time; deleting it again
// unchanged is the same deleted card, a changed one another version.
TEST_F(HistoryFileTest, ACardDeletedAgainUnchangedIsListedOnceAtItsLastDeletion) {
  // Builds versions that end as deleted, with the same creation time that Version gives.
  const auto deleted = [](int32_t id, std::string name, std::string text, double when) {
    return Version(id, std::move(name), std::move(text), when, VersionEnd::kDeleted);
  };
  Append({deleted(1, "Alpha", "body", 46001)});
  // Same name, body and creation time under another ID make the same deleted card. Record 1 drops
  // out, and record 2 stands for both.
  Append({deleted(7, "Alpha", "body", 46002)});  // restored as card 7, deleted again
  // A changed body, a changed name and, further down, another creation time each make a different
  // deleted card.
  Append({deleted(8, "Alpha", "body changed", 46003)});
  Append({deleted(9, "Alpha (restored)", "body", 46004)});
  CardVersion other_card = deleted(10, "Alpha", "body", 46005);
  other_card.Created = 45001;
  Append({other_card});
  const HistoryListing listing = ListDeletedCards(path_);
  EXPECT_THAT(Numbers(listing), ElementsAre(5, 4, 3, 2));
  EXPECT_EQ(listing.FirstLines,
            (std::vector<std::string>{"body", "body", "body changed", "body"}));
}

TEST_F(HistoryFileTest, ALongListingTellsItsProgressAndStopsWhenAsked) {
  std::vector<CardVersion> versions;
  // Ten cards of 1000 versions each, so card 3 has versions spread across the whole file.
  for (int32_t id = 0; id < 10000; ++id) versions.push_back(Version(id % 10, "Card", "text"));
  Append(versions);
  std::vector<int64_t> read;
  const HistoryListing whole =
      ListCardVersions(path_, 3, std::nullopt, [&](int64_t done, int64_t size) {
        EXPECT_EQ(size, static_cast<int64_t>(fs::file_size(path_)));
        read.push_back(done);
        return KeepReading::kGoOn;
      });
  EXPECT_EQ(whole.End, ListingEnd::kWhole);
  EXPECT_EQ(whole.Versions.size(), 1000u);
  // For this file, progress is reported twice, with the count growing.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_LT(read[0], read[1]);

  const HistoryListing stopped =
      ListDeletedCards(path_, [](int64_t, int64_t) { return KeepReading::kStop; });
  EXPECT_EQ(stopped.End, ListingEnd::kStopped);
  const HistoryListing first_part = ListCardVersions(
      path_, 3, std::nullopt, [](int64_t, int64_t) { return KeepReading::kStop; });
  EXPECT_EQ(first_part.End, ListingEnd::kStopped);
  // A stopped listing gives the versions found so far, fewer than all 1000.
  EXPECT_LT(first_part.Versions.size(), 1000u);
}

// The index lists a card's versions and the deleted cards by reading only the
// records they are in, and those appended since it was made.
TEST_F(HistoryFileTest, AKeptIndexListsByReadingOnlyTheListedRecordsAndWhatCameSince) {
  AppendThreeSaves();
  const std::string index = HistoryIndexPathFor(path_);
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1)), ElementsAre(3, 1));
  EXPECT_FALSE(fs::exists(index)) << "only the writer keeps the index";
  // Asking for kKeep makes the listing write the index, readable and writable by its owner alone,
  // like the history.
  EXPECT_THAT(Numbers(ListCardVersions(path_, 1, std::nullopt, nullptr, IndexUpkeep::kKeep)),
              ElementsAre(3, 1));
  ASSERT_TRUE(fs::exists(index));
  EXPECT_EQ(fs::status(index).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Records 5 and 6 are appended after the index was made.
  Append({Version(1, "Alpha", "third body"),
          Version(4, "Delta", "gone", 46002, VersionEnd::kDeleted)});
  std::string damaged = ReadAll(path_);
  damaged[damaged.find("Beta") - 30] ^= 0x40;  // a record neither listing reads
  WriteAll(path_, damaged);
  // Listing Alpha reads its indexed records 1 and 3 and the two appended since, so the damaged
  // Beta record goes unread and unreported.
  const HistoryListing alpha = ListCardVersions(path_, 1);
  EXPECT_THAT(Numbers(alpha), ElementsAre(5, 3, 1));
  EXPECT_THAT(alpha.Problems, IsEmpty()) << "Beta's record was not read";
  const HistoryListing deleted = ListDeletedCards(path_);
  // Deleted cards come from the index's deleted record 4 and the new Delta, record 6.
  EXPECT_THAT(Numbers(deleted), ElementsAre(6, 4));
  EXPECT_EQ(deleted.FirstLines, (std::vector<std::string>{"gone", "line one"}));
  // Card 2's only record is damaged and card 7 never had one, so both list nothing.
  EXPECT_THAT(ListCardVersions(path_, 2).Versions, IsEmpty());
  EXPECT_THAT(ListCardVersions(path_, 7).Versions, IsEmpty());
}

// Whatever became of the history or its index, a listing gives what the
// history holds, and the writer's listing makes the index anew.
TEST_F(HistoryFileTest, AnIndexThatDoesNotMatchItsHistoryIsNeverTrusted) {
  const std::string index = HistoryIndexPathFor(path_);
  // Lists card 1 as the writer does, which writes the index.
  const auto keep_index = [&] {
    ListCardVersions(path_, 1, std::nullopt, nullptr, IndexUpkeep::kKeep);
  };
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"a damaged entry",
       [&] {
         std::string bytes = ReadAll(index);
         // Flips one bit near the end of the index.
         bytes[bytes.size() - 9] ^= 0x01;
         WriteAll(index, bytes);
       }},
      {"a damaged header",
       [&] { WriteAll(index, "Notavo history index" + std::string(60, '\0')); }},
      {"entries that point elsewhere",
       [&] {
         const int64_t size = static_cast<int64_t>(fs::file_size(path_));
         const HistoryListing all = ListCardVersions(path_, 1);
         // Writes a well-formed index whose entries point one byte into a record, before the start
         // of the file and past its end.
         WriteHistoryIndex(index,
                           {{1, VersionEnd::kEdited, all.Versions[0].Offset + 1},
                            {1, VersionEnd::kEdited, -5},
                            {1, VersionEnd::kEdited, size + 100}},
                           {size, 5, 46000});
       }},
      {"a history rewritten within its limits",
       [&] {
         HistoryLimits limits;
         limits.KeptVersions = 1;
         limits.KeptDays = 0;
         // Rewrites the history and grows it, so its records no longer sit where the index says.
         DropOldVersions(path_, limits, 46100, [](const std::string&) {});
         Append({Version(1, "Alpha", "fourth body"), Version(1, "Alpha", "fifth body")});
       }},
      {"another history in its place",
       [&] {
         // A new history replaces the old one while the index stays in place.
         fs::remove(path_);
         Append({Version(1, "Alpha", "other"), Version(1, "Alpha", "other 2"),
                 Version(1, "Alpha", "other 3"),
                 Version(3, "Gamma", "x", 46001, VersionEnd::kDeleted)});
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // Each case starts from no history and no index, then makes five records and an index kept for
    // them.
    fs::remove(path_);
    fs::remove(index);
    AppendThreeSaves();
    Append({Version(1, "Alpha", "third body")});
    keep_index();
    change();
    const std::string index_before = ReadAll(index);
    std::vector<uint64_t> expected;
    {
      // What a pass over the whole history lists, without any index.
      fs::rename(index, index + ".aside");
      expected = Numbers(ListCardVersions(path_, 1));
      fs::rename(index + ".aside", index);
    }
    // Plain listings and the writer's listing must both match the pass made without the index.
    EXPECT_EQ(Numbers(ListCardVersions(path_, 1)), expected);
    EXPECT_EQ(Numbers(ListCardVersions(path_, 1, std::nullopt, nullptr, IndexUpkeep::kKeep)),
              expected);
    EXPECT_NE(ReadAll(index), index_before) << "made anew";
    EXPECT_EQ(Numbers(ListCardVersions(path_, 1)), expected) << "through the new index";
  }

  // A link where the index goes is replaced, never written through.
  const fs::path elsewhere = folder_ / "elsewhere";
  WriteAll(elsewhere, "untouched");
  fs::remove(index);
  // Puts a link to another file at the index path.
  fs::create_symlink(elsewhere, index);
  keep_index();
  EXPECT_EQ(ReadAll(elsewhere), "untouched");
  // The writer's listing puts a file where the link was and leaves the target's bytes alone.
  EXPECT_FALSE(fs::is_symlink(index));
}

// The device reports a failure when the appended versions are synced.
class FailingSync : public FileOperations {
 public:
  // Every sync of a file fails with EIO. Renames, folder syncs and links go to the system's
  // operations.
  bool SyncFile(int) override {
    errno = EIO;
    return false;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return FileOperations::System().Rename(from, to);
  }
  bool SyncFolder(const std::string& folder) override {
    return FileOperations::System().SyncFolder(folder);
  }
  bool Link(const std::string& from, const std::string& to) override {
    return FileOperations::System().Link(from, to);
  }
};

TEST_F(HistoryFileTest, AFailedAppendFailsAndTakesItsRecordsBack) {
  AppendThreeSaves();
  const std::string before = ReadAll(path_);
  FailingSync failing;
  EXPECT_THAT(MessageOf([&] {
                // The failing operations are passed to this append alone.
                AppendToHistory(path_, {Version(1, "Alpha", "lost")}, {}, 0, 46000,
                                [](const std::string&) {}, failing);
              }),
              HasSubstr("Stream write error"));
  // The history is back to its bytes from before the failed append, so the records it wrote were
  // taken off again.
  EXPECT_EQ(ReadAll(path_), before);
}

// Gives the inode of the file at the path. An append keeps it, while a rewrite into a new file
// changes it.
ino_t InodeOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_ino;
}

// Records of 965 bytes against a limit of 4000: the fifth save passes it.
TEST_F(HistoryFileTest, GrowingPastTheSizeLimitRewritesOnceNotAtEverySave) {
  HistoryLimits limits;
  limits.KeptVersions = 1000;  // every version is kept
  // With SizeFactor 0, the size limit here comes from MinimumBytes alone.
  limits.SizeFactor = 0;
  limits.MinimumBytes = 4000;
  const std::string body(900, 'x');
  // Four saves of 965-byte records stay under 4000, and the fifth passes it.
  for (int save = 0; save < 4; ++save) Append({Version(1, "Alpha", body)}, limits);
  const ino_t appended = InodeOf(path_);
  Append({Version(1, "Alpha", body)}, limits);
  const ino_t rewritten = InodeOf(path_);
  EXPECT_NE(rewritten, appended) << "past the limit: written anew";
  Append({Version(1, "Alpha", body)}, limits);
  EXPECT_EQ(InodeOf(path_), rewritten) << "a history of kept versions is not rewritten at once";
  Append({Version(1, "Alpha", body)}, limits);
  // After a rewrite, the next one waits for a quarter of 4000, a thousand bytes, of growth. The
  // sixth record adds 965, and the seventh passes that mark.
  EXPECT_NE(InodeOf(path_), rewritten) << "grown by a quarter of the limit again";
  // The rewrites dropped nothing, so all seven saves still list.
  EXPECT_EQ(Numbers(ListCardVersions(path_, 1)).size(), 7u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

}  // namespace
}  // namespace notavo
