#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cards/card_commands.h"
#include "cards/settings.h"
#include "storage/data_file_persistence.h"

namespace notavo {

class DataFileDialogs;
class TzebMemTable;

// One run of the card file as the window works on it: the card table and its
// data file (with backup and recovery), the settings file next to the
// program, the unsaved-changes flag, and what start-up and closing decide.
// Plain C++: the window applies the settings, asks the questions and shows
// the errors; the session decides.
class CardFileSession {
 public:
  // program_dir holds the settings file and, by default, the data file; it
  // ends with '/'. The dialogs answer the data file's questions at start and
  // must outlive the session.
  CardFileSession(std::string program_dir, DataFileDialogs& dialogs);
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
  // Posts a pending edit and saves the card file, keeping the backup.
  void Save();

  // The user's answer to "Do you want to save the changes?".
  enum class CloseAnswer { kYes, kNo, kCancel };
  using CloseQuestion = std::function<CloseAnswer()>;
  using ErrorReport = std::function<void(const std::exception& error)>;
  // The close sequence: writes the settings (a failure is reported and the
  // close goes on, so an unwritable settings file never keeps the window
  // open), then, with unsaved changes, asks. Yes saves first; a failed save
  // is raised and the window stays open with everything in memory. True when
  // the window may close.
  bool MayClose(const Settings& current, const CloseQuestion& ask, const ErrorReport& report);

 private:
  std::string program_dir_;
  std::unique_ptr<TzebMemTable> cards_;
  CardCommands commands_;
  DataFilePersistence persistence_;
  bool first_run_ = false;
};

}  // namespace notavo
