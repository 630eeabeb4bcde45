#pragma once

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include "cards/card_file_session.h"
#include "print/card_report.h"
#include "ui/background_save.h"
#include "ui/body_font_controls.h"
#include "ui/card_printing.h"
#include "ui/main_window.h"
#include "ui/main_window_ui.h"
#include "ui/recovery_keeper.h"

namespace notavo::testing {

// The window tests' way in: the widgets by their names, the session behind
// the window, and what no widget reaches offscreen (the printout, the font
// boxes' handlers, the recovery file's note).
class WindowProbe {
 public:
  explicit WindowProbe(TfrmMain& window) : window_(window) {}

  const MainWindowUi& Widgets() const { return window_.ui_; }
  CardFileSession& Session() { return *window_.session_; }
  TzebMemTable& Cards() { return window_.Cards(); }
  CardCommands& Commands() { return window_.Commands(); }
  DataFilePersistence& Persistence() { return window_.session_->Persistence(); }
  TfrmConfirm& ConfirmDialog() { return *window_.frmConfirm; }
  TfrmAbout& AboutDialog() { return *window_.frmAbout; }
  BodyFontControls& Font() { return *window_.font_; }
  QString RecoveryFailureNote() const { return window_.recovery_->FailureNote(); }
  void UpdateCardCommands() { window_.UpdateCardCommands(); }
  CardReport CurrentCardReport() { return window_.CurrentCardReport(); }
  void ExportPdf(const QString& path) { notavo::ExportPdf(CurrentCardReport(), path, &window_); }
  bool SaveIsBeingWritten() const { return window_.saver_->IsWriting(); }
  // Lets the window's events run until the save being written has ended.
  void WaitForTheSave() {
    while (SaveIsBeingWritten()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
  }

 private:
  TfrmMain& window_;
};

}  // namespace notavo::testing
