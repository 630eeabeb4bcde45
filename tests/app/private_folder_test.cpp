#include "app/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "scoped_environment.h"

namespace notavo {
namespace {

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
    fallback = temporary + "/notavo-" + std::to_string(::getuid());
    std::filesystem::create_directory(runtime);
    std::filesystem::create_directory(temporary);
    ::chmod(runtime.c_str(), 0700);
    runtime_variable.emplace("XDG_RUNTIME_DIR", runtime);
    temporary_variable.emplace("TMPDIR", temporary);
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
  EXPECT_EQ(ModeOf(existing), 0755u);

  std::ofstream(folder + "/file") << "cards";
  EXPECT_FALSE(MakePrivateFolder(folder + "/file"));
  EXPECT_FALSE(MakePrivateFolder(folder + "/missing/data"));
}

TEST_F(PrivateFolderTest, UsesTheRuntimeFolderWhenOnlyItsOwnerMayWriteThere) {
  EXPECT_EQ(PrivateRuntimeFolder(), runtime);
  ::chmod(runtime.c_str(), 0755);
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
  for (const mode_t mode : {0770, 0707, 01777}) {
    SCOPED_TRACE(mode);
    ScopedEnvironmentVariable::Set("XDG_RUNTIME_DIR", runtime);
    ::chmod(runtime.c_str(), mode);
    EXPECT_EQ(PrivateRuntimeFolder(), fallback);
  }
}

TEST_F(PrivateFolderTest, RefusesAFallbackFolderThatOthersMayEnterOrThatIsALink) {
  ScopedEnvironmentVariable::Set("XDG_RUNTIME_DIR", std::nullopt);
  std::filesystem::create_directory(fallback);
  ::chmod(fallback.c_str(), 0755);
  EXPECT_EQ(PrivateRuntimeFolder(), "");
  EXPECT_EQ(ModeOf(fallback), 0755u);

  std::filesystem::remove(fallback);
  std::filesystem::create_directory_symlink(runtime, fallback);
  EXPECT_EQ(PrivateRuntimeFolder(), "");

  std::filesystem::remove(fallback);
  std::ofstream(fallback) << "squatted";
  EXPECT_EQ(PrivateRuntimeFolder(), "");

  std::filesystem::remove(fallback);
  ScopedEnvironmentVariable::Set("TMPDIR", folder + "/missing");
  EXPECT_EQ(PrivateRuntimeFolder(), "");
}

TEST_F(PrivateFolderTest, RefusesFoldersOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(runtime.c_str(), kNobody, kNobody), 0);
  std::filesystem::create_directory(fallback);
  ::chmod(fallback.c_str(), 0700);
  ASSERT_EQ(::chown(fallback.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(PrivateRuntimeFolder(), "");
}

}  // namespace
}  // namespace notavo
