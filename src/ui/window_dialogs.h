#pragma once

#include "cards/card_file_session.h"

class QWidget;

namespace notavo {

class TfrmDlgYesNo;

// The session's questions and notices, answered by the window's dialogs.
// The backup question is made here, before the window's other dialogs,
// because start-up may need it while the window is still being built.
class WindowDialogs : public SessionDialogs {
 public:
  explicit WindowDialogs(QWidget& window);

  // The backup question, owned by the window.
  TfrmDlgYesNo& Question() { return question_; }

  BackupAnswer AskUseBackup(const BackupQuestion& question) override;
  void ShowMessage(const std::string& text) override;
  // A warning with the buttons "Replace" (btnReplace), "Keep Both"
  // (btnKeepBoth) and "Cancel" (btnCancel, the default and the close box).
  ChangedFileAnswer AskAboutChangedFile(const ChangedFileQuestion& question) override;
  // A warning with the buttons "Open Salvaged Cards" (btnSalvage, the default
  // when there is a damaged file), "Start Empty" (btnStartEmpty) and "Close"
  // (btnClose, also Escape and the close box).
  WayOutAnswer AskWayOut(const WayOutQuestion& question) override;
  // The session keeps the request; the window asks it.
  void RequestTermination() override {}

 private:
  QWidget& window_;
  TfrmDlgYesNo& question_;
};

}  // namespace notavo
