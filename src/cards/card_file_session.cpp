#include "cards/card_file_session.h"

#include <unistd.h>

#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "query/mem_table.h"
#include "storage/file_helpers.h"
#include "storage/file_replacement.h"
#include "table/errors.h"

namespace notavo {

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

CardFileSession::CardFileSession(std::string program_dir, SessionDialogs& dialogs)
    : program_dir_(std::move(program_dir)),
      dialogs_(dialogs),
      cards_(CreateCardTable()),
      commands_(*cards_),
      persistence_(*cards_, dialogs, std::string()) {
  // A deletion is an unsaved change too: without it, closing after a delete
  // would ask nothing and the card would come back at the next start.
  for (TDataSet::Event* event : {&cards_->AfterInsert, &cards_->AfterEdit, &cards_->AfterDelete}) {
    *event = [this](TDataSet&) { persistence_.CardsChanged = true; };
  }
  cards_->AfterPost = [this](TDataSet&) { unsaved_.Posted(SnapshotOfCurrentCard(*cards_)); };
  cards_->BeforeDelete = [this](TDataSet&) {
    unsaved_.Deleted(cards_->FieldByName(kCardId).AsInteger());
  };
}

CardFileSession::~CardFileSession() = default;

std::string CardFileSession::SettingsFileName() const {
  return program_dir_ + "notavo.config";
}

Settings CardFileSession::ReadSettingsAtStart() {
  persistence_.CardsChanged = false;
  first_run_ = !FileExists(SettingsFileName()) && !AnyFileMatches(program_dir_ + "*.data");
  Settings settings = ReadSettings(ProfileFile(SettingsFileName()), program_dir_);
  persistence_.DataFileName = settings.DataFileName;
  return settings;
}

void CardFileSession::OpenDataFile(const Settings& current) {
  if (!first_run_) {
    persistence_.LoadDataFileAtStart();
    return;
  }
  persistence_.SaveDataFile();
  WriteSettings(current);
}

void CardFileSession::WriteSettings(const Settings& current) {
  ProfileFile file(SettingsFileName());
  Settings settings = current;
  settings.DataFileName = persistence_.DataFileName;
  notavo::WriteSettings(file, settings);
  file.Save();
}

bool CardFileSession::HasUnsavedChanges() {
  const TDataSetState state = cards_->State();
  return cards_->Modified() || persistence_.CardsChanged || state == TDataSetState::dsEdit ||
         state == TDataSetState::dsInsert;
}

bool CardFileSession::Save() {
  const bool changed_elsewhere = persistence_.DataFileChangedElsewhere();
  if (!changed_elsewhere && !HasUnsavedChanges()) return true;
  BackupStep backup_step = BackupStep::kBackUpDataFile;
  // A data file removed meanwhile is simply written again.
  if (changed_elsewhere && FileExists(persistence_.DataFileName)) {
    const std::optional<BackupStep> answer = KeepOrReplaceChangedFile();
    if (!answer) return false;
    backup_step = *answer;
  }
  persistence_.SaveDataFile(backup_step);
  ForgetUnsavedChanges();
  return true;
}

void CardFileSession::ForgetUnsavedChanges() {
  unsaved_.Clear();
  recovery_generation_ = unsaved_.Generation();
  DiscardRecoveryFile();
}

std::string CardFileSession::RecoveryFileName() const {
  return RecoveryPathFor(persistence_.DataFileName);
}

bool CardFileSession::RecoveryFileOutOfDate() const {
  return unsaved_.Generation() != recovery_generation_;
}

void CardFileSession::WriteRecoveryFile() {
  if (!HasUnsavedChanges()) return;
  const TDataSetState state = cards_->State();
  std::optional<CardSnapshot> pending;
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) {
    pending = SnapshotOfCurrentCard(*cards_);
  }
  notavo::WriteRecoveryFile(RecoveryFileName(), unsaved_, pending);
  recovery_generation_ = unsaved_.Generation();
}

std::optional<std::string> CardFileSession::RecoveryQuestion() {
  const std::optional<FileIdentity> recovery = IdentityOf(RecoveryFileName());
  if (!recovery) return std::nullopt;
  const std::optional<FileIdentity> data_file = IdentityOf(persistence_.DataFileName);
  // The clock behind file times ticks coarsely: a tie is no proof of a later save.
  if (data_file && data_file->ModifiedNanoseconds > recovery->ModifiedNanoseconds) {
    DiscardRecoveryFile();
    return std::nullopt;
  }
  const std::time_t written = static_cast<std::time_t>(recovery->ModifiedNanoseconds / 1000000000);
  std::tm local{};
  ::localtime_r(&written, &local);
  char moment[32];
  std::strftime(moment, sizeof moment, "%Y-%m-%d %H:%M:%S", &local);
  return FormatMessage("Unsaved changes from %s were found. Restore them?", {moment});
}

void CardFileSession::RestoreRecoveryFile() {
  ApplyRecovery(*cards_, ReadRecoveryFile(RecoveryFileName()));
  recovery_generation_ = unsaved_.Generation();
}

void CardFileSession::DiscardRecoveryFile() {
  ::unlink(RecoveryFileName().c_str());
}

std::optional<BackupStep> CardFileSession::KeepOrReplaceChangedFile() {
  const std::string& data_file = persistence_.DataFileName;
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
      ReplaceWithCopyOf(kept_as, data_file, CopyMethod::kShareWherePossible);
      // Kept under its own name; as the backup it would push out the user's own save.
      return BackupStep::kKeepBackup;
    case ChangedFileAnswer::kReplace:
      break;
  }
  return BackupStep::kBackUpDataFile;
}

bool CardFileSession::MayClose(const Settings& current, const CloseQuestion& ask,
                               const ErrorReport& report) {
  try {
    WriteSettings(current);
  } catch (const std::exception& error) {
    report(error);
  }
  if (!HasUnsavedChanges()) return true;
  switch (ask()) {
    case CloseAnswer::kNo:
      DiscardRecoveryFile();
      return true;
    case CloseAnswer::kYes:
      return Save();
    case CloseAnswer::kCancel:
      break;
  }
  return false;
}

}  // namespace notavo
