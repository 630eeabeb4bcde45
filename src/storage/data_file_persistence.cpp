#include "storage/data_file_persistence.h"

#include <filesystem>
#include <utility>

#include "storage/data_file_dialogs.h"
#include "storage/file_helpers.h"
#include "storage/table_format_io.h"
#include "table/errors.h"
#include "table/mem_table.h"

namespace notavo {

namespace {

constexpr char kBackupExtension[] = ".backup";
constexpr char kDamagedExtension[] = ".damaged";

bool NameTheSameFile(const std::string& first, const std::string& second) {
  if (first == second) return true;
  std::error_code error;
  return std::filesystem::equivalent(first, second, error) && !error;
}

}  // namespace

std::string BackupPathFor(std::string_view data_file_name) {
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

void DataFilePersistence::SaveDataFile() {
  if (cards_.State() == TDataSetState::dsEdit || cards_.State() == TDataSetState::dsInsert) {
    cards_.Post();
  }
  BackUpDataFile(DataFileName);
  SaveToFileWithFormat(cards_, DataFileName, &format_);
  CardsChanged = false;
}

void DataFilePersistence::BackUpDataFile(const std::string& path) {
  const std::string backup = BackupPathFor(path);
  if (NameTheSameFile(path, backup)) {
    throw Exception(FormatMessage(
        "The data file %s cannot be kept as its own backup. Give it a name that does not end "
        "in .backup.",
        {PathInMessage(path)}));
  }
  if (!FileExists(path)) return;
  if (FileExists(backup)) DeleteFileWithChecks(backup);
  CopyFileWithChecks(path, backup);
}

bool DataFilePersistence::LoadDataFile() {
  cards_.Close();
  try {
    LoadFromFileWithFormat(cards_, DataFileName, &format_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void DataFilePersistence::LoadDataFileAtStart() {
  if (!FileExists(DataFileName)) {
    OfferBackupRestore(FormatMessage("Data file %s not found", {PathInMessage(DataFileName)}));
    return;
  }
  if (LoadDataFile()) return;
  OfferBackupRestore(FormatMessage("Cannot load data file %s. It appears to be corrput.",
                                   {PathInMessage(DataFileName)}));
  if (termination_requested_) return;
  std::string notice =
      "Data file was restored from backup. This will take effect after you restart the program";
  if (!damaged_copy_.empty()) {
    notice += FormatMessage(". The damaged file was kept as %s.", {PathInMessage(damaged_copy_)});
  }
  dialogs_.ShowMessage(notice);
  RequestTermination();
}

void DataFilePersistence::OfferBackupRestore(const std::string& message) {
  const std::string backup = BackupPathFor(DataFileName);
  const BackupQuestion question{
      message, FormatMessage("Would you like to use the backup file %s?", {PathInMessage(backup)}),
      "(If you choose \"No\" the program will close.)"};
  if (dialogs_.AskUseBackup(question) == BackupAnswer::kNo) {
    RequestTermination();
    return;
  }
  if (!FileExists(backup)) {
    std::string notice = FormatMessage("Backup file %s not found. The program will now close.",
                                       {PathInMessage(backup)});
    // Without a backup the damaged file is all the user has left; say how to
    // get back the cards it still holds.
    if (FileExists(DataFileName)) {
      notice += FormatMessage(
          " The cards that %s still holds can be recovered with \"notavo-cli salvage\".",
          {PathInMessage(DataFileName)});
    }
    dialogs_.ShowMessage(notice);
    RequestTermination();
    return;
  }
  KeepDamagedDataFile();
  CopyFileWithChecks(backup, DataFileName);
  if (!LoadDataFile()) {
    dialogs_.ShowMessage(FormatMessage(
        "Cannot load backup file %s. It appears to be corrput. The program will now close.",
        {PathInMessage(backup)}));
    RequestTermination();
  }
}

// The damaged data file may still hold cards the backup lacks, so it is kept
// before the backup is copied over it.
void DataFilePersistence::KeepDamagedDataFile() {
  damaged_copy_.clear();
  if (!FileExists(DataFileName)) return;
  const std::string damaged = DamagedCopyPathFor(DataFileName);
  if (FileExists(damaged)) DeleteFileWithChecks(damaged);
  CopyFileWithChecks(DataFileName, damaged);
  damaged_copy_ = damaged;
}

void DataFilePersistence::RequestTermination() {
  termination_requested_ = true;
  dialogs_.RequestTermination();
}

}  // namespace notavo
