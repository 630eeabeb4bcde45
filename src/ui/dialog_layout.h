#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

namespace notavo {

// The program's dialogs place their controls at fixed pixel positions in a
// client area of fixed size, with a border the user cannot resize.
void SetFixedClientSize(QDialog& dialog, int width, int height);
QPushButton* PlaceButton(QDialog& dialog, const QString& caption, int left, int top, int result);

}  // namespace notavo
