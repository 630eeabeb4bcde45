// A save written while the user goes on: what it writes, and what stays unsaved.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "cards/card_commands.h"
#include "cards/card_table.h"
#include "query/mem_table.h"
#include "session_fixture.h"
#include "storage/binary_stream_format.h"
#include "storage/table_format_io.h"

namespace notavo::testing {
namespace {

using Bodies = std::map<std::string, std::string>;

// Each test starts with a session holding two saved cards, so the data file's contents are known
// and the later edits are the only unsaved changes.
class BackgroundSaveTest : public CardFileSessionTest {
 protected:
  void SetUp() override {
    CardFileSessionTest::SetUp();
    session = Start();
    anna = session->Commands().AddCard("Anna", 46000.5, "Anna's body");
    bert = session->Commands().AddCard("Bert", 46000.5, "Bert's body");
    // This save fixes the baseline that BodiesInTheDataFile is compared against; the background
    // save tests then see only what their own save wrote.
    ASSERT_TRUE(session->Save());
  }

  // LocateCardById makes the wanted card current before Edit, so the body goes to that card and
  // not to whichever card was current; a failed ASSERT returns from this helper only, not from the
  // test.
  void SetBody(int id, const std::string& body) {
    ASSERT_TRUE(session->Commands().LocateCardById(id));
    session->Cards().Edit();
    session->Cards().FieldByName(kCardText).SetAsString(body);
    session->Cards().Post();
  }

  // Walks the table from First to Eof and maps each card's name to its body, so two tables compare
  // equal when they list the same names with the same bodies in any order; a repeated name would
  // keep only its last body.
  static Bodies BodiesOf(TzebMemTable& cards) {
    Bodies bodies;
    for (cards.First(); !cards.Eof(); cards.Next()) {
      bodies[cards.FieldByName(kCardName).AsString()] = cards.FieldByName(kCardText).AsString();
    }
    return bodies;
  }

  // A data file as another program would read it now.
  static Bodies BodiesInFile(const std::string& data_file) {
    // Loads into a new card table of its own, so what is compared is what lies on disk and not the
    // session's cards in memory.
    const auto cards = CreateCardTable();
    cards->Close();
    TzebBinaryStreamFormat format;
    LoadFromFileWithFormat(*cards, data_file, &format);
    return BodiesOf(*cards);
  }
  Bodies BodiesInTheDataFile() { return BodiesInFile(session->Persistence().DataFileName); }

  // Writes the save under way on a thread of its own, as the window does.
  std::exception_ptr WriteOnAnotherThread() {
    // The write's exception is caught on the writer thread and handed back, because an exception
    // leaving a std::thread's function ends the process with std::terminate; FinishSave then gets
    // it on the calling thread as the window would.
    std::exception_ptr failure;
    std::thread writer([&] {
      try {
        session->SaveUnderWay().Write({});
      } catch (...) {
        failure = std::current_exception();
      }
    });
    // Joined before returning, so the write is over and failure is set when FinishSave runs.
    writer.join();
    return failure;
  }

