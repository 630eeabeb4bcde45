/*
 * Answers the session's questions with modal dialogs over the window. The backup question uses the
 * form made once in the constructor; the other questions use message boxes built on each call.
 * Each ask runs exec and maps the button pressed to the session's answer. Anything else, such as
 * the close box, falls to the closing or cancelling answer.
 */
#include "ui/window_dialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "ui/backup_question_dialog.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

WindowDialogs::WindowDialogs(QWidget& window)
    : window_(window), question_(*new TfrmDlgYesNo(&window)) {}

BackupAnswer WindowDialogs::AskUseBackup(const BackupQuestion& question) {
  question_.Label1->setText(ToQString(question.Message));
  question_.Label2->setText(ToQString(question.UseBackup));
  question_.Label3->setText(ToQString(question.NoteOnNo));
  // adjustSize lets each label grow to fit its new text before the dialog is shown.
  for (QLabel* label : {question_.Label1, question_.Label2, question_.Label3}) label->adjustSize();
  switch (question_.exec()) {
    case mrYes:
      return BackupAnswer::kYes;
    case mrNo:
      return BackupAnswer::kNo;
    // Any other result, such as closing the dialog, counts as kClosed.
    default:
      return BackupAnswer::kClosed;
  }
}

void WindowDialogs::ShowMessage(const std::string& text) {
  notavo::ShowMessage(&window_, ToQString(text));
}

ChangedFileAnswer WindowDialogs::AskAboutChangedFile(const ChangedFileQuestion& question) {
  QMessageBox box(QMessageBox::Warning, kApplicationTitle, ToQString(question.Message),
                  QMessageBox::NoButton, &window_);
  box.setInformativeText(ToQString(question.Choices));
  QPushButton* replace = box.addButton(QObject::tr("&Replace"), QMessageBox::DestructiveRole);
  QPushButton* keep_both = box.addButton(QObject::tr("&Keep Both"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  replace->setObjectName("btnReplace");
  keep_both->setObjectName("btnKeepBoth");
  cancel->setObjectName("btnCancel");
  // Cancel is both the default and the Escape button, so Enter or Escape alone never replaces the
  // file.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == replace) return ChangedFileAnswer::kReplace;
  if (box.clickedButton() == keep_both) return ChangedFileAnswer::kKeepBoth;
  return ChangedFileAnswer::kCancel;
}

WayOutAnswer WindowDialogs::AskWayOut(const WayOutQuestion& question) {
  QMessageBox box(QMessageBox::Warning, kApplicationTitle, ToQString(question.Problem),
                  QMessageBox::NoButton, &window_);
  box.setInformativeText(ToQString(question.Choices));
  QPushButton* salvage = nullptr;
  if (question.CanSalvage) {
    salvage = box.addButton(QObject::tr("&Open Salvaged Cards"), QMessageBox::AcceptRole);
    salvage->setObjectName("btnSalvage");
  }
  QPushButton* empty = box.addButton(QObject::tr("&Start Empty"), QMessageBox::AcceptRole);
  QPushButton* close = box.addButton(QObject::tr("&Close"), QMessageBox::RejectRole);
  empty->setObjectName("btnStartEmpty");
  close->setObjectName("btnClose");
  // When salvage is offered, Enter opens the salvaged cards; otherwise Enter starts empty.
  box.setDefaultButton(salvage != nullptr ? salvage : empty);
  box.setEscapeButton(close);
  box.exec();
  if (salvage != nullptr && box.clickedButton() == salvage) return WayOutAnswer::kSalvage;
  if (box.clickedButton() == empty) return WayOutAnswer::kStartEmpty;
  return WayOutAnswer::kClose;
}

}  // namespace notavo
