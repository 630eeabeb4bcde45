/*
 * Tests the search for cards left in the program folder and the taking of them into the per-user
 * folder. Each test works in a fresh temporary folder with program and user subfolders, which is
 * removed afterwards. Program and User give these subfolders with a trailing slash, as the
 * functions take them.
 */
#include "app/cards_left_behind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace notavo {
namespace {

namespace fs = std::filesystem;

class CardsLeftBehindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "notavo-left-behind-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so name then holds the folder it made.
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root_ = name;
    fs::create_directories(root_ / "program");
    fs::create_directories(root_ / "user");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Program() const { return (root_ / "program").string() + "/"; }
  std::string User() const { return (root_ / "user").string() + "/"; }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path root_;
};

// The cards are offered once: while the per-user folder has no card file or
// settings of its own, and only when there are cards to take.
TEST_F(CardsLeftBehindTest, AreOfferedOnlyToAFolderWithoutCardsOfItsOwn) {
  // Each case puts at most one file in each folder; offered tells whether the program folder's
  // card file should be offered.
  const struct {
    const char* in_program;
    const char* in_user;
    bool offered;
  } cases[] = {
      {"mydata.data", nullptr, true},
      {nullptr, nullptr, false},
      {"notavo.config", nullptr, false},
      {"mydata.data", "notavo.config", false},
      {"mydata.data", "mydata.data", false},
      {"mydata.data", "other.data", false},
      {"mydata.data", "notes.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in_program ? c.in_program : "-") + " / " +
                 (c.in_user ? c.in_user : "-"));
    for (const fs::path& folder : {root_ / "program", root_ / "user"}) {
      // Both folders are emptied between cases, so one case's files cannot decide the next.
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    }
    if (c.in_program) Write(Program() + c.in_program, "cards");
    if (c.in_user) Write(User() + c.in_user, "x");
    const std::optional<std::string> offered = CardsLeftBehind(Program(), User());
    EXPECT_EQ(offered.has_value(), c.offered);
    if (offered) {
      EXPECT_EQ(*offered, Program() + "mydata.data");
    }
  }
}

TEST_F(CardsLeftBehindTest, TakenAlongTheyArePrivateAndTheOriginalStays) {
  // The 16 bytes end in a zero and a 0x01 byte, so the copy must keep the bytes past a zero.
  Write(Program() + "mydata.data", std::string("TPF0 the cards\0\x01", 16));
  ::chmod((Program() + "mydata.data").c_str(), 0644);
  TakeCardsAlong(Program() + "mydata.data", User());
  std::ifstream copy(User() + "mydata.data", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}),
            std::string("TPF0 the cards\0\x01", 16));
  struct stat status {};
  ASSERT_EQ(::stat((User() + "mydata.data").c_str(), &status), 0);
  // The copy is 0600 even though the card file was 0644.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::exists(Program() + "mydata.data"));
  const std::string question = TakeCardsAlongQuestion(Program(), User());
  EXPECT_NE(question.find(Program()), std::string::npos);
  EXPECT_NE(question.find("your cards will be kept in " + User()), std::string::npos);
}

}  // namespace
}  // namespace notavo
