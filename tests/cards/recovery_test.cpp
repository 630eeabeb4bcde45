#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cards/card_table.h"
#include "cards/recovery_file.h"
#include "cards/recovery_restore.h"
#include "query/mem_table.h"
#include "session_fixture.h"
#include "storage/file_replacement.h"

namespace notavo::testing {
namespace {

using Answer = CardFileSession::RecoveryAnswer;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOTAVO_UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(NOTAVO_UNDER_ADDRESS_SANITIZER)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
constexpr double kMonday = 46000.5;

// Each card as "NAME:TEXT", "NAME:(none)" for a card without a body, in the
// table's order.
std::vector<std::string> CardsOf(CardFileSession& session) {
  std::vector<std::string> cards;
  TzebMemTable& table = session.Cards();
  for (table.First(); !table.Eof(); table.Next()) {
    const TField& text = table.FieldByName(kCardText);
    cards.push_back(table.FieldByName(kCardName).AsString() + ":" +
                    (text.IsNull() ? "(none)" : text.AsString()));
  }
  return cards;
}

void TypeIntoBody(CardFileSession& session, int id, const std::string& body) {
  ASSERT_TRUE(session.Commands().LocateCardById(id));
  session.Cards().Edit();
  session.Cards().FieldByName(kCardText).SetAsString(body);
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RecoveryTest : public CardFileSessionTest {
 protected:
  // Anna (with a body), Bert and Carl (without), saved.
  std::unique_ptr<CardFileSession> StartWithSavedCards() {
    auto session = Start();
    session->Commands().AddCard("Anna", kMonday, std::string("first"));
    session->Commands().AddCard("Bert", kMonday);
    session->Commands().AddCard("Carl", kMonday);
    session->Save();
    return session;
  }
  // Another program's change of the data file (as notavo-cli makes one).
  void ChangeDataFileElsewhere(const std::function<void(CardFileSession&)>& change) {
    NoDialogs quiet;
    CardFileSession other(ProgramDir(), quiet);
    other.ReadSettingsAtStart();
    ASSERT_TRUE(other.Persistence().LoadDataFile());
    change(other);
    other.Persistence().SaveDataFile();
  }
  std::string RecoveryFile() const { return (folder_ / "mydata.data.unsaved").string(); }
};

// What a crash takes away: the changes since the last save, typing included,
// come back from the recovery file at the next start; a card without a body
// comes back without one, and a deletion alone is worth a recovery write.
TEST_F(RecoveryTest, BringsUnsavedChangesBackAsTheyWere) {
  {
    auto session = StartWithSavedCards();
    EXPECT_FALSE(session->RecoveryFileOutOfDate());
    ASSERT_TRUE(session->Commands().LocateCardById(2));
    session->Commands().DeleteCurrent();
    EXPECT_TRUE(session->RecoveryFileOutOfDate()) << "a delete alone must be written";
    session->Commands().AddCard("Dora", kMonday + 1);
    TypeIntoBody(*session, 1, "typed, never posted");
    session->WriteRecoveryFile();
    EXPECT_FALSE(session->RecoveryFileOutOfDate());
    EXPECT_EQ(fs::status(RecoveryFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }  // ends without saving, as a crash would
  auto session = Start();
  const std::optional<std::string> question = session->NextRecoveryQuestion();
  ASSERT_TRUE(question.has_value());
  EXPECT_TRUE(question->starts_with("Unsaved changes from "));
  EXPECT_TRUE(question->ends_with(" were found. Restore them?")) << *question;
  session->AnswerRecovery(Answer::kRestore);
  EXPECT_FALSE(session->NextRecoveryQuestion().has_value());
  EXPECT_TRUE(session->HasUnsavedChanges());
  EXPECT_EQ(CardsOf(*session),
            (std::vector<std::string>{"Anna:typed, never posted", "Carl:(none)", "Dora:(none)"}));
  EXPECT_TRUE(fs::exists(RecoveryFile())) << "kept until the changes are saved";
  session->Save();
  EXPECT_FALSE(fs::exists(RecoveryFile()));
}

// A card without a body is recovered without one: an emptied body does not
// come back with the text it had, and a body-less card the data file now
// holds as it is counts as no change, so nothing is asked.
TEST_F(RecoveryTest, ACardWithoutABodyComesBackWithoutOne) {
  {
    auto session = StartWithSavedCards();
    TypeIntoBody(*session, 1, "");
    session->Cards().Post();
    session->WriteRecoveryFile();
  }
  {
    auto session = Start();
    ASSERT_TRUE(session->NextRecoveryQuestion().has_value());
    session->AnswerRecovery(Answer::kRestore);
    EXPECT_EQ(CardsOf(*session),
              (std::vector<std::string>{"Anna:(none)", "Bert:(none)", "Carl:(none)"}));
    session->Save();
  }
  {
    auto session = Start();
    ASSERT_TRUE(session->Commands().LocateCardById(2));
    session->Commands().RenameCurrent("Bob");
    session->WriteRecoveryFile();
  }
  ChangeDataFileElsewhere([](CardFileSession& other) {
    ASSERT_TRUE(other.Commands().LocateCardById(2));
    other.Commands().RenameCurrent("Bob");
  });
  auto session = Start();
  EXPECT_FALSE(session->NextRecoveryQuestion().has_value())
      << "the data file holds the recovered card as it is";
  EXPECT_FALSE(fs::exists(RecoveryFile()));
}

// Escape or the close box put the question off; only No throws the changes away.
TEST_F(RecoveryTest, LaterKeepsTheChangesForTheNextStartAndNoRemovesThem) {
  {
    auto session = StartWithSavedCards();
    TypeIntoBody(*session, 1, "first crash");
    session->WriteRecoveryFile();
  }
  {
    auto session = Start();
    ASSERT_TRUE(session->NextRecoveryQuestion().has_value());
    session->AnswerRecovery(Answer::kLater);
    EXPECT_FALSE(session->NextRecoveryQuestion().has_value());
    // This run's own typing, and a second crash, must not cost the first.
    TypeIntoBody(*session, 3, "second crash");
    session->WriteRecoveryFile();
  }
  auto session = Start();
  std::vector<std::string> restored;
  while (session->NextRecoveryQuestion()) session->AnswerRecovery(Answer::kRestore);
  EXPECT_EQ(CardsOf(*session),
            (std::vector<std::string>{"Anna:first crash", "Bert:(none)", "Carl:second crash"}));
  session->WriteRecoveryFile();
  EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"mydata.backup", "mydata.data",
                                                        "mydata.data.lock", "mydata.data.unsaved",
                                                        "notavo.config"}))
      << "once the restored changes are in this run's recovery file, the put-off one goes";

  session = nullptr;
  session = Start();
  ASSERT_TRUE(session->NextRecoveryQuestion().has_value());
  session->AnswerRecovery(Answer::kDiscard);
  EXPECT_FALSE(fs::exists(RecoveryFile()));
  EXPECT_EQ(CardsOf(*session),
            (std::vector<std::string>{"Anna:first", "Bert:(none)", "Carl:(none)"}));
}

// Between the crash and the next start another program changed the data
// file: the typing comes back card by card and overwrites nothing.
TEST_F(RecoveryTest, ChangesMadeElsewhereSinceAreNeverOverwritten) {
  {
    auto session = StartWithSavedCards();
    TypeIntoBody(*session, 1, "typed in the window");  // also changed elsewhere
    session->Cards().Post();
    TypeIntoBody(*session, 3, "only here");  // changed only here
    session->Cards().Post();
    ASSERT_TRUE(session->Commands().LocateCardById(2));
    session->Commands().DeleteCurrent();  // deleted here, changed elsewhere
    session->Commands().AddCard("Dora", kMonday + 1, std::string("new here"));  // name taken there
    session->WriteRecoveryFile();
  }
  ChangeDataFileElsewhere([](CardFileSession& other) {
    TypeIntoBody(other, 1, "typed by notavo-cli");
    other.Cards().Post();
    TypeIntoBody(other, 2, "kept elsewhere");
    other.Cards().Post();
    other.Commands().AddCard("Dora", kMonday + 2, std::string("new there"));
  });
  auto session = Start();
  const std::optional<std::string> question = session->NextRecoveryQuestion();
  ASSERT_TRUE(question.has_value());
  EXPECT_NE(question->find("was changed since then"), std::string::npos) << *question;
  session->AnswerRecovery(Answer::kRestore);
  std::vector<std::string> cards = CardsOf(*session);
  std::sort(cards.begin(), cards.end());
  EXPECT_EQ(cards, (std::vector<std::string>{
                       "Anna (recovered):typed in the window", "Anna:typed by notavo-cli",
                       "Bert:kept elsewhere", "Carl:only here", "Dora (recovered):new here",
                       "Dora:new there"}));
}

// A data file that only looks newer (touched, copied, restored from its
// backup at start) no longer throws the recovery file away.
TEST_F(RecoveryTest, ANewerDataFileStillOffersTheChanges) {
  {
    auto session = StartWithSavedCards();
    TypeIntoBody(*session, 1, "typed");
    session->WriteRecoveryFile();
  }
  fs::last_write_time(folder_ / "mydata.data",
                      fs::file_time_type::clock::now() + std::chrono::seconds(5));
  auto session = Start();
  ASSERT_TRUE(session->NextRecoveryQuestion().has_value());
  session->AnswerRecovery(Answer::kRestore);
  EXPECT_EQ(CardsOf(*session).front(), "Anna:typed");
}

// A card file's recovery file beside another card file of the same name is
// refused with a message and kept; the cards stay as they are.
TEST_F(RecoveryTest, AnotherCardFilesRecoveryFileIsRefusedAndKept) {
  {
    auto session = StartWithSavedCards();
    TypeIntoBody(*session, 1, "belongs elsewhere");
    session->WriteRecoveryFile();
  }
  const std::string foreign = ReadAll(RecoveryFile());
  fs::remove(folder_ / "mydata.data");
  fs::remove(folder_ / "mydata.backup");
  fs::remove(RecoveryFile());
  {
    auto session = Start();  // a card file made anew: Anna is another card now
    session->Commands().AddCard("Anna", kMonday + 7);
    session->Save();
  }
  std::ofstream(RecoveryFile(), std::ios::binary) << foreign;
  auto session = Start();
  EXPECT_FALSE(session->NextRecoveryQuestion().has_value());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("was made for another card file"), std::string::npos)
      << dialogs_.messages[0];
  EXPECT_EQ(CardsOf(*session), (std::vector<std::string>{"Anna:(none)"}));
  bool kept = false;
  for (const std::string& name : FilesIn(folder_)) {
    kept = kept || (name.starts_with("mydata.data.unsaved.foreign-") &&
                    ReadAll(folder_ / name) == foreign);
  }
  EXPECT_TRUE(kept);
}

TEST_F(RecoveryTest, ADamagedRecoveryFileIsKeptAsideNotApplied) {
  StartWithSavedCards();
  std::ofstream(RecoveryFile()) << "not a recovery file";
  auto session = Start();
  EXPECT_FALSE(session->NextRecoveryQuestion().has_value());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].starts_with("The recovery file " + RecoveryFile() +
                                               " is damaged. It was not applied and is kept as "))
      << dialogs_.messages[0];
  EXPECT_EQ(CardsOf(*session).size(), 3u);
}