  std::unique_ptr<CardFileSession> session;
  int anna = 0;
  int bert = 0;
};

TEST_F(BackgroundSaveTest, ChangesMadeWhileTheSaveIsWrittenStayUnsavedUntilTheNextSave) {
  SetBody(anna, "saved in the background");
  // BeginSave clears the unsaved flag at once, so the edit and the card added after it count as
  // new changes that this save must not carry.
  ASSERT_EQ(session->BeginSave(), CardFileSession::SaveStart::kStarted);
  EXPECT_FALSE(session->HasUnsavedChanges());
  SetBody(bert, "typed during the save");
  session->Commands().AddCard("Cleo", 46000.5, "added during the save");
  session->FinishSave(WriteOnAnotherThread());

  // Only the edit made before BeginSave reached the file; the body typed during the save and the
  // card added then did not.
  EXPECT_EQ(BodiesInTheDataFile(),
            (Bodies{{"Anna", "saved in the background"}, {"Bert", "Bert's body"}}));
  EXPECT_TRUE(session->HasUnsavedChanges());
  EXPECT_TRUE(session->RecoveryFileOutOfDate()) << "its changes were made against the old file";

  ASSERT_TRUE(session->Save());
  EXPECT_FALSE(session->HasUnsavedChanges());
  EXPECT_EQ(BodiesInTheDataFile(), BodiesOf(session->Cards()));
  EXPECT_EQ(BodiesInTheDataFile().at("Cleo"), "added during the save");
}

TEST_F(BackgroundSaveTest, ASaveThatFailsLeavesEveryChangeUnsavedAndTheNextSaveWritesThemAll) {
  const std::string data_file = session->Persistence().DataFileName;
  SetBody(anna, "before the save");
  const int cleo = session->Commands().AddCard("Cleo", 46000.5, "added before the save");
  // Pointing the data file into a folder that does not exist makes the background write throw.
  session->Persistence().DataFileName = (folder_ / "no such folder" / "mydata.data").string();
  ASSERT_EQ(session->BeginSave(), CardFileSession::SaveStart::kStarted);
  SetBody(bert, "during the save");
  ASSERT_TRUE(session->Commands().LocateCardById(cleo));
  session->Commands().DeleteCurrent();  // added and gone again: nothing to record
  // FinishSave gets the write's exception, throws it, and still ends the save under way.
  EXPECT_THROW(session->FinishSave(WriteOnAnotherThread()), std::exception);
  EXPECT_FALSE(session->SaveIsUnderWay());
  EXPECT_TRUE(session->HasUnsavedChanges());

  session->Persistence().DataFileName = data_file;
  session->WriteRecoveryFile();
  const std::string recovery = ReadAll(session->RecoveryFileName());
  EXPECT_NE(recovery.find("before the save"), std::string::npos);
  EXPECT_NE(recovery.find("during the save"), std::string::npos);
  // The card added and deleted again left nothing to record, so its body is absent even though it
  // was added before the save began.
  EXPECT_EQ(recovery.find("added before the save"), std::string::npos);

  ASSERT_TRUE(session->Save());
  EXPECT_EQ(BodiesInTheDataFile(),
            (Bodies{{"Anna", "before the save"}, {"Bert", "during the save"}}));
}

TEST_F(BackgroundSaveTest, TheRecoveryFileHoldsBothTheSavesChangesAndTheLaterOnesUntilItLands) {
  SetBody(anna, "in the save");
  ASSERT_EQ(session->BeginSave(), CardFileSession::SaveStart::kStarted);
  SetBody(bert, "after it began");
  session->WriteRecoveryFile();
  const std::string during = ReadAll(session->RecoveryFileName());
  EXPECT_NE(during.find("in the save"), std::string::npos);
  EXPECT_NE(during.find("after it began"), std::string::npos);

  session->FinishSave(WriteOnAnotherThread());
  // Once the save has landed, its changes are in the data file and drop out of the recovery file,
  // while the later change stays.
  session->WriteRecoveryFile();
  const std::string after = ReadAll(session->RecoveryFileName());
  EXPECT_EQ(after.find("in the save"), std::string::npos);
  EXPECT_NE(after.find("after it began"), std::string::npos);
}

// The window killed at any moment of a save written in the background, while
// the user types, leaves a data file that loads and holds the cards as they
// were before the save or as the save took them, never a mix.
TEST_F(BackgroundSaveTest, AKillWhileTheSaveIsWrittenLeavesTheOldCardsOrTheNew) {
  // Fifteen hundred cards of 1000 bytes each make the save long enough for kills at random moments
  // to fall inside the write.
  for (int i = 0; i < 1500; ++i) {
    session->Commands().AddCard("card " + std::to_string(i), 46000.5, std::string(1000, 'o'));
  }
  ASSERT_TRUE(session->Save());
  // Dropping the session releases the data file, so each forked child can start its own session on
  // it.
  session.reset();  // the trials' processes take the lock
  // A fixed seed gives the same sleep lengths on every run, so a failing trial can be repeated.
  std::mt19937 random(11);
  int killed_before = 0, killed_after = 0;
  for (int trial = 1; trial <= 16; ++trial) {
    const Bodies before = BodiesInFile((folder_ / "mydata.data").string());
    const std::string generation = "generation " + std::to_string(trial);
    // The child sets every body to this trial's generation, starts a background save and types
    // forever, so only SIGKILL ends it; exit code 2 marks a save that could not start.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto doomed = Start();
      for (doomed->Cards().First(); !doomed->Cards().Eof(); doomed->Cards().Next()) {
        doomed->Cards().Edit();
        doomed->Cards().FieldByName(kCardText).SetAsString(generation);
        doomed->Cards().Post();
      }
      if (doomed->BeginSave() != CardFileSession::SaveStart::kStarted) ::_exit(2);
      std::thread writer([&] { doomed->SaveUnderWay().Write({}); });
      for (int typed = 0;; ++typed) {  // typing until the kill
        doomed->Cards().First();
        doomed->Cards().Edit();
        doomed->Cards().FieldByName(kCardText).SetAsString("typed " + std::to_string(typed));
        doomed->Cards().Post();
      }
    }
    // Sleeps from 0 to 39 999 microseconds before the kill, so the kills spread over the whole
    // write.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40'000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the trial ended by itself: " << status;
    const Bodies after = BodiesInFile((folder_ / "mydata.data").string());
    // An unchanged file means the kill came before the new file took its place; any other file
    // must hold every card with this trial's generation, and none of the typed bodies, which came
    // after BeginSave.
    if (after == before) {
      ++killed_before;
      continue;
    }
    ++killed_after;
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, body] : after) ASSERT_EQ(body, generation) << name;
  }
  // The counts are reported rather than asserted, since the random timing may put every kill on
  // one side.
  RecordProperty("killed before the rename", killed_before);
  RecordProperty("killed after the rename", killed_after);
}

}  // namespace
}  // namespace notavo::testing
