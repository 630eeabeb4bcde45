/*
 * Builds the about box: three labels and an OK button placed in a grid whose fixed-size constraint
 * sizes the window to its contents. OK and the Enter key close it with mrOk. The Esc key is
 * swallowed, so OK, Enter and the close box are the only ways out.
 */
#include "ui/about_dialog.h"

#include <QFont>
#include <QGridLayout>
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
  lblVersion = new QLabel(tr("Torvane Notavo X.XX"), this);
  lblVersion->setObjectName("lblVersion");
  // Keeps the first grid column at least 297 pixels wide; the word-wrapped data-file label spans
  // both columns and lays out within that width.
  lblVersion->setMinimumWidth(297);
  lblVersion->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  lblDescription =
      new QLabel(tr("A card file: named cards of free text, found as you type."), this);
  lblDescription->setObjectName("lblDescription");
  lblDataFile = new QLabel(this);
  lblDataFile->setObjectName("lblDataFile");
  lblDataFile->setWordWrap(true);
  lblDataFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Lets the user select the stored path with the mouse, although the label cannot be edited.
  lblDataFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Button1 = new QPushButton(tr("OK"), this);
  Button1->setObjectName("Button1");
  Button1->setFixedSize(113, 25);
  // As the default button it is pressed by Enter, so Enter closes the box.
  Button1->setDefault(true);
  // The box is as large as what it says, and the user cannot resize it.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setHorizontalSpacing(48);
  grid->setVerticalSpacing(16);
  grid->addWidget(lblVersion, 0, 0);
  grid->addWidget(Button1, 0, 1, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(lblDescription, 1, 0, 1, 2);
  grid->addWidget(lblDataFile, 2, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
  // QDialog's own handler would reject the dialog on Esc; accepting the event and returning keeps
  // the box open.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace notavo
