#include "ui/window_dialogs.h"

#include <QLabel>

#include "ui/backup_question_dialog.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

WindowDialogs::WindowDialogs(QWidget& window)
    : window_(window), question_(*new TfrmDlgYesNo(&window)) {}

BackupAnswer WindowDialogs::AskUseBackup(const BackupQuestion& question) {
  question_.Label1->setText(ToQString(question.Message));
  question_.Label2->setText(ToQString(question.UseBackup));
  question_.Label3->setText(ToQString(question.NoteOnNo));
  for (QLabel* label : {question_.Label1, question_.Label2, question_.Label3}) label->adjustSize();
  switch (question_.exec()) {
    case mrYes:
      return BackupAnswer::kYes;
    case mrNo:
      return BackupAnswer::kNo;
    default:
      return BackupAnswer::kClosed;
  }
}

void WindowDialogs::ShowMessage(const std::string& text) {
  notavo::ShowMessage(&window_, ToQString(text));
}

}  // namespace notavo
