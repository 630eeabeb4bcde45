/*
 * Drives DataFilePersistence in a temporary folder that holds mydata.data and its .backup, .lock,
 * .damaged and .saving- neighbours, with ScriptedDialogs answering for the user. Saves are checked
 * for the bytes, modes and folder entries they leave, including a failure midway, read-only files,
 * wildcard names and a data file changed by another program. Loads and LoadDataFileAtStart are
 * checked against each combination of a missing, loading or damaged data file and backup and each
 * user answer. The fixture builds the table before the persistence object that holds it by
 * reference. Tests that replace cards give the new table its own DataFilePersistence.
 */
#include "storage/data_file_persistence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card_file_fixture.h"
#include "storage/data_file_dialogs.h"
#include "storage/file_helpers.h"
#include "storage/file_identity.h"
#include "text/stream_errors.h"

namespace notavo {
namespace {

using testing::kCardDateCreated;
using testing::kCardName;
using testing::kCardText;
using testing::OpenCardShapedTable;
using testing::EmptyCardFile;
using testing::Hex;
using testing::kGroceriesCreated;
using testing::kOneCardFile;
using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

// Answers the backup question as told and records what the user was shown.
class ScriptedDialogs : public DataFileDialogs {
 public:
  // Each question is kept, so tests can check its wording and how often it was asked. The reply is
  // whatever answer holds at that moment.
  BackupAnswer AskUseBackup(const BackupQuestion& question) override {
    questions.push_back(question);
    return answer;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // Only counts the requests; nothing closes, so a test can still inspect files and table after a
  // start that would end.
  void RequestTermination() override { ++terminations; }

  // kYes by default, so a test that sets nothing accepts the backup.
  BackupAnswer answer = BackupAnswer::kYes;
  std::vector<BackupQuestion> questions;
  std::vector<std::string> messages;
  int terminations = 0;
};

unsigned ModeOf(const std::string& path) {
  // Zero-initialised, so a file that stat cannot reach reads as mode 0 and not as leftover stack
  // bytes.
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

TEST(BackupPathTest, TheLastComponentsExtensionBecomesBackup) {
  // Only the last component's extension is replaced. A dot in a folder name is ignored, "a.b.c"
  // loses only ".c", and ".hidden" counts as all extension. A name with no dot gains ".backup",
  // and a name already ending in .backup maps to itself.
  const std::pair<const char*, const char*> cases[] = {
      {"/cards/mydata.data", "/cards/mydata.backup"},
      {"/cards/notes", "/cards/notes.backup"},
      {"/my.dir/notes", "/my.dir/notes.backup"},
      {"/cards/a.b.c", "/cards/a.b.backup"},
      {"/cards/.hidden", "/cards/.backup"},
      {"mydata.data", "mydata.backup"},
      {"notes", "notes.backup"},
      {"/cards/notes.backup", "/cards/notes.backup"},
  };
  for (const auto& [data_file, backup] : cases) EXPECT_EQ(BackupPathFor(data_file), backup);
  // Unlike the backup, the damaged copy keeps the whole name and appends ".damaged".
  EXPECT_EQ(DamagedCopyPathFor("/cards/mydata.data"), "/cards/mydata.data.damaged");
}

class DataFilePersistenceTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return folder_.Path(name); }
  TField& Field(std::string_view name) { return cards->FieldByName(name); }

  // Unlike CardFileTest::AddCard, this always sets the body, using an empty string by default.
  void AddCard(std::string_view name, std::string_view body = {}) {
    cards->SetAutoIncMinValue(1);
    cards->Append();
    Field(kCardName).SetAsString(name);
    Field(kCardText).SetAsString(body);
    Field(kCardDateCreated).SetAsDateTime(kGroceriesCreated);
    cards->Post();
  }

