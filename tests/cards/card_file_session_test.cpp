#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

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

// Says No to the backup question and answers a changed data file as told.
class NoDialogs : public SessionDialogs {
 public:
  BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void RequestTermination() override {}
  ChangedFileAnswer AskAboutChangedFile(const ChangedFileQuestion& question) override {
    changed_file_questions.push_back(question);
    return changed_file_answer;
  }

  ChangedFileAnswer changed_file_answer = ChangedFileAnswer::kCancel;
  std::vector<ChangedFileQuestion> changed_file_questions;
  std::vector<std::string> messages;
};

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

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

// Two Saves in a row used to make the backup a copy of the data file, losing
// the generation before it.
TEST_F(CardFileSessionTest, ASaveWithNothingChangedWritesNothing) {
  auto session = Start();
  const std::string empty_file = ReadAll(folder_ / "mydata.data");
  session->Commands().AddCard("Anna", 46000.5);
  ASSERT_TRUE(session->Save());
  const auto saved = fs::last_write_time(folder_ / "mydata.data");
  EXPECT_TRUE(session->Save());
  EXPECT_EQ(fs::last_write_time(folder_ / "mydata.data"), saved);
  EXPECT_EQ(ReadAll(folder_ / "mydata.backup"), empty_file);
  EXPECT_TRUE(dialogs_.changed_file_questions.empty());
}

struct ChangedFileCase {
  ChangedFileAnswer answer;
  bool saved;
  bool kept;
};

class ChangedDataFile : public CardFileSessionTest,
                        public ::testing::WithParamInterface<ChangedFileCase> {};

