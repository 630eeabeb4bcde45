#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cards/card_commands.h"
#include "cards/settings.h"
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
  void OpenDataFile(const Settings& current);

  // Writes the settings file from the window's state; the data file's path
  // is the session's. Fails with "Unable to write to %s".
  void WriteSettings(const Settings& current);
  // A pending edit, an insert or edit since the last save, or a deletion.
  bool HasUnsavedChanges();
  // Posts a pending edit and saves the card file, keeping the backup. Writes
  // nothing when nothing changed and the data file is still the one loaded
  // or last saved, so that the backup keeps the generation before. When the
  // data file changed elsewhere, asks first; false when the user cancelled.
  bool Save();

  // The recovery file: the unsaved changes, written beside the data file so
  // that they outlive a crash, a kill or a logout ("<data file>.unsaved").
  std::string RecoveryFileName() const;
  // Whether changes were made since the recovery file was last written (the
  // session sees posts and deletions; the window adds typing not yet posted).
  bool RecoveryFileOutOfDate() const;
  // Writes the unsaved changes, the card being edited included, to the
  // recovery file; nothing when there are none. Failures are raised.
  void WriteRecoveryFile();
  // At start, after OpenDataFile: the question to ask when a recovery file
  // newer than the data file was left by a run that did not end normally
  // ("Unsaved changes from %s were found. Restore them?"). A recovery file
  // older than the data file (saved since) is removed.
  std::optional<std::string> RecoveryQuestion();
  // The answer: Yes puts the changes back as unsaved changes (the file stays
  // until they are saved or dropped); No removes the file.
  void RestoreRecoveryFile();
  void DiscardRecoveryFile();

  // The user's answer to "Do you want to save the changes?".
  enum class CloseAnswer { kYes, kNo, kCancel };
  using CloseQuestion = std::function<CloseAnswer()>;
  using ErrorReport = std::function<void(const std::exception& error)>;
  // The close sequence: writes the settings (a failure is reported and the
  // close goes on, so an unwritable settings file never keeps the window
  // open), then, with unsaved changes, asks. Yes saves first; a failed or
  // cancelled save keeps the window open with everything in memory (a
  // failure is raised). True when the window may close.
  bool MayClose(const Settings& current, const CloseQuestion& ask, const ErrorReport& report);

 private:
  // Asks about a data file changed elsewhere: none when the user cancelled,
  // else what the save does with the backup.
  std::optional<BackupStep> KeepOrReplaceChangedFile();
  void ForgetUnsavedChanges();

  std::string program_dir_;
  SessionDialogs& dialogs_;
  std::unique_ptr<TzebMemTable> cards_;
  CardCommands commands_;
  DataFilePersistence persistence_;
  bool first_run_ = false;
  UnsavedChanges unsaved_;
  uint64_t recovery_generation_ = 0;
};

}  // namespace notavo
