#pragma once

#include "storage/data_file_dialogs.h"

class QWidget;

namespace notavo {

class TfrmDlgYesNo;

// The data file's questions and notices, answered by the window's dialogs.
// The backup question is made here, before the window's other dialogs,
// because start-up may need it while the window is still being built.
class WindowDialogs : public DataFileDialogs {
 public:
  explicit WindowDialogs(QWidget& window);

  // The backup question, owned by the window.
  TfrmDlgYesNo& Question() { return question_; }

  BackupAnswer AskUseBackup(const BackupQuestion& question) override;
  void ShowMessage(const std::string& text) override;
  // The session keeps the request; the window asks it.
  void RequestTermination() override {}

 private:
  QWidget& window_;
  TfrmDlgYesNo& question_;
};

}  // namespace notavo