TEST_P(ChangedDataFile, IsNeverWrittenOverWithoutAsking) {
  const ChangedFileCase& c = GetParam();
  auto session = Start();
  session->Commands().AddCard("Anna", 46000.5);
  session->Save();
  const std::string users_backup = ReadAll(folder_ / "mydata.backup");
  // Another program puts its own version in place, as a sync tool does.
  const fs::path data_file = folder_ / "mydata.data";
  const std::string theirs = ReadAll(data_file) + "their version";
  fs::remove(data_file);
  std::ofstream(data_file, std::ios::binary) << theirs;
  for (bool with_changes : {false, true}) {
    if (with_changes) session->Commands().AddCard("Bert", 46000.5);
    dialogs_.changed_file_questions.clear();
    dialogs_.changed_file_answer = c.answer;
    EXPECT_EQ(session->Save(), c.saved);
    ASSERT_EQ(dialogs_.changed_file_questions.size(), 1u);
    const ChangedFileQuestion& question = dialogs_.changed_file_questions.front();
    EXPECT_EQ(question.Message, data_file.string() +
                                    " was changed by another program after it was loaded or "
                                    "saved here.");
    EXPECT_NE(question.Choices.find(question.KeptAs), std::string::npos);
    EXPECT_EQ(fs::path(question.KeptAs).extension(), ".data");
    EXPECT_EQ(ReadAll(data_file) == theirs, !c.saved);
    EXPECT_EQ(fs::exists(question.KeptAs), c.kept);
    if (c.kept) {
      EXPECT_EQ(ReadAll(question.KeptAs), theirs);
    }
    if (c.saved) {
      // Replace makes their file the backup; Keep Both keeps it under its own
      // name, and the backup stays the user's own save.
      EXPECT_EQ(ReadAll(folder_ / "mydata.backup"), c.kept ? users_backup : theirs);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Session, ChangedDataFile,
    ::testing::Values(ChangedFileCase{ChangedFileAnswer::kCancel, false, false},
                      ChangedFileCase{ChangedFileAnswer::kReplace, true, false},
                      ChangedFileCase{ChangedFileAnswer::kKeepBoth, true, true}));

TEST_F(CardFileSessionTest, ASecondSessionOnTheSameDataFileEndsWithoutTouchingIt) {
  auto first = Start();
  first->Commands().AddCard("Anna", 46000.5);
  first->Save();
  const std::string saved = ReadAll(folder_ / "mydata.data");
  auto second = Start();
  EXPECT_TRUE(second->TerminationRequested());
  EXPECT_EQ(dialogs_.messages.back(),
            (folder_ / "mydata.data").string() + " is in use by another Torvane Notavo");
  EXPECT_EQ(ReadAll(folder_ / "mydata.data"), saved);
}

TEST(ChangedCopyPathTest, MarksTheNameWithTheMomentAndKeepsTheExtension) {
  std::tm moment{};
  moment.tm_year = 2026 - 1900;
  moment.tm_mon = 11;
  moment.tm_mday = 13;
  moment.tm_hour = 9;
  moment.tm_min = 15;
  moment.tm_isdst = -1;
  const std::time_t when = std::mktime(&moment);
  EXPECT_EQ(ChangedCopyPathFor("/cards/mydata.data", when),
            "/cards/mydata.changed-20261213-091500.data");
  EXPECT_EQ(ChangedCopyPathFor("/my.cards/notes", when), "/my.cards/notes.changed-20261213-091500");
}

// What a crash takes away: the changes since the last save, typing included,
// come back from the recovery file at the next start.
TEST_F(CardFileSessionTest, TheRecoveryFileBringsUnsavedChangesBack) {
  {
    auto session = Start();
    for (const char* name : {"Anna", "Bert", "Carl"}) session->Commands().AddCard(name, 46000.5);
    session->Save();
    session->Commands().AddCard("Dora", 46001.5);
    ASSERT_TRUE(session->Commands().LocateCardById(2));
    session->Commands().DeleteCurrent();
    ASSERT_TRUE(session->Commands().LocateCardById(1));
    session->Cards().Edit();
    session->Cards().FieldByName(kCardText).SetAsString("typed, never posted");
    EXPECT_TRUE(session->RecoveryFileOutOfDate());
    session->WriteRecoveryFile();
    EXPECT_FALSE(session->RecoveryFileOutOfDate());
    EXPECT_EQ(fs::status(session->RecoveryFileName()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }  // ends without saving, as a crash would
  auto session = Start();
  const std::optional<std::string> question = session->RecoveryQuestion();
  ASSERT_TRUE(question.has_value());
  EXPECT_TRUE(question->starts_with("Unsaved changes from "));
  EXPECT_TRUE(question->ends_with(" were found. Restore them?"));
  session->RestoreRecoveryFile();
  EXPECT_TRUE(session->HasUnsavedChanges());
  std::vector<std::string> cards;
  TzebMemTable& table = session->Cards();
  for (table.First(); !table.Eof(); table.Next()) {
    cards.push_back(table.FieldByName(kCardName).AsString() + ":" +
                    table.FieldByName(kCardText).AsString());
  }
  EXPECT_EQ(cards, (std::vector<std::string>{"Anna:typed, never posted", "Carl:", "Dora:"}));
  EXPECT_TRUE(fs::exists(session->RecoveryFileName())) << "kept until the changes are saved";
  session->Save();
  EXPECT_FALSE(fs::exists(session->RecoveryFileName()));
}

TEST_F(CardFileSessionTest, ARecoveryFileOlderThanTheDataFileOrAnsweredNoIsRemoved) {
  auto session = Start();
  session->Commands().AddCard("Anna", 46000.5);
  session->WriteRecoveryFile();
  const std::string recovery = session->RecoveryFileName();
  EXPECT_TRUE(session->RecoveryQuestion().has_value());
  session->DiscardRecoveryFile();
  EXPECT_FALSE(fs::exists(recovery));

  session->WriteRecoveryFile();
  std::ofstream(folder_ / "mydata.data", std::ios::app) << "";
  fs::last_write_time(folder_ / "mydata.data",
                      fs::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_FALSE(session->RecoveryQuestion().has_value());
  EXPECT_FALSE(fs::exists(recovery));
}

TEST_F(CardFileSessionTest, ADamagedRecoveryFileIsReportedNotApplied) {
  auto session = Start();
  std::ofstream(session->RecoveryFileName()) << "not a recovery file";
  EXPECT_EQ(MessageOf([&] { session->RestoreRecoveryFile(); }),
            "The recovery file " + session->RecoveryFileName() + " is damaged.");
  EXPECT_EQ(session->Cards().RecordCount(), 0);
}

}  // namespace
}  // namespace notavo::testing
