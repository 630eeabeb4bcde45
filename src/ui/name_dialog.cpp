#include "ui/name_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "cards/card_name.h"
#include "cards/card_table.h"
#include "ui/dialog_layout.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

TfrmName::TfrmName(QWidget* parent) : QDialog(parent) {
  setObjectName("frmName");
  setWindowTitle(tr("Name"));
  SetFixedClientSize(*this, 311, 74);
  edtNew = new QLineEdit(this);
  edtNew->setObjectName("edtNew");
  edtNew->setGeometry(8, 16, 289, 21);
  edtNew->setMaxLength(kCardNameMaxTyped);
  OKBtn = new QPushButton(tr("&OK"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setGeometry(51, 44, 60, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TfrmName::OKBtnClick);
  CancelBtn = PlaceButton(*this, tr("&Cancel"), 130, 44, mrCancel);
  CancelBtn->setObjectName("CancelBtn");
}

void TfrmName::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edtNew->setFocus();
  edtNew->selectAll();
}

void TfrmName::OKBtnClick() {
  const std::string name = TrimCardName(FromQString(edtNew->text()));
  edtNew->setText(ToQString(name));
  const CardNameProblem problem = CheckCardName(
      name, FromQString(OldCardName),
      [this](std::string_view taken) { return name_exists_ && name_exists_(ToQString(taken)); });
  if (problem != CardNameProblem::kNone) {
    ShowMessage(this, ToQString(CardNameMessage(problem)));
    return;
  }
  done(mrOk);
}

}  // namespace notavo
