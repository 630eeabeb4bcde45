#include "app/single_instance.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLockFile>
#include <filesystem>

#include <gtest/gtest.h>

#include "scoped_environment.h"

namespace notavo {
namespace {

using Role = SingleInstance::Role;

// Both sides of the guard live in this one process: a later start's request
// lands in the kernel's queue at once and is served once events are run.
class SingleInstanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "notavo_single_instance_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }

  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "notavo-guard-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder = name;
    runtime_variable.emplace("XDG_RUNTIME_DIR", folder);
    temporary_variable.emplace("TMPDIR", folder);
  }
  void TearDown() override {
    runtime_variable.reset();
    temporary_variable.reset();
    std::filesystem::remove_all(folder);
  }

  // Runs events until count reaches expected or a few seconds have passed.
  static int AwaitCount(const int& count, int expected) {
    const QDeadlineTimer deadline(5000);
    while (count < expected && !deadline.hasExpired()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return count;
  }

  std::string folder;
  std::optional<ScopedEnvironmentVariable> runtime_variable, temporary_variable;
};

TEST_F(SingleInstanceTest, ALaterStartReachesTheRunningCopysPresentHandler) {
  SingleInstance running;
  ASSERT_EQ(running.Claim(), Role::kRunningCopy);
  int start_up_requests = 0;
  int window_requests = 0;
  running.OnActivation([&] { ++start_up_requests; });

  EXPECT_EQ(SingleInstance().Claim(), Role::kLaterStart);
  EXPECT_EQ(AwaitCount(start_up_requests, 1), 1);

  running.OnActivation([&] { ++window_requests; });
  EXPECT_EQ(SingleInstance().Claim(), Role::kLaterStart);
  EXPECT_EQ(SingleInstance().Claim(), Role::kLaterStart);
  EXPECT_EQ(AwaitCount(window_requests, 2), 2);
  EXPECT_EQ(start_up_requests, 1);
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheRunningCopy) {
  { ASSERT_EQ(SingleInstance().Claim(), Role::kRunningCopy); }
  SingleInstance next;
  ASSERT_EQ(next.Claim(), Role::kRunningCopy);
  int requests = 0;
  next.OnActivation([&] { ++requests; });
  EXPECT_EQ(SingleInstance().Claim(), Role::kLaterStart);
  EXPECT_EQ(AwaitCount(requests, 1), 1);
}

// A copy may hold the lock and not answer yet, e.g. while it starts on a
// loaded machine; running beside it could cost saved cards.
TEST_F(SingleInstanceTest, ALaterStartNeverRunsWhileTheLockIsHeld) {
  const std::string lock_path = folder + "/notavo.lock";
  QLockFile holder(QString::fromStdString(lock_path));
  ASSERT_TRUE(holder.tryLock(0));
  EXPECT_EQ(SingleInstance().Claim(), Role::kLaterStart);
  EXPECT_TRUE(std::filesystem::exists(lock_path));
}

// Better one start too many than none at all when no folder is safe.
TEST_F(SingleInstanceTest, WithoutAPrivateFolderEveryStartRuns) {
  ::chmod(folder.c_str(), 0777);
  temporary_variable.emplace("TMPDIR", folder + "/missing");
  SingleInstance first;
  EXPECT_EQ(first.Claim(), Role::kRunningCopy);
  EXPECT_EQ(SingleInstance().Claim(), Role::kRunningCopy);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace notavo