// A search that shows no card moves the cursor off the card just typed into:
// what it posted is still the card, never a nameless one.
TEST_F(RecoveryTest, TypingThenASearchThatMatchesNothingIsKept) {
  {
    auto session = StartWithSavedCards();
    TypeIntoBody(*session, 2, "typed before the search");
    session->Commands().Search("no such card", SearchField::kNames);
    ASSERT_EQ(session->Cards().RecordCount(), 0);
    session->WriteRecoveryFile();
    const Recovery written = ReadRecoveryFile(RecoveryFile());
    ASSERT_EQ(written.Cards.size(), 1u);
    EXPECT_EQ(written.Cards[0].Card->Id, 2);
    EXPECT_EQ(written.Cards[0].Card->Name, "Bert");
  }
  auto session = Start();
  ASSERT_TRUE(session->NextRecoveryQuestion().has_value());
  session->AnswerRecovery(Answer::kRestore);
  EXPECT_EQ(CardsOf(*session),
            (std::vector<std::string>{"Anna:first", "Bert:typed before the search",
                                      "Carl:(none)"}));
}

// The recovery file's name may be a link planted by anyone: the write
// replaces the link and never touches what it points to.
TEST_F(RecoveryTest, ALinkedRecoveryFileLeavesItsTargetUntouched) {
  const fs::path target = folder_ / "elsewhere";
  std::ofstream(target) << "precious";
  auto session = StartWithSavedCards();
  fs::create_symlink(target, RecoveryFile());
  TypeIntoBody(*session, 1, "typed");
  session->WriteRecoveryFile();
  EXPECT_EQ(ReadAll(target), "precious");
  EXPECT_FALSE(fs::is_symlink(RecoveryFile()));
  EXPECT_EQ(ReadRecoveryFile(RecoveryFile()).Cards.size(), 1u);
}

