#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/binary_stream_format.h"
#include "storage/data_file_lock.h"
#include "storage/data_file_save.h"
#include "storage/file_identity.h"
#include "storage/history_file.h"

namespace notavo {

class DataFileDialogs;
enum class WayOutAnswer;
class TzebCustomMemTable;

// The path of the backup kept of a data file: the data file's path with the
// extension of its last path component (from the last dot on) replaced by
// ".backup", or ".backup" appended when that component has no dot.
std::string BackupPathFor(std::string_view data_file_name);

// Where a data file that could not be loaded is kept when its backup is
// copied over it: the data file's path with ".damaged" appended.
std::string DamagedCopyPathFor(std::string_view data_file_name);

// Keeps the card table in its data file: every save first keeps the data
// file as its backup, and at start a data file that is missing or cannot be
// loaded may be replaced by its backup, as the user decides. Every save and
// load goes through the format object, whose options are the defaults.
// Data file, backup and kept damaged copy are private files (mode 0600).
//
// Every file is replaced in one rename of a complete, synced new file, so
// that a crash at any moment leaves the previous or the next version of
// each. Saving needs the data file's lock (DataFileLock), which the
// persistence takes when it does not hold it yet and then keeps.
class DataFilePersistence {
 public:
  DataFilePersistence(TzebCustomMemTable& cards, DataFileDialogs& dialogs,
                      std::string data_file_name);

  std::string DataFileName;
  // The unsaved-changes flag; a successful save clears it.
  bool CardsChanged = false;

  TzebBinaryStreamFormat& Format() { return format_; }
  TzebCustomMemTable& Cards() { return cards_; }
  // Whether one of the operations asked for the end of the program.
  bool TerminationRequested() const { return termination_requested_; }

  // Takes the data file's lock, waiting up to `patience`, and keeps it until
  // the persistence ends or takes it again. Fails as DataFileLock does.
  void HoldLock(std::chrono::milliseconds patience);

  // Posts a pending edit of the card table and takes a save of it as it
  // stands, for writing on another thread while the table goes on changing
  // (data_file_save.h): the backup step, and `replaced`, the versions of
  // cards the data file holds and this save replaces or leaves out, which
  // the save appends to the history file (HistoryPathFor) before the data
  // file is replaced, so that every version the data file held is in the one
  // or the other. Takes the data file's lock first when it is not held (fails
  // as HoldLock does). Until the save is destroyed the table cannot be
  // emptied or loaded (row_snapshot.h).
  std::unique_ptr<DataFileSave> PrepareSave(BackupStep backup_step,
                                            std::vector<CardVersion> replaced);
  // Once a prepared save was written: the data file is now the one it wrote.
  // CardsChanged is the caller's to clear, as changes made while the save was
  // written are not in it.
  void SaveWritten(const DataFileSave& save);

  // A prepared save written at once, its progress reported through the
  // table (mtpcSave): the data file keeps its previous content until the new
  // one is complete, and what interrupted saves left is removed. Failures are raised; the data file and the backup are then as
  // they were after the step that failed, and CardsChanged keeps its value.
  // Notices of the history are shown through the dialogs.
  void SaveDataFile(BackupStep backup_step = BackupStep::kBackUpDataFile,
                    std::vector<CardVersion> replaced = {});

  // How much the history file keeps; the defaults until the caller sets them.
  HistoryLimits HistoryBounds;

  // Closes the card table, which empties it, and loads the data file. False
  // on any failure, leaving the table as the failed load left it.
  bool LoadDataFile();

  // Takes the data file's write lock and loads the data file; when it is
  // missing or cannot be loaded, offers its backup. After a damaged data
  // file has been replaced by its backup the user is told and the program
  // is asked to end; so it is when another Torvane Notavo keeps the lock.
  // ReadDataFileAtStart, then AnswerDataFileAtStart.
  void LoadDataFileAtStart();

  // What reading the data file at start came to, before any question.
  struct StartRead {
    enum class Outcome { kLoaded, kLockRefused, kMissing, kDamaged };
    Outcome outcome = Outcome::kLoaded;
    std::string lock_refusal;  // why the lock was refused, for kLockRefused
  };
  // The start's load in two steps, for a caller that goes on while the file
  // is read. ReadDataFileAtStart takes the lock, removes what interrupted
  // saves left and loads the data file; it asks and shows nothing, so it may
  // run on any thread while nothing else touches the persistence or the
  // cards (failures to remove files are raised). AnswerDataFileAtStart then
  // asks, on the dialogs' thread, what the outcome calls for.
  StartRead ReadDataFileAtStart();
  void AnswerDataFileAtStart(const StartRead& read);

  // True when the data file is no longer the one this persistence loaded or
  // last saved: something else replaced, changed, created or removed it.
  bool DataFileChangedElsewhere() const;
  // The data file as this persistence last loaded or saved it; none before
  // that, or when there was no file.
  const std::optional<FileIdentity>& KnownIdentity() const { return known_identity_; }

  // Asks whether to use the backup (`message` is the question's first line).
  // No ends the program; Yes or the close box go on: the data file, when
  // there is one, is kept as its damaged copy, the backup is copied over it
  // and loaded. When the backup is missing or does not load either, the way
  // out is asked (OfferWayOut). Copy failures are raised.
  enum class BackupOutcome { kRestored, kWayOut, kEnds };
  BackupOutcome OfferBackupRestore(const std::string& message);

  // Neither the data file nor its backup can be loaded (`problem` says which
  // and why): so that no start ends every time, the user may open the cards
  // the damaged data file still holds, or start with no cards, the damaged
  // file kept as its damaged copy either way and the user told where; or
  // close, which ends the program with the notice "... The program will now
  // close." Either way in, the data file is written anew (with no backup
  // made of the damaged file).
  BackupOutcome OfferWayOut(const std::string& problem);

 private:
  void RequestTermination();
  void KeepDamagedDataFile();
  void StartAnewFromDamagedFile(WayOutAnswer answer);

  TzebCustomMemTable& cards_;
  DataFileDialogs& dialogs_;
  TzebBinaryStreamFormat format_;
  bool termination_requested_ = false;
  std::string damaged_copy_;
  std::unique_ptr<DataFileLock> lock_;
  // The data file as it was after the last load or save; none when there
  // was none.
  std::optional<FileIdentity> known_identity_;
};

}  // namespace notavo
