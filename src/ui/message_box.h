#pragma once

#include <QString>

class QWidget;

namespace notavo {

// The caption of every message and error box.
inline constexpr const char* kApplicationTitle = "Torvane Notavo";

// A plain message with an OK button, waiting for it.
void ShowMessage(QWidget* parent, const QString& text);
// An error: its message's first line, with a period appended when it does
// not end in one; the lines after it (the system's reason) beneath.
void ShowError(QWidget* parent, const QString& message);
// A question with Yes and No buttons; true for Yes.
bool AskYesNo(QWidget* parent, const QString& question);
QString ErrorText(const QString& message);
// A question that may be put off: Yes, No and "Later", which Escape and the
// close box also give, so that only a deliberate No throws anything away.
enum class YesNoLater { kYes, kNo, kLater };
YesNoLater AskYesNoOrLater(QWidget* parent, const QString& question);

// Results of the program's dialogs.
enum DialogResult { mrCancel = 0, mrOk = 1, mrYes = 6, mrNo = 7 };

}  // namespace notavo
