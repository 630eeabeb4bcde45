/*
 * Tests the path and file helpers. ExtractDir and FolderExists work on path text, ProgramDir
 * locates the running binary, FileExists and AnyFileMatches check existence literally or by
 * wildcard, and the copy and delete helpers raise exceptions with exact messages. Most tests run
 * in a fresh temporary folder holding the five-byte file cards.data and an empty folder backups.
 * The copy tests also check the new file's mode, truncation, and a copy onto the source itself.
 */
#include "storage/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"
#include "text/stream_errors.h"

namespace notavo {
namespace {

using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

TEST(FileHelpersTest, ExtractDirDropsTheLastSlashUnlessItIsNeeded) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // Reading the cases, the last slash is dropped unless what would remain is empty or ends in
  // another slash; so "/" and "//" keep theirs, while "cards/" loses it.
  const Case cases[] = {
      {"/home/cards/mydata.data", "/home/cards"},
      {"/mydata.data", "/"},
      {"mydata.data", ""},
      {"", ""},
      {"cards/", "cards"},
      {"//mydata.data", "//"},
      {"/home//mydata.data", "/home//"},
      {"C:\\cards\\mydata.data", ""},  // a backslash is a name character here
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractDir(c.path), c.folder) << c.path;
}

TEST(FileHelpersTest, ProgramDirIsTheFolderOfThisProgram) {
  std::string folder = ProgramDir();
  ASSERT_FALSE(folder.empty());
  // The folder ends in '/', so a file name can be appended directly, as the next line does.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(FileExists(folder + "notavo_storage_tests"));
}

class FileHelpersFolderTest : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts from the same file and the same empty folder.
  void SetUp() override {
    WriteFile(folder_.Path("cards.data"), "cards");
    std::filesystem::create_directory(folder_.Path("backups"));
  }
  std::string Path(std::string_view name) const { return folder_.Path(name); }

  TemporaryFolder folder_;
};

TEST_F(FileHelpersFolderTest, FileExistsOnlyForEntriesThatAreNoFolder) {
  EXPECT_TRUE(FileExists(Path("cards.data")));
  EXPECT_FALSE(FileExists(Path("backups")));
  EXPECT_FALSE(FileExists(Path("missing")));
  // An empty path counts as no file.
  EXPECT_FALSE(FileExists(""));
}

// A name may hold '*' and '?': "a?.data" must not be taken for "ab.data".
TEST_F(FileHelpersFolderTest, ExistenceTestsTakeEveryCharacterLiterally) {
  EXPECT_FALSE(FileExists(Path("*.data")));
  EXPECT_FALSE(FileExists(Path("card?.data")));
  EXPECT_FALSE(FolderExists(Path("back*")));
  // A name that really contains '*' is found, the star taken literally.
  WriteFile(Path("odd*name"), "");
  EXPECT_TRUE(FileExists(Path("odd*name")));
}

TEST_F(FileHelpersFolderTest, APatternMatchesFilesOnly) {
  std::filesystem::create_directory(Path("card-a"));
  // Unlike the existence checks, AnyFileMatches expands '*' and '?'.
  EXPECT_TRUE(AnyFileMatches(Path("*.data")));
  EXPECT_TRUE(AnyFileMatches(Path("card?.d*a")));
  EXPECT_FALSE(AnyFileMatches(Path("card-?")));  // card-a is a folder
  WriteFile(Path("card-b"), "");
  EXPECT_TRUE(AnyFileMatches(Path("card-?")));
  EXPECT_FALSE(AnyFileMatches(Path("*.none")));
  // A pattern inside a folder that does not exist gives false.
  EXPECT_FALSE(AnyFileMatches(Path("none/*")));
}

TEST_F(FileHelpersFolderTest, FolderExistsIgnoresTrailingBlanksAndOneSlash) {
  for (const char* suffix : {"", "/", "  ", "/ \t"}) {
    EXPECT_TRUE(FolderExists(Path("backups") + suffix)) << '"' << suffix << '"';
  }
  EXPECT_TRUE(FolderExists(Path("cards.data")));  // any kind of entry counts
  EXPECT_FALSE(FolderExists(Path("missing/")));
  EXPECT_FALSE(FolderExists(""));
  // A path of blanks alone is empty once they are stripped, so it names nothing.
  EXPECT_FALSE(FolderExists("   "));
  // The root counts as a folder even though its only character is the slash.
  EXPECT_TRUE(FolderExists("/"));
}

