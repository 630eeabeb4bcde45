#include "ui/name_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "table/card_table.h"
#include "ui/dialog_layout.h"
#include "ui/message_box.h"

namespace notavo {

QString TrimBlanks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin).unicode() <= ' ') ++begin;
  while (end > begin && text.at(end - 1).unicode() <= ' ') --end;
  return text.mid(begin, end - begin);
}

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
  const QString name = TrimBlanks(edtNew->text());
  edtNew->setText(name);
  if (name.isEmpty()) {
    ShowMessage(this, tr("You must type a Card Name."));
    return;
  }
  if (name != OldCardName && name_exists_ && name_exists_(name)) {
    ShowMessage(this,
                tr("A card with the name you specified already exists. Specify a different name."));
    return;
  }
  done(mrOk);
}

}  // namespace notavo
