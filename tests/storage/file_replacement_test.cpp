/*
 * Tests FileReplacement, which builds new content in a temporary file beside the target. Only on
 * Commit does it sync that file, rename it over the target and sync the folder. ReplaceWithCopyOf
 * and RemoveInterruptedReplacements are tested with it. RecordingOperations implements the
 * FileOperations interface these calls accept, noting each step before passing it to the system,
 * and can be told to refuse links or renames. Tests then check the order of steps, the content,
 * the mode and the count of folder entries, which shows whether a temporary file was left behind.
 */
#include "storage/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/stream_errors.h"

namespace notavo {
namespace {

using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

// Counts the folder's direct entries only, without descending into subfolders.
size_t EntriesIn(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// A failed stat leaves the zero-initialized status, so a missing path gives mode 0.
unsigned ModeOf(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

void Write(FileReplacement& replacement, std::string_view text) {
  replacement.Stream().WriteBuffer(text.data(), text.size());
}

TEST(FileReplacementTest, TheFileKeepsItsContentUntilTheCommit) {
  TemporaryFolder folder;
  const std::string path = folder.Path("cards.data");
  WriteFile(path, "old content");
  ::chmod(path.c_str(), 0644);
  {
    FileReplacement replacement(path);
    Write(replacement, "new");
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(EntriesIn(folder.path()), 2u) << "the new content waits beside the file";
    replacement.Commit();
  }
  EXPECT_EQ(ReadFile(path), "new");
  // The file was set to 0644 before the replacement; afterwards it is 0600, so the old mode is not
  // kept.
  EXPECT_EQ(ModeOf(path), 0600u);
  // Commit renamed the temporary file onto the target, leaving a single entry.
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

// Long contents are handed to the device while they are written.
TEST(FileReplacementTest, LongContentsArriveWhole) {
  TemporaryFolder folder;
  const std::string path = folder.Path("cards.data");
  std::string content;
  // Each block is "block N" plus 16378 dots, 16385 bytes for block 0, so the 16384-byte writes
  // below drift across block boundaries; the loop stops once the content passes 20 MiB.
  for (int block = 0; content.size() < (size_t{20} << 20); ++block) {
    content += "block " + std::to_string(block) + std::string(16378, '.');
  }
  FileReplacement replacement(path);
  for (size_t at = 0; at < content.size(); at += 16384) {
    Write(replacement, std::string_view(content).substr(at, 16384));
  }
  // Seeking back to the start after 20 MiB checks that bytes already written can still be
  // overwritten in place: "block" becomes "BLOCK" and nothing else changes.
  replacement.Stream().SetPosition(0);
  Write(replacement, "BLOCK");
  replacement.Commit();
  EXPECT_EQ(ReadFile(path), "BLOCK" + content.substr(5));
}

TEST(FileReplacementTest, AReplacementNotCommittedLeavesNothingBehind) {
  TemporaryFolder folder;
  const std::string path = folder.Path("cards.data");
  WriteFile(path, "old content");
  {
    FileReplacement replacement(path);
    Write(replacement, "half of the new");
  }
  // The replacement was destroyed without Commit: the old content stays and its temporary file is
  // gone.
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(EntriesIn(folder.path()), 1u);
}

TEST(FileReplacementTest, FailuresNameTheFileToBeReplaced) {
  TemporaryFolder folder;
  const std::string missing = folder.Path("none/cards.data");
  // A missing folder makes construction itself fail, and the message names the target, not the
  // temporary file.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EFCreateError, FileReplacement{missing}),
            "Cannot create file \"" + missing + "\". No such file or directory");

  const std::string directory = folder.Path("cards.data");
  std::filesystem::create_directory(directory);
  // When the target is a folder, construction succeeds and the failure comes only at Commit.
  FileReplacement replacement(directory);
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EFCreateError, replacement.Commit()),
            "Cannot create file \"" + directory + "\". Is a directory");
}

// Does what the system does, and notes each step; refuses what it is told
// to refuse, as a file system without hard links or a read-only one would.
class RecordingOperations final : public FileOperations {
 public:
  // Each override notes its step before forwarding to System(); the link and rename overrides can
  // fail instead.
  bool SyncFile(int descriptor) override {
    steps.push_back("sync file");
    return System().SyncFile(descriptor);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    steps.push_back("rename");
    renamed_from.push_back(from);
    // The source name is recorded before any refusal, so temporary names are captured even when
    // the rename fails.
    if (refuse_renames) return Refuse(EROFS);
    return System().Rename(from, to);
  }
  bool SyncFolder(const std::string& folder) override {
    steps.push_back("sync folder");
    return System().SyncFolder(folder);
  }
  bool Link(const std::string& from, const std::string& to) override {
    steps.push_back("link");
    if (refuse_links) return Refuse(EPERM);
    return System().Link(from, to);
  }
  std::vector<std::string> steps;
  std::vector<std::string> renamed_from;
  bool refuse_links = false;
  bool refuse_renames = false;