  // Walks from First to Eof, so the cursor ends past the last card.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (cards->First(); !cards->Eof(); cards->Next()) names.push_back(Field(kCardName).AsString());
    return names;
  }

  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Order matters: folder_ must exist before data_file and backup_file are built from it, and
  // cards before persistence takes the table.
  TemporaryFolder folder_;
  std::unique_ptr<TzebMemTable> cards = OpenCardShapedTable<TzebMemTable>();
  ScriptedDialogs dialogs;
  const std::string data_file = Path("mydata.data");
  const std::string backup_file = Path("mydata.backup");
  DataFilePersistence persistence{*cards, dialogs, data_file};
};

TEST_F(DataFilePersistenceTest, TheFirstSaveCreatesThe182ByteFileAndNoBackup) {
  // A fresh table saves to the empty-card bytes. With no earlier data file nothing becomes a
  // backup, and only the lock file appears beside the data file. The save clears CardsChanged.
  persistence.CardsChanged = true;
  persistence.SaveDataFile();
  EXPECT_EQ(ReadFile(data_file), EmptyCardFile());
  EXPECT_EQ(ModeOf(data_file), 0600u);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"mydata.data", "mydata.data.lock"}));
  EXPECT_FALSE(persistence.CardsChanged);
}

// Each save turns the previous data file into the backup. After the second save the backup is the
// empty file, and after the third it is the file with Ann.
TEST_F(DataFilePersistenceTest, EachSaveKeepsThePreviousFileAsAPrivateBackup) {
  persistence.SaveDataFile();
  AddCard("Ann");
  persistence.SaveDataFile();
  EXPECT_EQ(ReadFile(backup_file), EmptyCardFile());
  EXPECT_EQ(ModeOf(backup_file), 0600u);
  const std::string with_ann = ReadFile(data_file);

  AddCard("Bob");
  persistence.SaveDataFile();
  EXPECT_EQ(ReadFile(backup_file), with_ann);
  EXPECT_EQ(FolderEntries(),
            (std::vector<std::string>{"mydata.backup", "mydata.data", "mydata.data.lock"}));
}

TEST_F(DataFilePersistenceTest, ASaveWritesAPendingRename) {
  AddCard("Ann");
  // The rename is still pending when the save runs. Afterwards the table is back in dsBrowse and
  // the reload shows "Anna", so the save posts the edit before writing.
  cards->Edit();
  Field(kCardName).SetAsString("Anna");
  persistence.SaveDataFile();
  EXPECT_EQ(cards->State(), TDataSetState::dsBrowse);
  ASSERT_TRUE(persistence.LoadDataFile());
  EXPECT_EQ(Names(), std::vector<std::string>{"Anna"});
}

TEST_F(DataFilePersistenceTest, ADataFileRemovedMeanwhileLeavesTheBackupAsItWas) {
  persistence.SaveDataFile();
  AddCard("Ann");
  persistence.SaveDataFile();
  // With the data file gone there is no previous file to become the backup, so the third save
  // leaves the second save's backup as it was.
  std::filesystem::remove(data_file);
  AddCard("Bob");
  persistence.SaveDataFile();
  EXPECT_EQ(ReadFile(backup_file), EmptyCardFile());
  ASSERT_TRUE(persistence.LoadDataFile());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
}

// The failure comes while the records are written, after the first buffers
// have reached the disk.
TEST_F(DataFilePersistenceTest, ASaveThatFailsMidWriteLeavesDataFileAndBackupIntact) {
  // 300 cards with 200-byte bodies make a file larger than three 16384-byte buffers, checked
  // below, so the failure comes after real writes.
  for (int card = 0; card < 300; ++card)
    AddCard("Card " + std::to_string(card), std::string(200, 'b'));
  persistence.SaveDataFile();
  // A second identical save makes the backup equal to the data file, so one string serves for both
  // comparisons.
  persistence.SaveDataFile();
  const std::string saved = ReadFile(data_file);
  ASSERT_GT(saved.size(), 3u * 16384);

  AddCard("One more");
  persistence.CardsChanged = true;
  // The progress handler throws once more than half the records are saved, standing in for a disk
  // that fails mid-write.
  cards->OnProgress = [](TzebCustomMemTable&, int percent, TzebProgressCode code) {
    if (code == mtpcSave && percent > 50) throw Exception("The disk went away.");
  };
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, persistence.SaveDataFile()), "The disk went away.");
  // Both files are unchanged and no extra entry is left in the folder. CardsChanged stays set, so
  // the unsaved card is not taken for saved.
  EXPECT_EQ(ReadFile(data_file), saved);
  EXPECT_EQ(ReadFile(backup_file), saved);
  EXPECT_EQ(FolderEntries(),
            (std::vector<std::string>{"mydata.backup", "mydata.data", "mydata.data.lock"}));
  EXPECT_TRUE(persistence.CardsChanged);

  cards->OnProgress = nullptr;
  // The retry backs up the intact file and leaves out any partial output of the failed attempt,
  // and all 301 cards reload.
  persistence.SaveDataFile();
  EXPECT_EQ(ReadFile(backup_file), saved) << "the next backup is the intact file";
  ASSERT_TRUE(persistence.LoadDataFile());
  EXPECT_EQ(cards->RecordCount(), 301);
}

