/*
 * Tests the card-file session started through the fixture's Start: first runs, close decisions
 * driven by unsaved changes and the answer given, settings that cannot be written, failed saves,
 * saves with nothing changed, a data file replaced by another program, and a second session on the
 * same file. The fixture's dialogs_ records the questions and messages a session puts and supplies
 * the answers to them. Each test checks the outcome on disk, often by starting a fresh session on
 * the same folder and reading back what it loads.
 */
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
#include "session_fixture.h"

namespace notavo::testing {
namespace {

using CloseAnswer = CardFileSession::CloseAnswer;
using CloseStep = CardFileSession::CloseStep;

// Closes as the window does: after a Yes, once the save succeeded.
bool Close(CardFileSession& session, const CardFileSession::CloseQuestion& ask,
           const CardFileSession::ErrorReport& report) {
  // The close hinges on Save only when DecideClose returns kSaveThenClose, so a failed save keeps
  // the window open; Save may also throw, as the failed-save test expects.
  switch (session.DecideClose(Settings{}, ask, report)) {
    case CloseStep::kClose:
      return true;
    case CloseStep::kStayOpen:
      return false;
    case CloseStep::kSaveThenClose:
      return session.Save();
  }
  // Reached only for a value outside the three steps, which keeps the window open.
  return false;
}

TEST_F(CardFileSessionTest, AFirstRunCreatesTheDataFileAndTheSettingsFile) {
  auto session = Start();
  EXPECT_TRUE(session->FirstRun());
  EXPECT_TRUE(fs::is_regular_file(folder_ / "mydata.data"));
  // A missing entry would read back as the default 0, so this shows the first run wrote the width.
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
  // Any .data file in the folder means the program ran there before, even though the default data
  // file is missing.
  std::ofstream(folder_ / "other.data") << "x";
  auto session = Start();
  EXPECT_FALSE(session->FirstRun());
  // the missing default data file was offered its backup; No ends the program
  EXPECT_TRUE(session->TerminationRequested());
  // The session ends before it writes its settings, so no settings file appears.
  EXPECT_FALSE(fs::exists(folder_ / "notavo.config"));
}

// asked tells whether the close question was put, closes is what Close returned, and saved_cards
// is how many cards a fresh session loads afterwards.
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
    // The edit is left open without Post; after Cancel the table must still be in edit state, so
    // the typed text is not lost.
    session->Cards().Edit();
    session->Cards().FieldByName(kCardText).SetAsString("typed");
  }
  if (change == "delete") session->Commands().DeleteCurrent();
  bool asked = false;
  const bool closes = Close(
      *session,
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
  // A fresh session shows what reached disk: with a new card, No still closes but keeps 1 card,
  // while Yes saves 2.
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
  // A folder in the settings file's place makes writing the settings fail.
  fs::create_directory(folder_ / "notavo.config");
  std::string reported;
  // With no unsaved changes nothing is asked, so the Cancel answer is never used; the write error
  // goes to the report callback and the close still goes on.
  EXPECT_TRUE(Close(
      *session, [] { return CloseAnswer::kCancel; },
      [&reported](const std::exception& error) { reported = error.what(); }));
  EXPECT_EQ(reported, "Unable to write to " + (folder_ / "notavo.config").string());
}

TEST_F(CardFileSessionTest, AFailedSaveAtCloseKeepsTheWindowOpen) {
  auto session = Start();
  session->Commands().AddCard("Anna", 46000.5);
  session->Persistence().DataFileName = (folder_ / "no such folder" / "mydata.data").string();
  // The Yes leads to a save into a missing folder, which throws out of Close, and the new card
  // stays unsaved.
  EXPECT_THROW(Close(*session, [] { return CloseAnswer::kYes; }, [](const std::exception&) {}),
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
  // The backup still holds the empty file from before the first save, because the second save
  // wrote nothing.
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
  // The foreign version is longer, and it is removed and written anew rather than overwritten in
  // place, so it differs from what the session last loaded or saved.
  const std::string theirs = ReadAll(data_file) + "their version";
  fs::remove(data_file);
  std::ofstream(data_file, std::ios::binary) << theirs;
  // The same save is tried without and then with unsaved changes; either way exactly one question
  // must be put before the file is written over.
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
    // The offered choices name the path where the other program's file would be kept, so the user
    // can see where it would go.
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
      // After a save the data file is the user's own again, so a second pass would find no foreign
      // change to ask about.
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
  // The first session still holds the data file, so the second must end and leave the file as
  // saved.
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
  // tm_isdst of -1 lets mktime work out daylight saving itself, so the local wall time set above
  // is what the name shows.
  const std::time_t when = std::mktime(&moment);
  EXPECT_EQ(ChangedCopyPathFor("/cards/mydata.data", when),
            "/cards/mydata.changed-20261213-091500.data");
  // The moment goes before the last extension of the file name only; a dot in a folder name is no
  // extension, so an extensionless file gets the mark at its end.
  EXPECT_EQ(ChangedCopyPathFor("/my.cards/notes", when), "/my.cards/notes.changed-20261213-091500");
}

}  // namespace
}  // namespace notavo::testing
