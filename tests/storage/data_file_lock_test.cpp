#include "storage/data_file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "text/exception.h"

namespace notavo {
namespace {

using testing::TemporaryFolder;
using testing::WriteFile;

constexpr std::chrono::milliseconds kNoWait{0};

TEST(DataFileLockTest, TheLockFileIsPrivateWhateverTheUmask) {
  TemporaryFolder folder;
  const std::string data_file = folder.Path("cards.data");
  const mode_t old_umask = ::umask(0);
  { const DataFileLock lock(data_file, kNoWait); }
  ::umask(old_umask);
  struct stat status {};
  ASSERT_EQ(::stat(LockPathFor(data_file).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A save through a link replaces the file the link points to, so a lock named
// after the link would let two writers of one file save at once.
TEST(DataFileLockTest, EveryPathToOneFileNamesOneLock) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.Path("real"));
  WriteFile(folder.Path("real/cards.data"), "cards");
  std::filesystem::create_symlink("real/cards.data", folder.Path("alias.data"));
  std::filesystem::create_directory_symlink("real", folder.Path("linked"));
  const std::string real = std::filesystem::canonical(folder.Path("real")).string();
  const std::string lock_file = real + "/cards.data.lock";
  for (const char* path : {"alias.data", "linked/cards.data", "real/../real/cards.data"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(LockPathFor(folder.Path(path)), lock_file);
    const DataFileLock held(folder.Path("real/cards.data"), kNoWait);
    EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, DataFileLock(folder.Path(path), kNoWait)),
              folder.Path(path) + " is in use by another Torvane Notavo");
  }
  // A file not made yet: its folder's real path.
  EXPECT_EQ(LockPathFor(folder.Path("linked/new.data")), real + "/new.data.lock");
  EXPECT_FALSE(std::filesystem::exists(folder.Path("alias.data.lock")));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("linked.lock")));
}

}  // namespace
}  // namespace notavo
