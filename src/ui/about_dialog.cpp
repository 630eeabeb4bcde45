#include "ui/about_dialog.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/message_box.h"

namespace notavo {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle(tr("About Torvane Notavo"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  setFont(QFont("MS Sans Serif", 8));
  resize(526, 387);
  lblVersion = new QLabel(tr("Torvane Notavo X.XX"), this);
  lblVersion->setObjectName("lblVersion");
  lblVersion->setGeometry(24, 58, 297, 20);
  lblVersion->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  lblDescription =
      new QLabel(tr("A card file: named cards of free text, found as you type."), this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setGeometry(24, 98, 478, 20);
  lblDataFile = new QLabel(this);
  lblDataFile->setObjectName("lblDataFile");
  lblDataFile->setGeometry(24, 128, 478, 60);
  lblDataFile->setWordWrap(true);
  lblDataFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblDataFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Button1 = new QPushButton(tr("OK"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(376, 49, 113, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace notavo
