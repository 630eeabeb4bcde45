/*
 * Loads and saves the card table from its data file. At start, when the file is missing or cannot
 * be loaded, it leads the user through a backup restore, a salvage or an empty start. A save posts
 * pending edits, holds the data file lock and writes a detached save; the identity that save wrote
 * is kept so DataFileChangedElsewhere can compare against it. Start-up runs in two steps:
 * ReadDataFileAtStart takes the lock and tries the load without asking anything, then
 * AnswerDataFileAtStart turns the outcome into dialogs. Every path that ends the program drops the
 * lock and asks the dialogs to terminate.
 */
#include "storage/data_file_persistence.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "storage/data_file_dialogs.h"
#include "storage/detached_table_save.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "storage/file_stream.h"
#include "storage/first_failure.h"
#include "storage/history_index.h"
#include "storage/salvage.h"
#include "storage/table_format_io.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "table/mem_table.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

constexpr char kBackupExtension[] = ".backup";
constexpr char kDamagedExtension[] = ".damaged";

// Long enough for another copy's save of a large file to finish.
constexpr std::chrono::seconds kLockPatience{10};
// At start a held lock is far more likely another running copy than a save.
constexpr std::chrono::seconds kLockPatienceAtStart{3};

}  // namespace

std::string BackupPathFor(std::string_view data_file_name) {
  // With no slash, rfind gives npos and adding one wraps to 0. A dot counts only inside the last
  // name: "/d/cards.dat" gives "/d/cards.backup", while "d.v2/cards" gives "d.v2/cards.backup".
  const size_t name_start = data_file_name.rfind('/') + 1;  // 0 when there is no slash
  const size_t dot = data_file_name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot >= name_start;
  std::string backup(has_extension ? data_file_name.substr(0, dot) : data_file_name);
  return backup + kBackupExtension;
}

std::string DamagedCopyPathFor(std::string_view data_file_name) {
  return std::string(data_file_name) + kDamagedExtension;
}

DataFilePersistence::DataFilePersistence(TzebCustomMemTable& cards, DataFileDialogs& dialogs,
                                         std::string data_file_name)
    : DataFileName(std::move(data_file_name)), cards_(cards), dialogs_(dialogs) {}

void DataFilePersistence::HoldLock(std::chrono::milliseconds patience) {
  // The old lock is released first. A second flock on a new descriptor of the same file would
  // conflict with this process's own lock and wait out the whole patience.
  lock_.reset();
  lock_ = std::make_unique<DataFileLock>(DataFileName, patience);
}

std::unique_ptr<DataFileSave> DataFilePersistence::PrepareSave(BackupStep backup_step,
                                                               std::vector<CardVersion> replaced) {
  // An edit in progress is posted so that the detached save includes it.
  if (cards_.State() == TDataSetState::dsEdit || cards_.State() == TDataSetState::dsInsert) {
    cards_.Post();
  }
  // The lock held since start is reused; only when none is held does this wait up to ten seconds
  // for it.
  if (!lock_) HoldLock(kLockPatience);
  return std::make_unique<DataFileSave>(DataFileName, backup_step, std::move(replaced),
                                        HistoryBounds, format_.DetachSave(cards_));
}

void DataFilePersistence::SaveWritten(const DataFileSave& save) {
  known_identity_ = save.WrittenIdentity();
}

void DataFilePersistence::SaveDataFile(BackupStep backup_step,
                                       std::vector<CardVersion> replaced) {
  const std::unique_ptr<DataFileSave> save = PrepareSave(backup_step, std::move(replaced));
  FirstFailure failure;
  failure.Run([&] { save->Write([this](int percent) { cards_.ReportProgress(percent, mtpcSave); }); });
  // Notices are shown even when the write failed, before that failure is raised. The identity and
  // CardsChanged change only on success.
  for (const std::string& notice : save->Notices()) dialogs_.ShowMessage(notice);
  failure.RethrowIfAny();
  SaveWritten(*save);
  CardsChanged = false;
}

bool DataFilePersistence::DataFileChangedElsewhere() const {
  return IdentityOf(DataFileName) != known_identity_;
}

