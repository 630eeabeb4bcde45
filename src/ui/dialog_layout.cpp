/*
 * Gives dialogs a fixed client size, a font and a title bar with only a close button. Also places
 * 60 by 25 pixel buttons that end the dialog with a given result code.
 */
#include "ui/dialog_layout.h"

#include <QFont>

namespace notavo {

void SetFixedClientSize(QDialog& dialog, int width, int height) {
  dialog.setFixedSize(width, height);
  dialog.setFont(QFont("MS Sans Serif", 8));
  // CustomizeWindowHint keeps only the hints listed, so there are no minimise or maximise buttons.
  dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

QPushButton* PlaceButton(QDialog& dialog, const QString& caption, int left, int top, int result) {
  auto* button = new QPushButton(caption, &dialog);
  button->setGeometry(left, top, 60, 25);
  // With auto-default off, Enter goes only to a button made default explicitly, not to whichever
  // button has the focus.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, &dialog,
                   [&dialog, result] { dialog.done(result); });
  return button;
}

}  // namespace notavo