 private:
  // Sets errno and returns false as a failing system call would, so the caller's message carries
  // the matching text, such as "Read-only file system" for EROFS.
  static bool Refuse(int error) {
    errno = error;
    return false;
  }
};

TEST(FileReplacementTest, TheContentIsOnTheDeviceBeforeTheRenameAndTheRenameAfter) {
  TemporaryFolder folder;
  const std::string path = folder.Path("cards.data");
  RecordingOperations operations;
  FileReplacement replacement(path, operations);
  Write(replacement, "content");
  // Writing alone syncs nothing; every step waits for Commit.
  EXPECT_TRUE(operations.steps.empty());
  replacement.Commit();
  EXPECT_EQ(operations.steps, (std::vector<std::string>{"sync file", "rename", "sync folder"}));
  EXPECT_EQ(ReadFile(path), "content");
}

TEST(FileReplacementTest, ALinkKeepsPointingAtTheReplacedFile) {
  TemporaryFolder folder;
  WriteFile(folder.Path("real.data"), "old");
  std::filesystem::create_symlink(folder.Path("real.data"), folder.Path("link.data"));
  // Replacing through a symbolic link puts the new content into the file it points to and leaves
  // the link in place.
  FileReplacement replacement(folder.Path("link.data"));
  Write(replacement, "new");
  replacement.Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.data")));
  EXPECT_EQ(ReadFile(folder.Path("real.data")), "new");
}

TEST(ReplaceWithCopyTest, TheDestinationBecomesTheSourcesContentInOneRename) {
  // Only the first case shares a file: links are allowed and the source has mode 0600; the kBytes
  // case copies even so.
  struct Case {
    CopyMethod method;
    bool links_refused;
    unsigned source_mode;
    bool shared;  // the destination is the source's file under a second name
  };
  // A second name would keep the source's mode: an open source is copied.
  for (const Case& c : {Case{CopyMethod::kShareWherePossible, false, 0600, true},
                        Case{CopyMethod::kShareWherePossible, true, 0600, false},
                        Case{CopyMethod::kShareWherePossible, false, 0644, false},
                        Case{CopyMethod::kShareWherePossible, false, 0640, false},
                        Case{CopyMethod::kBytes, false, 0600, false}}) {
    SCOPED_TRACE(c.links_refused ? "links refused" : "links allowed");
    SCOPED_TRACE(c.source_mode);
    TemporaryFolder folder;
    const std::string source = folder.Path("cards.data");
    const std::string destination = folder.Path("cards.backup");
    WriteFile(source, "new cards");
    ::chmod(source.c_str(), c.source_mode);
    WriteFile(destination, "older backup");
    RecordingOperations operations;
    operations.refuse_links = c.links_refused;
    ReplaceWithCopyOf(destination, source, c.method, operations);
    EXPECT_EQ(ReadFile(destination), "new cards");
    // Whichever way the content arrived, syncing the folder is the last step.
    EXPECT_EQ(operations.steps.back(), "sync folder");
    EXPECT_EQ(std::filesystem::equivalent(source, destination), c.shared);
    // Two entries, the source and the destination, show that no temporary file was left.
    EXPECT_EQ(EntriesIn(folder.path()), 2u);
    if (!c.shared) {
      // A copy gets mode 0600 whatever the source's mode was.
      EXPECT_EQ(ModeOf(destination), 0600u);
    }

    // From here every rename fails with EROFS, so the next replacement cannot complete.
    operations.refuse_renames = true;
    WriteFile(folder.Path("other"), "other");
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EFCreateError, ReplaceWithCopyOf(destination, folder.Path("other"),
                                                                 c.method, operations)),
              "Cannot create file \"" + destination + "\". Read-only file system");
    // The failed replacement keeps the previous content and removes its temporary file, so only
    // the source, the destination and other remain.
    EXPECT_EQ(ReadFile(destination), "new cards");
    EXPECT_EQ(EntriesIn(folder.path()), 3u) << "no temporary file is left";
  }
}

TEST(ReplaceWithCopyTest, OnlyThisFilesInterruptedReplacementsAreRemoved) {
  TemporaryFolder folder;
  // Reading the cases, only "cards.data.saving-" followed by exactly six letters or digits is
  // removed; three- or seven-character suffixes, another file's temporaries and cards.data.lock
  // all stay.
  const std::vector<std::string> kept = {"cards.data", "cards.data.saving-abc",
                                         "cards.data.saving-abcdefg", "other.data.saving-abcdef",
                                         "cards.data.lock"};
  for (const std::string& name : kept) WriteFile(folder.Path(name), "");
  for (const char* name : {"cards.data.saving-abcdef", "cards.data.saving-Z09xyz"}) {
    WriteFile(folder.Path(name), "torn");
  }
  RemoveInterruptedReplacements(folder.Path("cards.data"));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// A process that ends between writing a temporary file and renaming it
// leaves the file under its temporary name: the sweep must know the names
// that replacements really make, the hard link's included.
TEST(ReplaceWithCopyTest, TheSweepFindsEveryTemporaryNameThatReplacementsMake) {
  TemporaryFolder folder;
  const std::string path = folder.Path("cards.data");
  const std::string source = folder.Path("source.data");
  WriteFile(source, "cards");
  ::chmod(source.c_str(), 0600);
  RecordingOperations operations;
  // Each run renames twice, once for the committed replacement and once for the copy, hence the 20
  // names recorded below.
  for (int run = 0; run < 10; ++run) {  // the names are random
    FileReplacement replacement(path, operations);
    Write(replacement, "written");
    replacement.Commit();
    ReplaceWithCopyOf(path, source, CopyMethod::kShareWherePossible, operations);
  }
  ASSERT_EQ(operations.renamed_from.size(), 20u);
  // Links are allowed and the source has mode 0600, so the copy shares the source's file, as in
  // the first case of the table above.
  ASSERT_TRUE(std::filesystem::equivalent(path, source)) << "the hard link was made";
  // Each recorded temporary name is recreated, as a process that ended before its rename would
  // leave it.
  for (const std::string& temporary : operations.renamed_from) WriteFile(temporary, "torn");
  RemoveInterruptedReplacements(path);
  for (const std::string& temporary : operations.renamed_from) {
    EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
  }
  // The target and the source remain: one file under two names, so two entries.
  EXPECT_EQ(EntriesIn(folder.path()), 2u);
}

}  // namespace
}  // namespace notavo