// A process killed while writing the recovery file leaves its temporary file;
// the next start and every save remove exactly those.
TEST_F(RecoveryTest, WritesCutShortAreSweptAtStartAndAfterASave) {
  StartWithSavedCards();
  const auto leave_a_cut_write = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      FileReplacement replacement(RecoveryFile(), LinkHandling::kReplaceTheLink);
      replacement.Stream().Write("half", 4);
      ::_exit(0);  // no destructor runs, as with a kill
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  };
  const auto leftovers = [&] {
    int count = 0;
    for (const std::string& name : FilesIn(folder_)) {
      count += name.starts_with("mydata.data.unsaved.") ? 1 : 0;
    }
    return count;
  };
  leave_a_cut_write();
  ASSERT_EQ(leftovers(), 1);
  auto session = Start();
  EXPECT_EQ(leftovers(), 0) << "at start";
  leave_a_cut_write();
  ASSERT_EQ(leftovers(), 1);
  TypeIntoBody(*session, 1, "typed");
  session->Save();
  EXPECT_EQ(leftovers(), 0) << "after a save";
}

// The high-water mark of the process's resident memory, in bytes.
int64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

int64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

// Runs the action in a child process and returns what it wrote to the pipe.
std::string InChild(const std::function<std::string()>& action) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string answer = action();
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  char piece[256];
  for (ssize_t got; (got = ::read(pipe_ends[0], piece, sizeof piece)) > 0;) answer.append(piece, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return answer;
}