TEST_F(DataFilePersistenceTest, ADataFileNamedLikeItsBackupIsRefused) {
  // A name ending in .backup would be its own backup, so the save refuses at once. With a file of
  // that name present, it still throws and leaves the file's bytes alone.
  persistence.DataFileName = Path("cards.backup");
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, persistence.SaveDataFile()),
            "The data file " + Path("cards.backup") +
                " cannot be kept as its own backup. Give it a name that does not end in .backup.");
  WriteFile(Path("cards.backup"), "cards");
  EXPECT_ANY_THROW(persistence.SaveDataFile());
  EXPECT_EQ(ReadFile(Path("cards.backup")), "cards");
}

TEST_F(DataFilePersistenceTest, ADataFileWithoutFolderFailsInTheBackupOnceItExists) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  // With a bare relative name, the first save works because nothing is backed up yet. The second
  // must copy into a backup path with no folder part, fails with that message, and leaves the data
  // file untouched.
  persistence.DataFileName = "mydata.data";
  persistence.SaveDataFile();
  AddCard("Ann");
  const std::string message = NOTAVO_MESSAGE_OF(Exception, persistence.SaveDataFile());
  // The working directory is restored before any expectation, so later tests run where they
  // expect.
  std::filesystem::current_path(previous);
  EXPECT_EQ(message, "Error copying file mydata.data. Could not find destination directory .");
  EXPECT_EQ(ReadFile(data_file), EmptyCardFile());
}

TEST_F(DataFilePersistenceTest, LoadingReportsOnlyWhetherItWorked) {
  // LoadDataFile returns false for an empty or missing file and true for a valid one, and never
  // asks a question. A failed load leaves the table closed.
  WriteFile(data_file, "");
  EXPECT_FALSE(persistence.LoadDataFile());
  WriteFile(data_file, Hex(kOneCardFile));
  EXPECT_TRUE(persistence.LoadDataFile());
  EXPECT_EQ(Names(), std::vector<std::string>{"Groceries"});
  std::filesystem::remove(data_file);
  EXPECT_FALSE(persistence.LoadDataFile());
  EXPECT_FALSE(cards->Active()) << "closed, as the failed load left it";
  EXPECT_TRUE(dialogs.questions.empty());
}

