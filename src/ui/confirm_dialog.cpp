/*
 * Builds the fixed-size confirmation dialog: a label for the question and two buttons at fixed
 * positions, where Yes ends with mrOk and No with mrCancel.
 */
#include "ui/confirm_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_layout.h"
#include "ui/message_box.h"

namespace notavo {

TfrmConfirm::TfrmConfirm(QWidget* parent) : QDialog(parent) {
  setObjectName("frmConfirm");
  setWindowTitle(kApplicationTitle);
  SetFixedClientSize(*this, 349, 77);
  lblConfirm = new QLabel(this);
  lblConfirm->setObjectName("lblConfirm");
  lblConfirm->move(8, 15);
  cmdYes = PlaceButton(*this, tr("&Yes"), 51, 44, mrOk);
  cmdYes->setObjectName("cmdYes");
  // Yes is made the default button, so Enter confirms.
  cmdYes->setDefault(true);
  cmdNo = PlaceButton(*this, tr("&No"), 130, 44, mrCancel);
  cmdNo->setObjectName("cmdNo");
}

}  // namespace notavo
