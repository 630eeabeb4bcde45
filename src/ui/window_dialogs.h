#pragma once

#include "storage/data_file_dialogs.h"

class QWidget;

namespace notavo {

class TfrmDlgYesNo;

// The data file's questions and notices, answered by the window's dialogs.
class WindowDialogs : public DataFileDialogs {
 public:
  WindowDialogs(QWidget& window, TfrmDlgYesNo& question);

  BackupAnswer AskUseBackup(const BackupQuestion& question) override;
  void ShowMessage(const std::string& text) override;
  void RequestTermination() override { termination_requested_ = true; }

  bool TerminationRequested() const { return termination_requested_; }

 private:
  QWidget& window_;
  TfrmDlgYesNo& question_;
  bool termination_requested_ = false;
};

}  // namespace notavo