// Every outcome at start: what the data file and the backup are, what the
// user answers, and what follows.
TEST_F(DataFilePersistenceTest, StartUpOutcomes) {
  // A damaged file is a fixed string that does not load as a card file.
  enum class FileState { kMissing, kLoads, kDamaged };
  const std::string damaged = "TPF0 this is not a card file";
  // Builds a one-card file through a second table and persistence object under another name.
  // AddCard works on cards, so the tables are swapped around it and swapped back before saving.
  auto good_backup = [&] {
    auto table = OpenCardShapedTable<TzebMemTable>();
    DataFilePersistence writer(*table, dialogs, Path("backup-source"));
    std::swap(cards, table);
    AddCard("From the backup");
    std::swap(cards, table);
    writer.SaveDataFile();
    return ReadFile(Path("backup-source"));
  }();
  // Gives the bytes to write for a state, or nullopt when no file should exist.
  auto content = [&](FileState state, const std::string& good) -> std::optional<std::string> {
    if (state == FileState::kMissing) return std::nullopt;
    return state == FileState::kLoads ? good : damaged;
  };
  const std::string not_found = "Data file " + data_file + " not found";
  const std::string corrupt = "Cannot load data file " + data_file + ". It appears to be corrput.";
  const std::string no_backup =
      "Backup file " + backup_file + " not found. The program will now close.";
  const std::string no_backup_salvage =
      no_backup + " The cards that " + data_file +
      " still holds can be recovered with \"notavo-cli salvage\".";
  const std::string bad_backup = "Cannot load backup file " + backup_file +
                                 ". It appears to be corrput. The program will now close.";
  const std::string restored =
      "Data file was restored from backup. This will take effect after you restart the "
      "program. The damaged file was kept as " +
      data_file + ".damaged.";
  // question is the expected backup question's message, or none when none is asked. ends is
  // whether termination is requested, and damaged_kept is whether a .damaged copy must exist.
  struct Case {
    FileState data;
    BackupAnswer answer;
    FileState backup;
    std::optional<std::string> question;
    std::vector<std::string> messages;
    bool ends;
    std::vector<std::string> names;  // the cards the table holds afterwards
    bool damaged_kept;
  };
  // A data file that loads asks nothing. A missing or damaged one asks about the backup: kNo ends
  // the program, while kYes and kClosed both take the backup. A missing file with a good backup
  // loads it at once. A damaged one is kept as .damaged and replaced by the backup, and the
  // program ends so the restore takes effect on restart. With no usable backup the program ends
  // with a message, and salvage is named only when a damaged data file exists.
  const Case cases[] = {
      {FileState::kLoads,
       BackupAnswer::kNo,
       FileState::kDamaged,
       {},
       {},
       false,
       {"Groceries"},
       false},
      {FileState::kMissing, BackupAnswer::kNo, FileState::kLoads, not_found, {}, true, {}, false},
      {FileState::kMissing,
       BackupAnswer::kYes,
       FileState::kMissing,
       not_found,
       {no_backup},
       true,
       {},
       false},
      {FileState::kMissing,
       BackupAnswer::kYes,
       FileState::kLoads,
       not_found,
       {},
       false,
       {"From the backup"},
       false},
      {FileState::kMissing,
       BackupAnswer::kClosed,
       FileState::kLoads,
       not_found,
       {},
       false,
       {"From the backup"},
       false},
      {FileState::kMissing,
       BackupAnswer::kYes,
       FileState::kDamaged,
       not_found,
       {bad_backup},
       true,
       {},
       false},
      {FileState::kDamaged, BackupAnswer::kNo, FileState::kLoads, corrupt, {}, true, {}, false},
      {FileState::kDamaged,
       BackupAnswer::kYes,
       FileState::kMissing,
       corrupt,
       {no_backup_salvage},
       true,
       {},
       false},
      {FileState::kDamaged,
       BackupAnswer::kYes,
       FileState::kLoads,
       corrupt,
       {restored},
       true,
       {"From the backup"},
       true},
      {FileState::kDamaged,
       BackupAnswer::kClosed,
       FileState::kLoads,
       corrupt,
       {restored},
       true,
       {"From the backup"},
       true},
      {FileState::kDamaged,
       BackupAnswer::kYes,
       FileState::kDamaged,
       corrupt,
       {bad_backup},
       true,
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "data " << static_cast<int>(c.data) << ", answer " << static_cast<int>(c.answer)
                 << ", backup " << static_cast<int>(c.backup));
    // Every entry in the folder is removed, so no case sees files left by the one before.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      std::filesystem::remove(entry.path());
    }
    const auto data_before = content(c.data, Hex(kOneCardFile));
    const auto backup_before = content(c.backup, good_backup);
    if (data_before) WriteFile(data_file, *data_before);
    if (backup_before) WriteFile(backup_file, *backup_before);
    // A new table and persistence object for each case, so no state carries over between cases.
    cards = OpenCardShapedTable<TzebMemTable>();
    ScriptedDialogs script;
    script.answer = c.answer;
    DataFilePersistence start(*cards, script, data_file);

    start.LoadDataFileAtStart();

    ASSERT_EQ(script.questions.size(), c.question ? 1u : 0u);
    if (c.question) {
      EXPECT_EQ(script.questions[0].Message, *c.question);
    }
    EXPECT_EQ(script.messages, c.messages);
    EXPECT_EQ(script.terminations, c.ends ? 1 : 0);
    EXPECT_EQ(start.TerminationRequested(), c.ends);
    if (cards->Active()) {
      EXPECT_EQ(Names(), c.names);
    } else {
      EXPECT_TRUE(c.names.empty());
    }
    // The backup is copied over the data file only when the user did not refuse, the data file did
    // not load and a backup existed. For example, a missing data file, kClosed and a good backup
    // leave the backup's bytes as the data file.
    const bool copied =
        c.answer != BackupAnswer::kNo && c.data != FileState::kLoads && backup_before;
    const auto data_after = copied ? backup_before : data_before;
    EXPECT_EQ(FileExists(data_file), data_after.has_value());
    if (data_after) {
      EXPECT_EQ(ReadFile(data_file), *data_after);
    }
    // A start never changes the backup file.
    if (backup_before) {
      EXPECT_EQ(ReadFile(backup_file), *backup_before);
    }
    EXPECT_EQ(FileExists(data_file + ".damaged"), c.damaged_kept);
    if (c.damaged_kept) {
      EXPECT_EQ(ReadFile(data_file + ".damaged"), damaged);
      // The damaged copy holds the damaged bytes and is private whatever mode the data file had.
      EXPECT_EQ(ModeOf(data_file + ".damaged"), 0600u);
    }
  }
}

