/*
 * Tests the making and checking of private folders: MakePrivateFolder, PrivateRuntimeFolder with
 * its fallback under TMPDIR, and ReadyPrivateDataFolder. Each test has its own temporary folder
 * with runtime and temporary subfolders. XDG_RUNTIME_DIR and TMPDIR point at those subfolders, and
 * the umask is opened to 0, so the modes seen come from the code, not from the process. MessageOf
 * runs an action and returns the message of the Exception it throws, or an empty string. ModeOf
 * reads a path's permission bits without following a link, and gives 0 when it cannot.
 */
#include "app/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "scoped_environment.h"
#include "text/exception.h"

namespace notavo {
namespace {

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& error) {
    return error.what();
  }
  return "";
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// Each test gets a folder of its own, an open umask and XDG_RUNTIME_DIR and
// TMPDIR pointing into that folder; all three are put back afterwards.
class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "notavo-folders-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder = name;
    runtime = folder + "/runtime";
    temporary = folder + "/temporary";
    // The expected fallback is the notavo-<uid> folder under TMPDIR.
    fallback = temporary + "/notavo-" + std::to_string(::getuid());
    std::filesystem::create_directory(runtime);
    std::filesystem::create_directory(temporary);
    ::chmod(runtime.c_str(), 0700);
    runtime_variable.emplace("XDG_RUNTIME_DIR", runtime);
    temporary_variable.emplace("TMPDIR", temporary);
    // umask returns the mask that was set before, which TearDown puts back.
    old_umask = ::umask(0);
  }
  void TearDown() override {
    ::umask(old_umask);
    runtime_variable.reset();
    temporary_variable.reset();
    std::filesystem::remove_all(folder);
  }

  std::string folder, runtime, temporary, fallback;

 private:
  std::optional<ScopedEnvironmentVariable> runtime_variable, temporary_variable;
  mode_t old_umask = 022;
};

TEST_F(PrivateFolderTest, MakesAFolderForItsOwnerAloneWhateverTheUmask) {
  // 0277 takes even the owner's write bit, which the owner needs.
  for (const mode_t umask : {0000, 0022, 0277}) {
    SCOPED_TRACE(umask);
    const std::string path = folder + "/data-" + std::to_string(umask);
    ::umask(umask);
    EXPECT_TRUE(MakePrivateFolder(path));
    EXPECT_EQ(ModeOf(path), 0700u);
  }
}

TEST_F(PrivateFolderTest, KeepsAFolderThatIsThereAndFailsWhereNoFolderCanBe) {
  const std::string existing = folder + "/existing";
  std::filesystem::create_directory(existing);
  ::chmod(existing.c_str(), 0755);
  EXPECT_TRUE(MakePrivateFolder(existing));
  // A folder that is already there is accepted as it is, and its 0755 is not narrowed.
  EXPECT_EQ(ModeOf(existing), 0755u);

  std::ofstream(folder + "/file") << "cards";
  EXPECT_FALSE(MakePrivateFolder(folder + "/file"));
  // It fails both on a path that is a file and when the parent is missing, so no parents are made.
  EXPECT_FALSE(MakePrivateFolder(folder + "/missing/data"));
}

TEST_F(PrivateFolderTest, UsesTheRuntimeFolderWhenOnlyItsOwnerMayWriteThere) {
  EXPECT_EQ(PrivateRuntimeFolder(), runtime);
  ::chmod(runtime.c_str(), 0755);
  // 0755 is accepted, because others may enter but not write, and no fallback folder is made.
  EXPECT_EQ(PrivateRuntimeFolder(), runtime);
  EXPECT_FALSE(std::filesystem::exists(fallback));
}

TEST_F(PrivateFolderTest, FallsBackToAPrivateFolderWhenTheRuntimeFolderIsUnfit) {
  const std::string linked = folder + "/linked-runtime";
  std::filesystem::create_directory_symlink(runtime, linked);
  std::ofstream(folder + "/file") << "cards";
  struct Unfit {
    const char* why;
    std::optional<std::string> value;
  };
  // Each unfit value sends the search to the fallback, made anew with 0700 each time.
  for (const Unfit& unfit :
       {Unfit{"unset", std::nullopt}, Unfit{"empty", ""}, Unfit{"relative", "runtime"},
        Unfit{"a link", linked}, Unfit{"a file", folder + "/file"},
        Unfit{"missing", folder + "/missing"}}) {
    SCOPED_TRACE(unfit.why);
    ScopedEnvironmentVariable::Set("XDG_RUNTIME_DIR", unfit.value);
    std::filesystem::remove_all(fallback);
    EXPECT_EQ(PrivateRuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);
  }
  // Group write, other write or the sticky world-writable mode each make even a real runtime
  // folder unfit.
  for (const mode_t mode : {0770, 0707, 01777}) {
    SCOPED_TRACE(mode);
    ScopedEnvironmentVariable::Set("XDG_RUNTIME_DIR", runtime);
    ::chmod(runtime.c_str(), mode);
    EXPECT_EQ(PrivateRuntimeFolder(), fallback);
  }
}

