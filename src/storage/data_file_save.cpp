/*
 * Runs one prepared save of the data file: Write removes leftovers of interrupted saves, refuses a
 * data file or backup its owner made read-only, keeps the data file as the backup when the backup
 * step asks for it, appends the replaced versions to the history, and only then writes the
 * detached table save into a FileReplacement and commits it. A failure at any step raises and
 * skips every later step. The identity read after the commit and the history's collected notices
 * are what the caller reads afterwards.
 */
#include "storage/data_file_save.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "storage/data_file_persistence.h"
#include "storage/detached_table_save.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "storage/history_index.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

// By name, links followed: after a save that failed past its backup step the
// backup is the data file under a second name, which is fine.
bool NameTheSameFile(const std::string& first, const std::string& second) {
  // Equal strings match without touching the file system; otherwise both names are resolved, links
  // followed. An error on either name counts as different files.
  if (first == second) return true;
  std::error_code error;
  const auto first_path = std::filesystem::weakly_canonical(first, error);
  if (error) return false;
  const auto second_path = std::filesystem::weakly_canonical(second, error);
  return !error && first_path == second_path;
}

// A file its owner made read-only is not to be replaced behind their back,
// even where the folder would allow it (and root could write anything).
void RefuseReadOnly(const std::string& path) {
  struct stat status;
  // A file that cannot be examined, such as a missing one, is not refused here; only an existing
  // file without the owner's write bit is.
  if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IWUSR) != 0) return;
  throw EFCreateError(
      FormatMessage(kCannotCreateFile, {FullPathForMessage(path), std::strerror(EACCES)}));
}

}  // namespace

DataFileSave::DataFileSave(std::string data_file_name, BackupStep backup_step,
                           std::vector<CardVersion> replaced, HistoryLimits history_bounds,
                           std::unique_ptr<DetachedTableSave> table_save)
    : data_file_name_(std::move(data_file_name)),
      backup_step_(backup_step),
      replaced_(std::move(replaced)),
      history_bounds_(history_bounds),
      table_save_(std::move(table_save)) {}

DataFileSave::~DataFileSave() = default;

void DataFileSave::Write(const SaveProgress& progress) {
  RemoveInterruptedSaves(data_file_name_);
  RefuseReadOnly(data_file_name_);
  RefuseReadOnly(BackupPathFor(data_file_name_));
  // With kKeepBackup the backup is left untouched.
  if (backup_step_ == BackupStep::kBackUpDataFile) BackUpDataFile(data_file_name_);
  // The history is appended before the data file is replaced, so a failure between the two still
  // leaves the replaced versions in the history.
  KeepReplacedVersions();
  FileReplacement replacement(data_file_name_);
  table_save_->WriteTo(replacement.Stream(), progress);
  replacement.Commit();
  // Read after the commit, so it describes the file just written.
  written_identity_ = IdentityOf(data_file_name_);
}

void DataFileSave::KeepReplacedVersions() {
  if (replaced_.empty()) return;
  // Every replaced version gets the same moment, which is also passed to the history.
  const TDateTime moment = Now();
  for (CardVersion& version : replaced_) version.Replaced = moment;
  // The current data file's size, or 0 when there is none, goes to AppendToHistory.
  const std::optional<FileIdentity> data_file = IdentityOf(data_file_name_);
  AppendToHistory(HistoryPathFor(data_file_name_), replaced_, history_bounds_,
                  data_file ? data_file->Size : 0, moment,
                  [this](const std::string& message) { notices_.push_back(message); });
}

void RemoveInterruptedSaves(const std::string& data_file_name) {
  RemoveInterruptedReplacements(data_file_name);
  RemoveInterruptedReplacements(BackupPathFor(data_file_name));
  // Only the history and its index are handled with kReplaceTheLink.
  RemoveInterruptedReplacements(HistoryPathFor(data_file_name), LinkHandling::kReplaceTheLink);
  RemoveInterruptedReplacements(HistoryIndexPathFor(HistoryPathFor(data_file_name)),
                                LinkHandling::kReplaceTheLink);
}

void BackUpDataFile(const std::string& path) {
  const std::string backup = BackupPathFor(path);
  // Checked before the existence test, so such a name is refused even while no data file exists
  // yet.
  if (NameTheSameFile(path, backup)) {
    throw Exception(FormatMessage(
        "The data file %s cannot be kept as its own backup. Give it a name that does not end "
        "in .backup.",
        {PathInMessage(path)}));
  }
  if (!FileExists(path)) return;
  CheckCopyEnds(path, backup);
  ReplaceWithCopyOf(backup, path, CopyMethod::kShareWherePossible);
}

}  // namespace notavo