// Neither the data file nor a backup loads: the start must not end every
// time. The user may open what the damaged file still holds or start empty;
// the damaged file is kept either way, and no backup is made of it.
TEST_F(DataFilePersistenceTest, ADamagedFileWithoutABackupOffersAWayOut) {
  AddCard("Anna");
  AddCard("Bert");
  AddCard("Carl", std::string(200, 'c'));
  // The three saved cards give the whole file to cut from below.
  persistence.SaveDataFile();
  const std::string whole = ReadFile(data_file);
  // Cutting 100 bytes off the end lands inside Carl's 200-byte body, so Anna and Bert are whole
  // and Carl is lost.
  const std::string cut = whole.substr(0, whole.size() - 100);  // in Carl's body
  const std::string damaged_copy = data_file + ".damaged";
  struct Case {
    bool data_file_there;
    WayOutAnswer answer;
    std::vector<std::string> names;
    std::string notice;
  };
  // Salvage keeps the 2 whole cards and Start empty keeps none, and both keep the damaged file
  // aside. With no data file, salvage is not offered and there is nothing to keep.
  const Case cases[] = {
      {true, WayOutAnswer::kSalvage, {"Anna", "Bert"},
       "2 cards were salvaged from the damaged data file. The damaged file is kept as " +
           damaged_copy + "."},
      {true, WayOutAnswer::kStartEmpty, {},
       "The program starts with no cards. The damaged file is kept as " + damaged_copy + "."},
      {false, WayOutAnswer::kStartEmpty, {}, "The program starts with no cards."},
  };
  // Adds a scripted way-out answer; the kClose default is never reached because each case sets
  // one.
  struct WayOutDialogs : ScriptedDialogs {
    WayOutAnswer AskWayOut(const WayOutQuestion& question) override {
      way_out_questions.push_back(question);
      return way_out;
    }
    WayOutAnswer way_out = WayOutAnswer::kClose;
    std::vector<WayOutQuestion> way_out_questions;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      std::filesystem::remove(entry.path());
    }
    if (c.data_file_there) WriteFile(data_file, cut);
    cards = OpenCardShapedTable<TzebMemTable>();
    WayOutDialogs script;
    script.way_out = c.answer;
    DataFilePersistence start(*cards, script, data_file);

    start.LoadDataFileAtStart();

    // Neither answer ends the program, unlike the start outcomes above where no way-out answer is
    // scripted.
    EXPECT_FALSE(start.TerminationRequested());
    ASSERT_EQ(script.way_out_questions.size(), 1u);
    EXPECT_EQ(script.way_out_questions[0].CanSalvage, c.data_file_there);
    EXPECT_EQ(script.messages, std::vector<std::string>{c.notice});
    EXPECT_EQ(Names(), c.names);
    // A backup file is never created, so the damaged file never becomes a backup.
    EXPECT_FALSE(FileExists(backup_file)) << "the damaged file must not become the backup";
    EXPECT_EQ(FileExists(damaged_copy), c.data_file_there);
    if (c.data_file_there) {
      EXPECT_EQ(ReadFile(damaged_copy), cut);
    }
    // The next start loads what this one decided.
    auto again = OpenCardShapedTable<TzebMemTable>();
    // The chosen outcome is written as the data file in the persistence object's format, so a
    // fresh table loads exactly those cards.
    ASSERT_NO_THROW(LoadFromFileWithFormat(*again, data_file, &start.Format()));
    EXPECT_EQ(again->RecordCount(), static_cast<int>(c.names.size()));
  }
}

