/*
 * A fixed-size Yes/No box with three labels at fixed positions; the caller fills the first two and
 * the third is fixed text. Yes is the default button and takes the focus each time the box is
 * shown. Esc is swallowed, so only the two buttons or the close box give a result.
 */
#include "ui/backup_question_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/dialog_layout.h"
#include "ui/message_box.h"

namespace notavo {

TfrmDlgYesNo::TfrmDlgYesNo(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDlgYesNo");
  setWindowTitle(kApplicationTitle);
  SetFixedClientSize(*this, 752, 153);
  Label1 = new QLabel(this);
  Label1->move(32, 24);
  Label2 = new QLabel(this);
  Label2->move(32, 48);
  Label3 = new QLabel(tr("(If you choose \"No\" the program will close.)"), this);
  Label3->move(32, 72);
  // 752 - 64 is the client width less the 32-pixel left margin on each side.
  for (QLabel* label : {Label1, Label2, Label3}) label->setMinimumWidth(752 - 64);
  btnYes = PlaceButton(*this, tr("&Yes"), 51, 108, mrYes);
  btnYes->setObjectName("btnYes");
  btnYes->setDefault(true);
  btnNo = PlaceButton(*this, tr("&No"), 130, 108, mrNo);
  btnNo->setObjectName("btnNo");
}

void TfrmDlgYesNo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs after the base handler on each show, so keyboard focus starts on Yes.
  btnYes->setFocus();
}

void TfrmDlgYesNo::keyPressEvent(QKeyEvent* event) {
  // Without a cancel button, Esc answers nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace notavo
