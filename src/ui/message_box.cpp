/*
 * Wraps QMessageBox in modal dialogs that all carry kApplicationTitle as their caption and block
 * in exec until the user answers; the ask functions turn the clicked button into a bool or a
 * YesNoLater.
 */
#include "ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace notavo {

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
  box.exec();
}

bool AskYesNo(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::Question, kApplicationTitle, question,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

YesNoLater AskYesNoOrLater(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::Question, kApplicationTitle, question,
                  QMessageBox::Yes | QMessageBox::No, parent);
  QPushButton* later = box.addButton(QObject::tr("&Later"), QMessageBox::RejectRole);
  later->setObjectName("later");
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(later);
  box.exec();
  // The clicked button is compared with the box's own Yes and No buttons; anything else, the Later
  // button, Escape or the close box, falls through to kLater.
  if (box.clickedButton() == box.button(QMessageBox::Yes)) return YesNoLater::kYes;
  if (box.clickedButton() == box.button(QMessageBox::No)) return YesNoLater::kNo;
  return YesNoLater::kLater;
}

QString ErrorText(const QString& message) {
  // "Disk full" becomes "Disk full.", while "Saved." is returned unchanged.
  return message.endsWith('.') ? message : message + '.';
}

// A message's first line is the error; what follows (the system's reason,
// "No space left on device") is shown beneath it.
void ShowError(QWidget* parent, const QString& message) {
  // With no newline, indexOf gives -1 and left(-1) yields the whole message, so no informative
  // text is set below.
  const qsizetype line_end = message.indexOf('\n');
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, ErrorText(message.left(line_end)),
                  QMessageBox::Ok, parent);
  if (line_end >= 0) box.setInformativeText(message.mid(line_end + 1));
  box.exec();
}

}  // namespace notavo