TEST_F(DataFilePersistenceTest, TheQuestionNamesTheBackup) {
  // With no data file the start asks about the backup. The question names the backup's full path
  // and says what choosing No does.
  dialogs.answer = BackupAnswer::kNo;
  persistence.LoadDataFileAtStart();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].UseBackup,
            "Would you like to use the backup file " + backup_file + "?");
  EXPECT_EQ(dialogs.questions[0].NoteOnNo, "(If you choose \"No\" the program will close.)");
}

TEST_F(DataFilePersistenceTest, ARestoreReplacesAnOlderDamagedCopy) {
  WriteFile(data_file, "damaged again");
  WriteFile(data_file + ".damaged", "damaged long ago, and longer");
  persistence.SaveDataFile();  // fails nothing: it only makes a good backup
  WriteFile(data_file, "damaged again");
  persistence.LoadDataFileAtStart();
  // The restore overwrites the older .damaged copy with the file just found damaged, and the data
  // file ends equal to the backup.
  EXPECT_EQ(ReadFile(data_file + ".damaged"), "damaged again");
  EXPECT_EQ(ReadFile(data_file), ReadFile(backup_file));
}

// The next start after a restore loads the restored file without a question.
TEST_F(DataFilePersistenceTest, TheRestoredFileLoadsAtTheNextStart) {
  AddCard("Ann");
  // Two saves make the backup hold Ann. The data file is then overwritten with bytes that do not
  // load, so the start restores and asks to end.
  persistence.SaveDataFile();
  persistence.SaveDataFile();
  WriteFile(data_file, "TPF0");
  persistence.LoadDataFileAtStart();
  ASSERT_TRUE(persistence.TerminationRequested());

  auto next_cards = OpenCardShapedTable<TzebMemTable>();
  ScriptedDialogs next_dialogs;
  // A separate start on the same path loads the restored file without asking anything and keeps
  // Ann.
  DataFilePersistence next_start(*next_cards, next_dialogs, data_file);
  next_start.LoadDataFileAtStart();
  EXPECT_TRUE(next_dialogs.questions.empty());
  EXPECT_FALSE(next_start.TerminationRequested());
  EXPECT_EQ(next_cards->RecordCount(), 1);
}

// The backup is the previous data file itself, not a copy that a crash could
// leave torn, and the old backup goes only when the new one is in its place.
TEST_F(DataFilePersistenceTest, TheBackupIsThePreviousDataFileItself) {
  AddCard("Ann");
  persistence.SaveDataFile();
  const auto previous = IdentityOf(data_file);
  AddCard("Bob");
  persistence.SaveDataFile();
  const auto backup = IdentityOf(backup_file);
  ASSERT_TRUE(previous && backup);
  // The backup's inode is the old data file's, so the old file was renamed and not copied. The new
  // data file has a different inode.
  EXPECT_EQ(backup->Inode, previous->Inode);
  EXPECT_NE(IdentityOf(data_file)->Inode, previous->Inode);
}

// A second name keeps the file's mode: a data file opened to others by hand
// is copied instead, so that its backup is private all the same.
TEST_F(DataFilePersistenceTest, TheBackupOfADataFileOpenToOthersIsPrivate) {
  AddCard("Ann");
  persistence.SaveDataFile();
  ::chmod(data_file.c_str(), 0644);
  const std::string previous = ReadFile(data_file);
  AddCard("Bob");
  persistence.SaveDataFile();
  EXPECT_EQ(ReadFile(backup_file), previous);
  EXPECT_EQ(ModeOf(backup_file), 0600u);
  EXPECT_EQ(ModeOf(data_file), 0600u);
}

