/*
 * Builds a fixed-size dialog asking whether to save a changed file, with Yes, No and Cancel
 * buttons each placed with its own result code; Yes is the default button and takes the focus
 * whenever the dialog is shown.
 */
#include "ui/close_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_layout.h"
#include "ui/message_box.h"

namespace notavo {

TfrmClose::TfrmClose(QWidget* parent) : QDialog(parent) {
  setObjectName("frmClose");
  setWindowTitle(kApplicationTitle);
  SetFixedClientSize(*this, 314, 108);
  Label1 = new QLabel(tr("This file has changed."), this);
  Label1->move(32, 24);
  Label2 = new QLabel(tr("Do you want to save the changes?"), this);
  Label2->move(32, 48);
  btnYes = PlaceButton(*this, tr("&Yes"), 51, 76, mrYes);
  btnYes->setObjectName("btnYes");
  btnYes->setDefault(true);
  btnNo = PlaceButton(*this, tr("&No"), 130, 76, mrNo);
  btnNo->setObjectName("btnNo");
  btnCancel = PlaceButton(*this, tr("&Cancel"), 210, 76, mrCancel);
  btnCancel->setObjectName("btnCancel");
}

void TfrmClose::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set after the base show handling, so that Yes holds the focus each time the dialog opens.
  btnYes->setFocus();
}

}  // namespace notavo
