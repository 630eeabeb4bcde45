#include "ui/name_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "cards/card_name.h"
#include "cards/card_table.h"
#include "ui/dialog_layout.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

namespace {

// The place in the text after its first `count` characters; a character
// beyond the basic plane takes two places of a QString.
qsizetype EndOfCharacters(const QString& text, qsizetype count) {
  qsizetype end = 0;
  for (qsizetype counted = 0; counted < count && end < text.size(); ++counted) {
    end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()
               ? 2
               : 1;
  }
  return end;
}

// Keeps the edit to `count` characters, as setMaxLength would if it counted
// characters rather than UTF-16 units; typing beyond the limit does nothing
// and a longer paste is cut.
void LimitToCharacters(QLineEdit& edit, qsizetype count) {
  edit.setMaxLength(static_cast<int>(count * 2));
  QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit, count](const QString& text) {
    const qsizetype end = EndOfCharacters(text, count);
    if (end == text.size()) return;
    const qsizetype cursor = std::min<qsizetype>(edit.cursorPosition(), end);
    edit.setText(text.left(end));
    edit.setCursorPosition(cursor);
  });
}

}  // namespace

TfrmName::TfrmName(QWidget* parent) : QDialog(parent) {
  setObjectName("frmName");
  setWindowTitle(tr("Name"));
  SetFixedClientSize(*this, 311, 74);
  edtNew = new QLineEdit(this);
  edtNew->setObjectName("edtNew");
  edtNew->setGeometry(8, 16, 289, 21);
  LimitToCharacters(*edtNew, kCardNameMaxTyped);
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
