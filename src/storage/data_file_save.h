#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/file_identity.h"
#include "storage/history_file.h"
#include "storage/record_list_writer.h"

namespace notavo {

class DetachedTableSave;

// Whether a save keeps the data file it replaces as the backup.
enum class BackupStep {
  kBackUpDataFile,  // the backup becomes the data file's previous version
  kKeepBackup,      // the data file is not a save of the user's (another
                    // program's, kept elsewhere): the backup stays as it is
};

// One save of the card table's data file, taken at once on the table's
// thread (DataFilePersistence::PrepareSave: the cards as they stand, the
// versions the save replaces) and written afterwards on any thread, while
// the table goes on changing. Destroyed on the table's thread.
class DataFileSave {
 public:
  DataFileSave(std::string data_file_name, BackupStep backup_step,
               std::vector<CardVersion> replaced, HistoryLimits history_bounds,
               std::unique_ptr<DetachedTableSave> table_save);
  ~DataFileSave();
  DataFileSave(const DataFileSave&) = delete;
  DataFileSave& operator=(const DataFileSave&) = delete;

  // Removes what interrupted saves left, keeps the data file as its backup
  // (as the backup step says), appends the replaced versions to the history
  // stamped with this moment, and replaces the data file by one holding the
  // cards as they stood, in that order, each step complete and on the device
  // before the next. Once. Failures are raised; the files are then as they
  // were after the step that failed. A data file or backup without its
  // owner's write permission is not replaced: EFCreateError "Cannot create
  // file \"%s\". %s" names it.
  void Write(const SaveProgress& progress);

  // After Write: the data file as written.
  const std::optional<FileIdentity>& WrittenIdentity() const { return written_identity_; }
  // What the history asked to tell the user while Write ran, in order.
  const std::vector<std::string>& Notices() const { return notices_; }

 private:
  void KeepReplacedVersions();

  std::string data_file_name_;
  BackupStep backup_step_;
  std::vector<CardVersion> replaced_;
  HistoryLimits history_bounds_;
  std::unique_ptr<DetachedTableSave> table_save_;
  std::optional<FileIdentity> written_identity_;
  std::vector<std::string> notices_;
};

// Removes what interrupted saves of the data file left beside it and its
// backup, history and history index. Only under the data file's lock: the
// lock keeps every other writer away, so none of them is still being written.
void RemoveInterruptedSaves(const std::string& data_file_name);

// Makes the backup of the file at path its exact previous content: the same
// file under the backup's name where the file system allows and the file is
// private (a save replaces the data file by a new one, so nothing is copied),
// else a private copy; the old backup is replaced only by a complete new one.
// Nothing when no file is at path. A path whose backup path names the file
// itself (a name ending in ".backup") is refused before anything happens, as
// the backup would delete the data file.
void BackUpDataFile(const std::string& path);

}  // namespace notavo