// A recovery file of one 600 MiB body: restoring it needs about twice the
// body, not a copy per step on the way (it made the window grow to 7 GB).
TEST_F(RecoveryTest, ALargeBodyIsRestoredInAboutTwiceItsSize) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's own memory hides the figure";
  constexpr int64_t kBody = int64_t{600} << 20;
  StartWithSavedCards();
  InChild([&] {
    UnsavedChanges changes;
    changes.Posted(CardSnapshot{4, "Large", std::string(kBody, 'x'), kMonday});
    WriteRecoveryFile(RecoveryFile(), RecoveryBase{}, changes, std::nullopt);
    return std::string();
  });
  const std::string answer = InChild([&] {
    const int64_t before = ResidentBytes();
    auto session = Start();
    if (!session->NextRecoveryQuestion()) return std::string("no question");
    session->AnswerRecovery(Answer::kRestore);
    return std::to_string(PeakResidentBytes() - before);
  });
  const double peak = std::stod(answer);
  RecordProperty("peak_over_body", std::to_string(peak / kBody));
  EXPECT_LT(peak, 2.2 * kBody) << "peak " << peak / kBody << "x the body";
}

TEST(FreeRecoveredNameTest, KeepsTheNameRules) {
  const std::vector<std::string> taken = {"Alpha", "Alpha (recovered)",
                                          std::string(49, 'x'), "Recovered card"};
  const auto is_taken = [&](std::string_view name) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
  };
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"Beta", "Beta"},
      {"Alpha", "Alpha (recovered 2)"},
      {"  Tab\there ", "Tab here"},
      {"", "Recovered card (recovered)"},
      {std::string(49, 'x'), std::string(37, 'x') + " (recovered)"},
      {std::string(60, 'y'), std::string(49, 'y')},
  };
  for (const auto& c : cases) EXPECT_EQ(FreeRecoveredName(c.name, is_taken), c.expected) << c.name;
}

}  // namespace
}  // namespace notavo::testing