TEST_F(DataFilePersistenceTest, ASaveAndAStartRemoveWhatInterruptedSavesLeft) {
  {
    DataFilePersistence first_run(*cards, dialogs, data_file);
    first_run.SaveDataFile();
    // A leftover .saving- file beside either the data file or the backup is removed by the next
    // save. Each card is named after the last three characters of its leftover's path.
    for (const std::string& torn : {data_file + ".saving-abc123", backup_file + ".saving-XYZ789"}) {
      WriteFile(torn, "torn");
      AddCard("Card " + torn.substr(torn.size() - 3));
      first_run.SaveDataFile();
      EXPECT_FALSE(std::filesystem::exists(torn));
    }
  }
  // A leftover beside the data file is also removed by a start, which then loads the two saved
  // cards.
  WriteFile(data_file + ".saving-abc123", "torn");
  persistence.LoadDataFileAtStart();
  EXPECT_FALSE(std::filesystem::exists(data_file + ".saving-abc123"));
  EXPECT_EQ(cards->RecordCount(), 2);
}

TEST_F(DataFilePersistenceTest, AReadOnlyDataFileOrBackupIsNotReplaced) {
  AddCard("Ann");
  persistence.SaveDataFile();
  persistence.SaveDataFile();
  for (const std::string& read_only : {data_file, backup_file}) {
    const std::string data_before = ReadFile(data_file);
    const std::string backup_before = ReadFile(backup_file);
    ::chmod(read_only.c_str(), 0400);
    AddCard("Card for " + read_only);
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EFCreateError, persistence.SaveDataFile()),
              "Cannot create file \"" + read_only + "\". Permission denied");
    EXPECT_EQ(ReadFile(data_file), data_before);
    EXPECT_EQ(ReadFile(backup_file), backup_before);
    EXPECT_EQ(ModeOf(read_only), 0400u);
    ::chmod(read_only.c_str(), 0600);
  }
}

TEST_F(DataFilePersistenceTest, AnotherWriterIsKeptOutWhileTheLockIsHeld) {
  // The fixture's persistence holds the lock after its save. A second object on the same path,
  // given 50 ms, fails with the in-use message.
  persistence.SaveDataFile();
  auto other_cards = OpenCardShapedTable<TzebMemTable>();
  ScriptedDialogs other_dialogs;
  DataFilePersistence other(*other_cards, other_dialogs, data_file);
  const std::string in_use = data_file + " is in use by another Torvane Notavo";
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, other.HoldLock(std::chrono::milliseconds(50))), in_use);
}

// "a?.data" once could not be saved when "ab.backup" existed: the existence
// test took the name for a pattern.
TEST_F(DataFilePersistenceTest, ANameWithWildcardCharactersIsTakenLiterally) {
  // The ? is an ordinary character: the backup goes to "a?.backup", and the existing ab.data and
  // ab.backup keep their bytes.
  persistence.DataFileName = Path("a?.data");
  WriteFile(Path("ab.backup"), "another file's backup");
  WriteFile(Path("ab.data"), "another data file");
  persistence.SaveDataFile();
  AddCard("Ann");
  persistence.SaveDataFile();
  EXPECT_EQ(ReadFile(Path("a?.backup")), EmptyCardFile());
  EXPECT_EQ(ReadFile(Path("ab.backup")), "another file's backup");
  EXPECT_EQ(ReadFile(Path("ab.data")), "another data file");
}

TEST_F(DataFilePersistenceTest, AChangeBehindItsBackIsNoticed) {
  // Identity counts, not content. Before any save, and right after one, nothing is reported
  // changed. The same bytes rewritten as a new file count as a change until LoadDataFile takes it
  // in, and so does removing the file.
  EXPECT_FALSE(persistence.DataFileChangedElsewhere());
  AddCard("Ann");
  persistence.SaveDataFile();
  EXPECT_FALSE(persistence.DataFileChangedElsewhere());
  const std::string saved = ReadFile(data_file);
  std::filesystem::remove(data_file);
  WriteFile(data_file, saved);  // the same bytes, but another file: a sync tool's copy
  EXPECT_TRUE(persistence.DataFileChangedElsewhere());
  ASSERT_TRUE(persistence.LoadDataFile());
  EXPECT_FALSE(persistence.DataFileChangedElsewhere());
  std::filesystem::remove(data_file);
  EXPECT_TRUE(persistence.DataFileChangedElsewhere());
}

}  // namespace
}  // namespace notavo