TEST_F(PrivateFolderTest, RefusesAFallbackFolderThatOthersMayEnterOrThatIsALink) {
  ScopedEnvironmentVariable::Set("XDG_RUNTIME_DIR", std::nullopt);
  // Unlike the runtime folder, the fallback is refused when others may merely enter it, and its
  // mode is left unchanged.
  const std::string refused =
      "The folder " + fallback + " cannot hold the lock of a running copy: ";
  std::filesystem::create_directory(fallback);
  ::chmod(fallback.c_str(), 0755);
  EXPECT_EQ(MessageOf(PrivateRuntimeFolder), refused + "others may enter it.");
  EXPECT_EQ(ModeOf(fallback), 0755u);
  ::chmod(fallback.c_str(), 0703);
  EXPECT_EQ(MessageOf(PrivateRuntimeFolder), refused + "others may write to it.");

  std::filesystem::remove(fallback);
  std::filesystem::create_directory_symlink(runtime, fallback);
  EXPECT_EQ(MessageOf(PrivateRuntimeFolder), refused + "it is a symbolic link.");

  std::filesystem::remove(fallback);
  // A plain file at the fallback path is refused, not replaced.
  std::ofstream(fallback) << "squatted";
  EXPECT_EQ(MessageOf(PrivateRuntimeFolder), refused + "it is not a folder.");

  std::filesystem::remove(fallback);
  // With a TMPDIR that does not exist, the fallback cannot be made, and the system's error text
  // ends the message.
  ScopedEnvironmentVariable::Set("TMPDIR", folder + "/missing");
  EXPECT_EQ(MessageOf(PrivateRuntimeFolder), "The folder " + folder + "/missing/notavo-" +
                                                 std::to_string(::getuid()) +
                                                 " cannot be made: No such file or directory.");
}

TEST_F(PrivateFolderTest, RefusesFoldersOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  constexpr uid_t kNobody = 65534;
  // Giving the runtime folder away sends PrivateRuntimeFolder to the fallback, which is given away
  // too, so the refusal seen is the fallback's.
  ASSERT_EQ(::chown(runtime.c_str(), kNobody, kNobody), 0);
  std::filesystem::create_directory(fallback);
  ::chmod(fallback.c_str(), 0700);
  ASSERT_EQ(::chown(fallback.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(MessageOf(PrivateRuntimeFolder),
            "The folder " + fallback +
                " cannot hold the lock of a running copy: it belongs to another user.");
  // The data folder check gives the same reason in its own wording.
  EXPECT_EQ(MessageOf([this] { ReadyPrivateDataFolder(fallback); }),
            "The folder " + fallback + " cannot hold your cards: it belongs to another user.");
}

// Under umask 000 the folders above the data folder once came out 0777.
TEST_F(PrivateFolderTest, TheDataFolderAndEachFolderMadeAboveItAreForTheirOwnerAlone) {
  const std::string data = folder + "/home/.local/share/Notavo";
  ::chmod(folder.c_str(), 0755);
  // A trailing slash is accepted, and the folder is made along with each missing parent.
  EXPECT_EQ(MessageOf([&] { ReadyPrivateDataFolder(data + "/"); }), "");
  for (const std::string& made :
       {folder + "/home", folder + "/home/.local", folder + "/home/.local/share", data}) {
    EXPECT_EQ(ModeOf(made), 0700u) << made;
  }
  EXPECT_EQ(ModeOf(folder), 0755u) << "a folder that was there stays as it is";
  // The user's own choice of mode stands while others cannot write.
  ::chmod(data.c_str(), 0755);
  EXPECT_EQ(MessageOf([&] { ReadyPrivateDataFolder(data); }), "");
  EXPECT_EQ(ModeOf(data), 0755u);
}

TEST_F(PrivateFolderTest, ADataFolderThatOthersCouldChangeIsRefused) {
  const std::string data = folder + "/Notavo";
  const std::string refused = "The folder " + data + " cannot hold your cards: ";
  std::filesystem::create_directory(data);
  // Group write, other write and the sticky world-writable mode are each refused, and the mode is
  // left as it was found.
  for (const mode_t mode : {0770, 0757, 01777}) {
    SCOPED_TRACE(mode);
    ::chmod(data.c_str(), mode);
    EXPECT_EQ(MessageOf([&] { ReadyPrivateDataFolder(data); }),
              refused + "others may write to it.");
    EXPECT_EQ(ModeOf(data), mode) << "refused, not changed";
  }
  std::filesystem::remove(data);
  std::filesystem::create_directory_symlink(runtime, data);
  EXPECT_EQ(MessageOf([&] { ReadyPrivateDataFolder(data); }), refused + "it is a symbolic link.");
  std::filesystem::remove(data);
  std::ofstream(data) << "not a folder";
  EXPECT_EQ(MessageOf([&] { ReadyPrivateDataFolder(data); }), refused + "it is not a folder.");
  // With a file at data, making a folder inside it fails with the system's error text.
  EXPECT_EQ(MessageOf([&] { ReadyPrivateDataFolder(data + "/inside"); }),
            "The folder " + data + "/inside cannot be made: Not a directory.");
  // The path's line break appears in the message as a backslash followed by n.
  const std::string odd = folder + "/line\nbreak";
  std::filesystem::create_symlink(runtime, odd);
  EXPECT_EQ(
      MessageOf([&] { ReadyPrivateDataFolder(odd); }),
      "The folder " + folder + "/line\\nbreak cannot hold your cards: it is a symbolic link.");
}

}  // namespace
}  // namespace notavo
