/*
 * Ties the card table to its data file for one run: it reads the settings, loads the data file or
 * writes the first one, tracks each card change, saves, and offers the recovery files left by
 * earlier runs. Table events feed unsaved_ with each card's state before its first change and
 * after each post. A save moves those changes into saving_ until they are written, or puts them
 * back when the write fails. The recovery file is written from both sets merged, and
 * recovery_generation_ tells whether it still matches them. Recovery files are offered one at a
 * time through NextRecoveryQuestion and AnswerRecovery.
 */
#include "cards/card_file_session.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "cards/recovery_restore.h"
#include "cards/replaced_versions.h"
#include "query/mem_table.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "table/errors.h"

namespace notavo {

namespace {

// Drops the fraction of a second by integer division, so 1999999999 ns gives second 1, then prints
// it in local time.
std::string LocalMoment(int64_t nanoseconds) {
  const auto moment = static_cast<std::time_t>(nanoseconds / 1000000000);
  std::tm local{};
  ::localtime_r(&moment, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

// Puts the stamp before the file name's extension, or at its end when there is none: "cards.data"
// becomes "cards.changed-%Y%m%d-%H%M%S.data" with the fields filled in. A dot only in a folder
// name counts as no extension: in "a.b/cards" the dot lies before name_start.
std::string ChangedCopyPathFor(std::string_view data_file_name, std::time_t moment) {
  const size_t name_start = data_file_name.rfind('/') + 1;  // 0 when there is no slash
  size_t dot = data_file_name.rfind('.');
  if (dot == std::string_view::npos || dot < name_start) dot = data_file_name.size();
  std::tm local{};
  ::localtime_r(&moment, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, ".changed-%Y%m%d-%H%M%S", &local);
  return std::string(data_file_name.substr(0, dot)) + stamp +
         std::string(data_file_name.substr(dot));
}

// commands_ and persistence_ both work on the table made by CreateCardTable; persistence_ has no
// data file name until ReadSettingsAtStart gives it one.
CardFileSession::CardFileSession(std::string program_dir, SessionDialogs& dialogs)
    : program_dir_(std::move(program_dir)),
      dialogs_(dialogs),
      cards_(CreateCardTable()),
      commands_(*cards_),
      persistence_(*cards_, dialogs, std::string()) {
  WatchChanges();
}

void CardFileSession::WatchChanges() {
  // A deletion is an unsaved change too: without it, closing after a delete
  // would ask nothing and the card would come back at the next start.
  for (TDataSet::Event* event : {&cards_->AfterInsert, &cards_->AfterEdit, &cards_->AfterDelete}) {
    *event = [this](TDataSet&) { persistence_.CardsChanged = true; };
  }
  // Only a card's first change is recorded, so a card edited again keeps the state it had in the
  // data file as its origin.
  const auto note_origin = [this](TDataSet&) {
    const int32_t id = cards_->FieldByName(kCardId).AsInteger();
    if (!unsaved_.Cards().contains(id)) unsaved_.Changing(SnapshotOfCurrentCard(*cards_));
  };
  cards_->BeforeEdit = note_origin;
  // The record is taken before the post: after it the cursor may stand on
  // another card, or on none when the posted card left the search's view.
  cards_->BeforePost = [this](TDataSet&) { posting_ = SnapshotOfCurrentCard(*cards_); };
  cards_->AfterPost = [this](TDataSet&) {
    if (posting_) unsaved_.Posted(std::move(*posting_));
    posting_.reset();
  };
  // The origin is recorded before the deletion, so a card deleted without any earlier edit still
  // has its old state in unsaved_.
  cards_->BeforeDelete = [this, note_origin](TDataSet& dataset) {
    note_origin(dataset);
    unsaved_.Deleted(cards_->FieldByName(kCardId).AsInteger());
  };
}

CardFileSession::~CardFileSession() = default;

std::string CardFileSession::SettingsFileName() const {
  return program_dir_ + "notavo.config";
}

// A relative path in the settings means the same file whatever folder the
// program was started from.
std::string CardFileSession::PathFromSettingsFolder(const std::string& path) const {
  // program_dir_ is joined by plain concatenation here and in SettingsFileName, so it has to end
  // with a slash: "cards.data" gives program_dir_ followed by "cards.data".
  if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return program_dir_ + path;
}

Settings CardFileSession::ReadSettingsAtStart() {
  persistence_.CardsChanged = false;
  // A first run needs neither a settings file nor any .data file in the program folder; then
  // nothing is loaded, and FinishOpening writes an empty data file and the settings.
  first_run_ = !FileExists(SettingsFileName()) && !AnyFileMatches(program_dir_ + "*.data");
  Settings settings = ReadSettings(ProfileFile(SettingsFileName()), program_dir_);
  // The settings keep the path as the user gave it; the files are made
  // beside the file itself, as notavo-cli makes them, whatever links lead to it.
  configured_data_file_ = settings.DataFileName;
  persistence_.DataFileName = RealPathOf(PathFromSettingsFolder(settings.DataFileName));
  persistence_.HistoryBounds = settings.History;
  return settings;
}

void CardFileSession::OpenDataFile(const Settings& current) {
  LoadCardsAtStart();
  FinishOpening(current);
}

void CardFileSession::LoadCardsAtStart() {
  if (first_run_) return;
  // A failure is not thrown here but kept in start_failure_ and rethrown by FinishOpening.
  try {
    start_read_ = persistence_.ReadDataFileAtStart();
  } catch (...) {
    start_failure_ = std::current_exception();
  }
}

void CardFileSession::FinishOpening(const Settings& current) {
  // std::exchange empties start_failure_, so a second call does not throw the same failure again.
  if (start_failure_) std::rethrow_exception(std::exchange(start_failure_, nullptr));
  if (!first_run_) {
    persistence_.AnswerDataFileAtStart(start_read_);
    // The data file's lock keeps every other writer of the recovery file away.
    if (!TerminationRequested()) {
      RemoveInterruptedReplacements(RecoveryFileName(), LinkHandling::kReplaceTheLink);
    }
    return;
  }
  // A first run writes the empty table at once, then the settings.
  persistence_.SaveDataFile();
  WriteSettings(current);
}

void CardFileSession::WriteSettings(const Settings& current) {
  ProfileFile file(SettingsFileName());
  Settings settings = current;
  // The settings get the path as the user gave it, not the resolved one held by persistence_.
  settings.DataFileName = configured_data_file_;
  notavo::WriteSettings(file, settings);
  file.Save();
}

bool CardFileSession::HasUnsavedChanges() {
  const TDataSetState state = cards_->State();
  // An edit or insert not posted yet counts as unsaved, though no event has marked it.
  return cards_->Modified() || persistence_.CardsChanged || state == TDataSetState::dsEdit ||
         state == TDataSetState::dsInsert;
}

// True when there was nothing to save or the write succeeded; false only when the user cancels at
// the changed-file question. A failed write is rethrown by FinishSave.
bool CardFileSession::Save() {
  switch (BeginSave()) {
    case SaveStart::kNothingToSave:
      return true;
    case SaveStart::kCancelled:
      return false;
    case SaveStart::kStarted:
      break;
  }
  std::exception_ptr failure;
  try {
    // The failure is caught and not left to unwind, so that FinishSave always runs and takes
    // save_under_way_ back.
    save_under_way_->Write(
        [this](int percent) { cards_->ReportProgress(percent, mtpcSave); });
  } catch (...) {
    failure = std::current_exception();
  }
  FinishSave(failure);
  return true;
}

CardFileSession::SaveStart CardFileSession::BeginSave() {
  if (save_under_way_) throw std::logic_error("A save is already under way.");
  const bool changed_elsewhere = persistence_.DataFileChangedElsewhere();
  // A file changed by another program is worth a save even without unsaved changes here.
  if (!changed_elsewhere && !HasUnsavedChanges()) return SaveStart::kNothingToSave;
  BackupStep backup_step = BackupStep::kBackUpDataFile;
  // A data file removed meanwhile is simply written again.
  if (changed_elsewhere && FileExists(persistence_.DataFileName)) {
    const std::optional<BackupStep> answer = KeepOrReplaceChangedFile();
    if (!answer) return SaveStart::kCancelled;
    backup_step = *answer;
  }
  // The pending edit is posted first, so that the history sees its card change.
  const TDataSetState state = cards_->State();
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) cards_->Post();
  // ReplacedVersions is built after the pending edit is posted, so it holds that card's change
  // too.
  save_under_way_ = persistence_.PrepareSave(backup_step, ReplacedVersions(unsaved_));
  // Changes made while the file is written go into a fresh unsaved_; ChangesSinceTheDataFile
  // merges both sets.
  saving_ = unsaved_.TakeForSave();
  persistence_.CardsChanged = false;
  return SaveStart::kStarted;
}

void CardFileSession::FinishSave(std::exception_ptr failure) {
  // Moved out first, so save_under_way_ is empty even when the failure is rethrown, and the next
  // BeginSave does not throw logic_error.
  const std::unique_ptr<DataFileSave> save = std::move(save_under_way_);
  for (const std::string& notice : save->Notices()) dialogs_.ShowMessage(notice);
  if (failure) {
    // The changes that were not written go back into unsaved_, and CardsChanged makes
    // HasUnsavedChanges report them again.
    unsaved_.PutBack(std::move(saving_));
    saving_ = UnsavedChanges();
    persistence_.CardsChanged = true;
    std::rethrow_exception(failure);
  }
  persistence_.SaveWritten(*save);
  saving_ = UnsavedChanges();
  ForgetSavedChanges();
}

// The recovery file was written against the data file the save replaced.
void CardFileSession::ForgetSavedChanges() {
  // Changes arrived during the write: the empty generation makes RecoveryFileOutOfDate true, so
  // the recovery file is written again.
  if (!unsaved_.Cards().empty() || persistence_.CardsChanged) {
    recovery_generation_.reset();
    return;
  }
  unsaved_.Clear();
  // The generation after Clear marks the data file as matching, until the next change.
  recovery_generation_ = unsaved_.Generation();
  DiscardRecoveryFile();
  RemoveInterruptedReplacements(RecoveryFileName(), LinkHandling::kReplaceTheLink);
}

UnsavedChanges CardFileSession::ChangesSinceTheDataFile() const {
  // While a save is under way, the changes being written still count, as the data file does not
  // hold them yet.
  return save_under_way_ ? UnsavedChanges::Merged(saving_, unsaved_) : unsaved_;
}

std::string CardFileSession::RecoveryFileName() const {
  return RecoveryPathFor(persistence_.DataFileName);
}

bool CardFileSession::RecoveryFileOutOfDate() const {
  // True when no recovery file was written for the current changes, or unsaved_'s generation has
  // moved since.
  return recovery_generation_ != unsaved_.Generation();
}

RecoveryBase CardFileSession::CurrentRecoveryBase() const {
  return RecoveryBase{persistence_.DataFileName, persistence_.KnownIdentity()};
}

void CardFileSession::WriteRecoveryFile() {
  if (!HasUnsavedChanges()) return;
  const TDataSetState state = cards_->State();
  std::optional<CardSnapshot> pending;
  // A pending edit is not in unsaved_ until it is posted, so it is passed separately.
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
    pending = SnapshotOfCurrentCard(*cards_);
  }
  // Read before writing: when writing throws, recovery_generation_ keeps its old value.
  const uint64_t generation = unsaved_.Generation();
  notavo::WriteRecoveryFile(RecoveryFileName(), CurrentRecoveryBase(),
                            ChangesSinceTheDataFile(), pending);
  recovery_generation_ = generation;
  RemoveRestoredRecoveryFiles();
}

void CardFileSession::RemoveRestoredRecoveryFiles() {
  for (const std::string& path : restored_recovery_files_) {
    // The file under this run's own recovery name has just been written, so it is kept.
    if (path != RecoveryFileName()) ::unlink(path.c_str());
  }
  restored_recovery_files_.clear();
}

std::vector<std::string> CardFileSession::LeftRecoveryFiles() const {
  std::vector<std::string> files = PutOffRecoveryFiles(RecoveryFileName());
  if (FileExists(RecoveryFileName())) files.push_back(RecoveryFileName());
  return files;
}

std::optional<std::string> CardFileSession::NextRecoveryQuestion() {
  // The list is built on the first call only; each later call goes on with the files still in it.
  if (!recovery_files_left_) recovery_files_left_ = LeftRecoveryFiles();
  // Cleared first, so an AnswerRecovery after a call that found nothing does nothing.
  asked_recovery_.reset();
  while (!recovery_files_left_->empty()) {
    const std::string path = recovery_files_left_->front();
    recovery_files_left_->erase(recovery_files_left_->begin());
    const std::optional<FileIdentity> written = IdentityOf(path);
    Recovery recovery;
    try {
      recovery = ReadRecoveryFile(path);
    } catch (const std::exception& error) {
      const std::string kept_as = SetRecoveryFileAside(path, "damaged");
      dialogs_.ShowMessage(std::string(error.what()) +
                           FormatMessage(" It was not applied and is kept as %s.",
                                         {PathInMessage(kept_as)}));
      continue;
    }
    const RecoveryFit fit = FitOf(recovery, *cards_, persistence_.DataFileName,
                                  IdentityOf(persistence_.DataFileName));
    if (fit == RecoveryFit::kForeign) {
      const std::string kept_as = SetRecoveryFileAside(path, "foreign");
      dialogs_.ShowMessage(FormatMessage(
          "The recovery file %s was made for another card file (%s). It was not applied and "
          "is kept as %s.",
          {PathInMessage(path), PathInMessage(recovery.Base.DataFile), PathInMessage(kept_as)}));
      continue;
    }
    // A recovery file that holds nothing beyond the table's contents is removed without asking.
    if (!HoldsChanges(recovery, *cards_)) {
      ::unlink(path.c_str());
      continue;
    }
    asked_recovery_file_ = path;
    asked_recovery_ = std::move(recovery);
    // The recovery file's modification time, read before the file was read; without one, the
    // moment shown is the epoch.
    const std::string moment = LocalMoment(written ? written->ModifiedNanoseconds : 0);
    if (fit == RecoveryFit::kUnchanged) {
      return FormatMessage("Unsaved changes from %s were found. Restore them?", {moment});
    }
    return FormatMessage(
        "Unsaved changes from %s were found. %s was changed since then: a card changed in both "
        "places comes back beside the other as a new card. Restore them?",
        {moment, PathInMessage(persistence_.DataFileName)});
  }
  return std::nullopt;
}

void CardFileSession::AnswerRecovery(RecoveryAnswer answer) {
  if (!asked_recovery_) return;
  const std::string path = std::exchange(asked_recovery_file_, std::string());
  Recovery recovery = std::move(*asked_recovery_);
  asked_recovery_.reset();
  switch (answer) {
    case RecoveryAnswer::kRestore:
      RestoreRecovery(*cards_, std::move(recovery));
      // A restored file stays until the next WriteRecoveryFile or DiscardRecoveryFile, so its
      // changes are not lost if this run ends before then.
      restored_recovery_files_.push_back(path);
      break;
    case RecoveryAnswer::kDiscard:
      ::unlink(path.c_str());
      break;
    case RecoveryAnswer::kLater:
      // This run writes its own changes to the recovery file's name.
      if (path == RecoveryFileName()) SetRecoveryFileAside(path, "later");
      break;
  }
}

void CardFileSession::DiscardRecoveryFile() {
  ::unlink(RecoveryFileName().c_str());
  RemoveRestoredRecoveryFiles();
}

std::optional<BackupStep> CardFileSession::KeepOrReplaceChangedFile() {
  const std::string& data_file = persistence_.DataFileName;
  // The stamp is taken once, so the question names the same path the copy is later made at.
  const std::string kept_as = ChangedCopyPathFor(data_file, std::time(nullptr));
  const ChangedFileQuestion question{
      FormatMessage("%s was changed by another program after it was loaded or saved here.",
                    {PathInMessage(data_file)}),
      FormatMessage("Replace it with the cards shown here, or keep both (the changed file is "
                    "kept as %s)?",
                    {PathInMessage(kept_as)}),
      kept_as};
  switch (dialogs_.AskAboutChangedFile(question)) {
    case ChangedFileAnswer::kCancel:
      return std::nullopt;
    case ChangedFileAnswer::kKeepBoth:
      // kept_as becomes a copy of the changed data file before the save writes over it.
      ReplaceWithCopyOf(kept_as, data_file, CopyMethod::kShareWherePossible);
      // Kept under its own name; as the backup it would push out the user's own save.
      return BackupStep::kKeepBackup;
    case ChangedFileAnswer::kReplace:
      break;
  }
  return BackupStep::kBackUpDataFile;
}

CardFileSession::CloseStep CardFileSession::DecideClose(const Settings& current,
                                                        const CloseQuestion& ask,
                                                        const ErrorReport& report) {
  try {
    // The settings are written whatever the answer; a failure is only reported and does not stop
    // the close.
    WriteSettings(current);
  } catch (const std::exception& error) {
    report(error);
  }
  if (!HasUnsavedChanges()) return CloseStep::kClose;
  switch (ask()) {
    case CloseAnswer::kNo:
      // Closing without saving removes the recovery file, so these changes are not offered at the
      // next start.
      DiscardRecoveryFile();
      return CloseStep::kClose;
    case CloseAnswer::kYes:
      return CloseStep::kSaveThenClose;
    case CloseAnswer::kCancel:
      break;
  }
  return CloseStep::kStayOpen;
}

}  // namespace notavo
