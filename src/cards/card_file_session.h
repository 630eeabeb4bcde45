#pragma once

#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_commands.h"
#include "cards/settings.h"
#include "cards/recovery_file.h"
#include "cards/unsaved_changes.h"
#include "storage/data_file_dialogs.h"
#include "storage/data_file_persistence.h"

namespace notavo {

class TzebMemTable;

// The question a save asks when the data file is no longer the one the
// window loaded or last saved (a sync tool or a copy replaced it).
struct ChangedFileQuestion {
  std::string Message;  // what happened, naming the data file
  std::string Choices;  // what each answer does, naming where "keep both" keeps it
  std::string KeptAs;   // where the changed file is kept on "keep both"
};
enum class ChangedFileAnswer {
  kReplace,   // save over the changed file (it becomes the backup)
  kKeepBoth,  // keep the changed file under another name, then save
  kCancel,    // save nothing
};

// The session's questions: the data file's at start, and the one a save
// asks about a data file changed elsewhere.
class SessionDialogs : public DataFileDialogs {
 public:
  virtual ChangedFileAnswer AskAboutChangedFile(const ChangedFileQuestion& question) = 0;
};

// Where "keep both" keeps a changed data file: beside it, its name marked
// with the moment, its extension kept ("mydata.changed-20261213-091500.data").
std::string ChangedCopyPathFor(std::string_view data_file_name, std::time_t moment);

// One run of the card file as the window works on it: the card table and its
// data file (with backup and recovery), the settings file next to the
// program, the unsaved-changes flag, and what start-up and closing decide.
// Plain C++: the window applies the settings, asks the questions and shows
// the errors; the session decides.
class CardFileSession {
 public:
  // program_dir holds the settings file and, by default, the data file; it
  // ends with '/'. The dialogs answer the session's questions and must
  // outlive the session.
  CardFileSession(std::string program_dir, SessionDialogs& dialogs);
  ~CardFileSession();
  CardFileSession(const CardFileSession&) = delete;
  CardFileSession& operator=(const CardFileSession&) = delete;

  TzebMemTable& Cards() { return *cards_; }
  CardCommands& Commands() { return commands_; }
  DataFilePersistence& Persistence() { return persistence_; }

  // The settings file: the program folder's "notavo.config".
  std::string SettingsFileName() const;
  // True when neither the settings file nor any "*.data" file was next to
  // the program at start.
  bool FirstRun() const { return first_run_; }
  // Whether start-up asked for the end of the program (nothing may be saved
  // or asked on the way out).
  bool TerminationRequested() const { return persistence_.TerminationRequested(); }

  // Start-up, first half: clears the unsaved-changes flag, tells whether this
  // is the first run, and reads the settings with a default for each value.
  // The window applies them, then calls OpenDataFile.
  Settings ReadSettingsAtStart();
  // Start-up, second half: on a first run saves the empty card file, which
  // creates it, and then writes the settings from current (the window as the
  // settings left it); on any later run loads the data file, offering its
  // backup when it is missing or damaged. Failures are raised.
  // LoadCardsAtStart, then FinishOpening.
  void OpenDataFile(const Settings& current);
  // The second half in two steps, for a window that goes on while the cards
  // are read. LoadCardsAtStart reads the data file (nothing on a first run)
  // and asks, shows and raises nothing: it may run on any thread while
  // nothing else touches the session or its cards. FinishOpening, on the
  // dialogs' thread, then asks what the load calls for, makes the file on a
  // first run, and raises what failed in either step.
  void LoadCardsAtStart();
  void FinishOpening(const Settings& current);

  // Writes the settings file from the window's state; the data file's path
  // is the session's. Fails with "Unable to write to %s".
  void WriteSettings(const Settings& current);
  // A pending edit, an insert or edit since the last save, or a deletion;
  // while a save is under way, one made since it began.
  bool HasUnsavedChanges();
  // Posts a pending edit and saves the card file, keeping the backup. Writes
  // nothing when nothing changed and the data file is still the one loaded
  // or last saved, so that the backup keeps the generation before. When the
  // data file changed elsewhere, asks first; false when the user cancelled.
  // Failures are raised. Written at once: BeginSave, Write, FinishSave.
  bool Save();