bool DataFilePersistence::LoadDataFile() {
  // The table is closed first, so a failed load never leaves the earlier cards in it.
  cards_.Close();
  try {
    LoadFromFileWithFormat(cards_, DataFileName, &format_);
    // On failure the known identity keeps its previous value.
    known_identity_ = IdentityOf(DataFileName);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void DataFilePersistence::LoadDataFileAtStart() {
  AnswerDataFileAtStart(ReadDataFileAtStart());
}

DataFilePersistence::StartRead DataFilePersistence::ReadDataFileAtStart() {
  using Outcome = StartRead::Outcome;
  try {
    HoldLock(kLockPatienceAtStart);
  } catch (const std::exception& error) {
    return {Outcome::kLockRefused, error.what()};
  }
  // Leftovers of an interrupted save are cleared while the lock is held, before the file is looked
  // for.
  RemoveInterruptedSaves(DataFileName);
  if (!FileExists(DataFileName)) return {Outcome::kMissing, {}};
  return {LoadDataFile() ? Outcome::kLoaded : Outcome::kDamaged, {}};
}

void DataFilePersistence::AnswerDataFileAtStart(const StartRead& read) {
  switch (read.outcome) {
    case StartRead::Outcome::kLoaded:
      return;
    case StartRead::Outcome::kLockRefused:
      dialogs_.ShowMessage(read.lock_refusal);
      RequestTermination();
      return;
    case StartRead::Outcome::kMissing:
      OfferBackupRestore(FormatMessage("Data file %s not found", {PathInMessage(DataFileName)}));
      return;
    case StartRead::Outcome::kDamaged:
      break;
  }
  const BackupOutcome outcome = OfferBackupRestore(FormatMessage(
      "Cannot load data file %s. It appears to be corrput.", {PathInMessage(DataFileName)}));
  // Only a restore reaches this notice and ends the program here; the No answer and the way out
  // have already spoken for themselves.
  if (outcome != BackupOutcome::kRestored) return;
  std::string notice =
      "Data file was restored from backup. This will take effect after you restart the program";
  if (!damaged_copy_.empty()) {
    notice += FormatMessage(". The damaged file was kept as %s.", {PathInMessage(damaged_copy_)});
  }
  dialogs_.ShowMessage(notice);
  RequestTermination();
}

DataFilePersistence::BackupOutcome DataFilePersistence::OfferBackupRestore(
    const std::string& message) {
  const std::string backup = BackupPathFor(DataFileName);
  const BackupQuestion question{
      message, FormatMessage("Would you like to use the backup file %s?", {PathInMessage(backup)}),
      "(If you choose \"No\" the program will close.)"};
  // Only No ends the program here; closing the question counts as Yes.
  if (dialogs_.AskUseBackup(question) == BackupAnswer::kNo) {
    RequestTermination();
    return BackupOutcome::kEnds;
  }
  if (!FileExists(backup)) {
    return OfferWayOut(FormatMessage("Backup file %s not found.", {PathInMessage(backup)}));
  }
  // The data file's bytes are kept as the damaged copy before the backup's bytes replace them. If
  // the restored file still fails to load, the way out is offered.
  KeepDamagedDataFile();
  CheckCopyEnds(backup, DataFileName);
  // A copy of its own: the backup keeps its content whatever happens to the data file.
  ReplaceWithCopyOf(DataFileName, backup, CopyMethod::kBytes);
  if (LoadDataFile()) return BackupOutcome::kRestored;
  return OfferWayOut(FormatMessage("Cannot load backup file %s. It appears to be corrput.",
                                   {PathInMessage(backup)}));
}

DataFilePersistence::BackupOutcome DataFilePersistence::OfferWayOut(const std::string& problem) {
  // The file counts as damaged when it exists or when a damaged copy was already kept, as after a
  // failed restore.
  const bool damaged = FileExists(DataFileName) || !damaged_copy_.empty();
  const std::string kept_as = DamagedCopyPathFor(DataFileName);
  WayOutQuestion question{problem, {}, damaged};
  question.Choices =
      damaged ? FormatMessage("The damaged data file will be kept as %s. Open the cards it still "
                              "holds, start with no cards, or close the program?",
                              {PathInMessage(kept_as)})
              : std::string("Start with no cards, or close the program?");
  const WayOutAnswer answer = dialogs_.AskWayOut(question);
  if (answer == WayOutAnswer::kClose) {
    std::string notice = problem + " The program will now close.";
    // Without a backup the damaged file is all the user has left; say how to
    // get back the cards it still holds.
    if (!FileExists(BackupPathFor(DataFileName)) && FileExists(DataFileName)) {
      notice += FormatMessage(
          " The cards that %s still holds can be recovered with \"notavo-cli salvage\".",
          {PathInMessage(DataFileName)});
    }
    dialogs_.ShowMessage(notice);
    RequestTermination();
    return BackupOutcome::kEnds;
  }
  // Without a damaged file, any answer other than Close starts empty, since there is nothing to
  // salvage.
  StartAnewFromDamagedFile(damaged ? answer : WayOutAnswer::kStartEmpty);
  return BackupOutcome::kWayOut;
}

void DataFilePersistence::StartAnewFromDamagedFile(WayOutAnswer answer) {
  // The damaged file is kept before anything is written, and the data file
  // then goes, so that the save below makes no backup of it.
  if (damaged_copy_.empty()) KeepDamagedDataFile();
  const std::string damaged = damaged_copy_;
  if (FileExists(DataFileName)) DeleteFileWithChecks(DataFileName);
  std::string notice;
  if (answer == WayOutAnswer::kSalvage) {
    // A failed salvage falls back to an empty start, with the error given in the notice.
    try {
      const SalvagedCards salvaged = SalvageCards(cards_, damaged);
      notice = FormatMessage("%s cards were salvaged from the damaged data file",
                             {std::to_string(salvaged.Count)});
    } catch (const std::exception& error) {
      notice = FormatMessage("No card could be salvaged from the damaged data file (%s)",
                             {error.what()});
      answer = WayOutAnswer::kStartEmpty;
    }
  }
  if (answer == WayOutAnswer::kStartEmpty) {
    cards_.Close();
    cards_.Open();
    if (notice.empty()) notice = "The program starts with no cards";
  }
  // Whatever the table now holds, salvaged cards or none, is written as the new data file. If this
  // throws, no notice is shown.
  SaveDataFile();
  if (!damaged.empty()) {
    notice += FormatMessage(". The damaged file is kept as %s.", {PathInMessage(damaged)});
  } else {
    notice += ".";
  }
  dialogs_.ShowMessage(notice);
}

// The damaged data file may still hold cards the backup lacks, so it is kept
// before the backup is copied over it.
void DataFilePersistence::KeepDamagedDataFile() {
  // Cleared first, so damaged_copy_ names a copy only when this call made one.
  damaged_copy_.clear();
  if (!FileExists(DataFileName)) return;
  const std::string damaged = DamagedCopyPathFor(DataFileName);
  ReplaceWithCopyOf(damaged, DataFileName, CopyMethod::kBytes);
  damaged_copy_ = damaged;
}

// Nothing is saved on the way out, and the next start need not wait.
void DataFilePersistence::RequestTermination() {
  lock_.reset();
  termination_requested_ = true;
  dialogs_.RequestTermination();
}

}  // namespace notavo
