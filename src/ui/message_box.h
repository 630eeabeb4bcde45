#pragma once

#include <QString>

class QWidget;

namespace notavo {

// The caption of every message and error box.
inline constexpr const char* kApplicationTitle = "Torvane Notavo";

// A plain message with an OK button, waiting for it.
void ShowMessage(QWidget* parent, const QString& text);
// An error: its message, with a period appended when it does not end in one.
void ShowError(QWidget* parent, const QString& message);
QString ErrorText(const QString& message);

// Results of the program's dialogs.
enum DialogResult { mrCancel = 0, mrOk = 1, mrYes = 6, mrNo = 7 };

}  // namespace notavo
