#include "cards/card_file_session.h"

#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "query/mem_table.h"
#include "storage/file_helpers.h"

namespace notavo {

CardFileSession::CardFileSession(std::string program_dir, DataFileDialogs& dialogs)
    : program_dir_(std::move(program_dir)),
      cards_(CreateCardTable()),
      commands_(*cards_),
      persistence_(*cards_, dialogs, std::string()) {
  // A deletion is an unsaved change too: without it, closing after a delete
  // would ask nothing and the card would come back at the next start.
  for (TDataSet::Event* event : {&cards_->AfterInsert, &cards_->AfterEdit, &cards_->AfterDelete}) {
    *event = [this](TDataSet&) { persistence_.CardsChanged = true; };
  }
}

CardFileSession::~CardFileSession() = default;

std::string CardFileSession::SettingsFileName() const {
  return program_dir_ + "notavo.config";
}

Settings CardFileSession::ReadSettingsAtStart() {
  persistence_.CardsChanged = false;
  first_run_ = !FileExists(SettingsFileName()) && !FileExists(program_dir_ + "*.data");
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

void CardFileSession::Save() {
  persistence_.SaveDataFile();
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
      return true;
    case CloseAnswer::kYes:
      Save();
      return true;
    case CloseAnswer::kCancel:
      break;
  }
  return false;
}

}  // namespace notavo