TEST_F(FileHelpersFolderTest, CopyReplacesTheWholeDestinationWithAPrivateFile) {
  WriteFile(Path("backups/cards.backup"), "an older and longer backup");
  // The older, longer content is entirely gone, so the destination is truncated rather than
  // overwritten in place.
  CopyFileWithChecks(Path("cards.data"), Path("backups/cards.backup"));
  EXPECT_EQ(ReadFile(Path("backups/cards.backup")), "cards");

  std::string large(200000, 'c');
  WriteFile(Path("large"), large);
  ::umask(0);
  // With the umask cleared, the mode checked below can only come from the copy itself, not from
  // the process mask.
  CopyFileWithChecks(Path("large"), Path("backups/large"));
  ::umask(022);
  EXPECT_EQ(ReadFile(Path("backups/large")), large);
  struct stat status;
  ASSERT_EQ(::stat(Path("backups/large").c_str(), &status), 0);
  // The copy is readable and writable by its owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // An empty source still yields an existing, empty destination.
  WriteFile(Path("empty"), "");
  CopyFileWithChecks(Path("empty"), Path("backups/empty"));
  EXPECT_TRUE(FileExists(Path("backups/empty")));
  EXPECT_EQ(ReadFile(Path("backups/empty")), "");
}

TEST_F(FileHelpersFolderTest, CopyChecksSourceAndFolderFirst) {
  // A missing source and a source that is a folder both report that the file could not be found.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, CopyFileWithChecks(Path("missing"), Path("copy"))),
            "Error copying file " + Path("missing") + ". Could not find file.");
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, CopyFileWithChecks(Path("backups"), Path("copy"))),
            "Error copying file " + Path("backups") + ". Could not find file.");
  // For a bare name ExtractDir gives an empty folder, so the message shows nothing before its
  // final period.
  EXPECT_EQ(
      NOTAVO_MESSAGE_OF(Exception, CopyFileWithChecks(Path("cards.data"), "copy")),
      "Error copying file " + Path("cards.data") + ". Could not find destination directory .");
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, CopyFileWithChecks(Path("cards.data"), Path("none/copy"))),
            "Error copying file " + Path("cards.data") + ". Could not find destination directory " +
                Path("none") + ".");
  // Failed checks create neither the missing folder nor the copy.
  EXPECT_FALSE(std::filesystem::exists(Path("none")));
  EXPECT_FALSE(std::filesystem::exists("copy"));
}

TEST_F(FileHelpersFolderTest, CopyFailuresOfTheFilesCarryTheStreamErrors) {
  // Failures while creating or writing the destination carry the stream's own exception types and
  // texts.
  EXPECT_EQ(
      NOTAVO_MESSAGE_OF(EFCreateError, CopyFileWithChecks(Path("cards.data"), Path("backups"))),
      "Cannot create file \"" + Path("backups") + "\". Is a directory");
  // Writing to /dev/full fails for lack of space, and the write error reports that text.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EWriteError, CopyFileWithChecks(Path("cards.data"), "/dev/full")),
            "Stream write error\nNo space left on device");
}

TEST_F(FileHelpersFolderTest, CopyOntoItselfLeavesTheFileIntact) {
  // A hard link is a second name for the same file, so copying onto it also counts as copying onto
  // itself.
  std::filesystem::create_hard_link(Path("cards.data"), Path("backups/link"));
  for (const std::string& destination :
       {Path("cards.data"), Path("./cards.data"), Path("backups/link")}) {
    // The message names the destination in lexically normal form, so the "./" path shows without
    // its "./".
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EFCreateError, CopyFileWithChecks(Path("cards.data"), destination)),
              "Cannot create file \"" +
                  std::filesystem::path(destination).lexically_normal().string() +
                  "\". It is the file being copied.");
    EXPECT_EQ(ReadFile(Path("cards.data")), "cards");
  }
}

TEST_F(FileHelpersFolderTest, DeleteRemovesFilesOnly) {
  DeleteFileWithChecks(Path("cards.data"));
  EXPECT_FALSE(std::filesystem::exists(Path("cards.data")));
  // Deleting the same file again reports it as missing.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, DeleteFileWithChecks(Path("cards.data"))),
            "Error deleting file " + Path("cards.data") + ". Could not find file.");
  // A folder is refused as not found and stays in place.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, DeleteFileWithChecks(Path("backups"))),
            "Error deleting file " + Path("backups") + ". Could not find file.");
  EXPECT_TRUE(std::filesystem::exists(Path("backups")));
}

// A file of the process table: there, but no one may remove it, not even root.
TEST(FileHelpersTest, DeleteReportsARefusal) {
  // The system's refusal text follows the message on its own line.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, DeleteFileWithChecks("/proc/self/status")),
            "Error deleting file /proc/self/status.\nOperation not permitted");
}

}  // namespace
}  // namespace notavo