  // A save in halves, for a window that goes on while the file is written.
  // BeginSave, on the table's thread, decides as Save does and takes the
  // cards as they stand; the changes made from then on are unsaved changes
  // of their own. The save under way (SaveUnderWay) is then written once,
  // on any thread, with DataFileSave::Write, while the table goes on
  // changing; FinishSave, back on the table's thread, ends it. One save at a
  // time: BeginSave fails (std::logic_error) while one is under way.
  enum class SaveStart { kStarted, kNothingToSave, kCancelled };
  SaveStart BeginSave();
  bool SaveIsUnderWay() const { return save_under_way_ != nullptr; }
  DataFileSave& SaveUnderWay() { return *save_under_way_; }
  // `failure` is what Write raised, or null. After a success the data file is
  // the one written and only the changes made meanwhile are unsaved (the
  // recovery file is then out of date, or removed when there are none).
  // After a failure every change is unsaved again, and the failure is raised
  // again. The history's notices are shown through the dialogs either way.
  void FinishSave(std::exception_ptr failure);

  // The recovery file: the unsaved changes, written beside the data file so
  // that they outlive a crash, a kill or a logout ("<data file>.unsaved").
  std::string RecoveryFileName() const;
  // Whether changes were made since the recovery file was last written (the
  // session sees posts and deletions; the window adds typing not yet posted).
  bool RecoveryFileOutOfDate() const;
  // Writes the unsaved changes, the card being edited included, to the
  // recovery file, with the data file they were made against; nothing when
  // there are none. A view that shows no card writes no card. Failures are
  // raised.
  void WriteRecoveryFile();

  // At start, after OpenDataFile: the question about the next recovery file
  // that runs which did not end normally left ("Unsaved changes from %s were
  // found. Restore them?", saying so when the data file changed since), one
  // file at a time, the ones put off first; none when no file is left. A
  // recovery file that holds nothing the cards lack is removed; a damaged or
  // another card file's recovery file is never applied: it is kept aside
  // under a name of its own and the user is told where.
  std::optional<std::string> NextRecoveryQuestion();
  enum class RecoveryAnswer {
    kRestore,  // the changes come back as unsaved changes; the file goes once they are saved
    kDiscard,  // the user's decision to throw them away: the file goes now
    kLater,    // not now: the file is kept and asked about at the next start
  };
  // The answer to the last question.
  void AnswerRecovery(RecoveryAnswer answer);
  // Removes the recovery file and the ones restored from (closing without
  // saving is the user's decision to throw the changes away).
  void DiscardRecoveryFile();

  // The user's answer to "Do you want to save the changes?".
  enum class CloseAnswer { kYes, kNo, kCancel };
  using CloseQuestion = std::function<CloseAnswer()>;
  using ErrorReport = std::function<void(const std::exception& error)>;
  // What closing comes to: the window closes, stays open, or closes once a
  // save succeeded (a failed or cancelled save keeps it open with everything
  // in memory).
  enum class CloseStep { kClose, kStayOpen, kSaveThenClose };
  // The close sequence: writes the settings (a failure is reported and the
  // close goes on, so an unwritable settings file never keeps the window
  // open), then, with unsaved changes, asks. No discards the recovery file,
  // as the user threw the changes away. Precondition: no save under way.
  CloseStep DecideClose(const Settings& current, const CloseQuestion& ask,
                        const ErrorReport& report);

 private:
  // A relative path of the settings file taken from the settings file's folder.
  std::string PathFromSettingsFolder(const std::string& path) const;
  // Asks about a data file changed elsewhere: none when the user cancelled,
  // else what the save does with the backup.
  std::optional<BackupStep> KeepOrReplaceChangedFile();
  void ForgetSavedChanges();
  UnsavedChanges ChangesSinceTheDataFile() const;
  void WatchChanges();
  RecoveryBase CurrentRecoveryBase() const;
  std::vector<std::string> LeftRecoveryFiles() const;
  void RemoveRestoredRecoveryFiles();

  std::string program_dir_;
  std::string configured_data_file_;  // as the settings file names it
  SessionDialogs& dialogs_;
  std::unique_ptr<TzebMemTable> cards_;
  CardCommands commands_;
  DataFilePersistence persistence_;
  bool first_run_ = false;
  // What LoadCardsAtStart came to, for FinishOpening.
  DataFilePersistence::StartRead start_read_;
  std::exception_ptr start_failure_;
  UnsavedChanges unsaved_;
  std::optional<CardSnapshot> posting_;  // the record a post under way stores
  // The save being written, and the changes it saves.
  std::unique_ptr<DataFileSave> save_under_way_;
  UnsavedChanges saving_;
  // The changes' generation the recovery file holds; none when it holds
  // none of them (a save moved the data file on under it).
  std::optional<uint64_t> recovery_generation_ = 0;
  // The recovery files left at start still to be asked about, and the one
  // asked about now with what it holds.
  std::optional<std::vector<std::string>> recovery_files_left_;
  std::string asked_recovery_file_;
  std::optional<Recovery> asked_recovery_;
  // Restored from; removed once their changes are in a recovery file or saved.
  std::vector<std::string> restored_recovery_files_;
};

}  // namespace notavo
