#include "ui/message_box.h"

#include <QMessageBox>

namespace notavo {

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
  box.exec();
}

QString ErrorText(const QString& message) {
  return message.endsWith('.') ? message : message + '.';
}

void ShowError(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, ErrorText(message), QMessageBox::Ok,
                  parent);
  box.exec();
}

}  // namespace notavo
