#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "cards/card_file_session.h"
#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "query/mem_table.h"
#include "storage/data_file_dialogs.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

namespace fs = std::filesystem;
using CloseAnswer = CardFileSession::CloseAnswer;

class NoDialogs : public DataFileDialogs {
 public:
  BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
  void ShowMessage(const std::string&) override {}
  void RequestTermination() override {}
};

class CardFileSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("notavo-session-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string ProgramDir() const { return folder_.string() + "/"; }
  std::unique_ptr<CardFileSession> Start() {
    auto session = std::make_unique<CardFileSession>(ProgramDir(), dialogs_);
    Settings settings = session->ReadSettingsAtStart();
    settings.Width = 700;  // as the window would report itself
    session->OpenDataFile(settings);
    return session;
  }

  fs::path folder_;
  NoDialogs dialogs_;
};

TEST_F(CardFileSessionTest, AFirstRunCreatesTheDataFileAndTheSettingsFile) {
  auto session = Start();
  EXPECT_TRUE(session->FirstRun());
  EXPECT_TRUE(fs::is_regular_file(folder_ / "mydata.data"));
  EXPECT_EQ(ProfileFile(session->SettingsFileName()).ReadInteger("form", "width", 0), 700);
  EXPECT_FALSE(session->HasUnsavedChanges());

  session->Commands().AddCard("Anna", 46000.5);
  EXPECT_TRUE(session->HasUnsavedChanges());
  session->Save();
  EXPECT_FALSE(session->HasUnsavedChanges());
  session.reset();

  auto later = Start();
  EXPECT_FALSE(later->FirstRun());
  EXPECT_EQ(later->Cards().RecordCount(), 1);
}

TEST_F(CardFileSessionTest, ADataFileOfAnotherNameIsNoFirstRun) {
  std::ofstream(folder_ / "other.data") << "x";
  auto session = Start();
  EXPECT_FALSE(session->FirstRun());
  // the missing default data file was offered its backup; No ends the program
  EXPECT_TRUE(session->TerminationRequested());
  EXPECT_FALSE(fs::exists(folder_ / "notavo.config"));
}

struct CloseCase {
  const char* change;  // "none", "new", "typing", "delete"
  CloseAnswer answer;
  bool asked;
  bool closes;
  int saved_cards;
};

class CloseDecisions : public CardFileSessionTest,
                       public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDecisions, FollowTheUnsavedChangesAndTheAnswer) {
  const CloseCase& c = GetParam();
  {
    auto session = Start();
    session->Commands().AddCard("Anna", 46000.5);
    session->Save();
  }
  auto session = Start();
  const std::string change = c.change;
  if (change == "new") session->Commands().AddCard("Bert", 46000.5);
  if (change == "typing") {
    session->Cards().Edit();
    session->Cards().FieldByName(kCardText).SetAsString("typed");
  }
  if (change == "delete") session->Commands().DeleteCurrent();
  bool asked = false;
  const bool closes = session->MayClose(
      Settings{},
      [&] {
        asked = true;
        return c.answer;
      },
      [](const std::exception& error) { FAIL() << error.what(); });
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(closes, c.closes);
  if (!closes && change == "typing") {
    EXPECT_EQ(session->Cards().State(), TDataSetState::dsEdit);
  }
  session.reset();
  EXPECT_EQ(Start()->Cards().RecordCount(), c.saved_cards);
}

INSTANTIATE_TEST_SUITE_P(Session, CloseDecisions,
                         ::testing::Values(CloseCase{"none", CloseAnswer::kYes, false, true, 1},
                                           CloseCase{"new", CloseAnswer::kNo, true, true, 1},
                                           CloseCase{"new", CloseAnswer::kYes, true, true, 2},
                                           CloseCase{"new", CloseAnswer::kCancel, true, false, 1},
                                           CloseCase{"typing", CloseAnswer::kCancel, true, false,
                                                     1},
                                           CloseCase{"delete", CloseAnswer::kYes, true, true, 0}));

TEST_F(CardFileSessionTest, AnUnwritableSettingsFileIsReportedAndTheCloseGoesOn) {
  auto session = Start();
  fs::remove(folder_ / "notavo.config");
  fs::create_directory(folder_ / "notavo.config");
  std::string reported;
  EXPECT_TRUE(session->MayClose(
      Settings{}, [] { return CloseAnswer::kCancel; },
      [&reported](const std::exception& error) { reported = error.what(); }));
  EXPECT_EQ(reported, "Unable to write to " + (folder_ / "notavo.config").string());
}

TEST_F(CardFileSessionTest, AFailedSaveAtCloseKeepsTheWindowOpen) {
  auto session = Start();
  session->Commands().AddCard("Anna", 46000.5);
  session->Persistence().DataFileName = (folder_ / "no such folder" / "mydata.data").string();
  EXPECT_THROW(session->MayClose(
                   Settings{}, [] { return CloseAnswer::kYes; }, [](const std::exception&) {}),
               Exception);
  EXPECT_TRUE(session->HasUnsavedChanges());
}

}  // namespace
}  // namespace notavo::testing
