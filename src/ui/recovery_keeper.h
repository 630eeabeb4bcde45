#pragma once

#include <QObject>
#include <QString>

class QStatusBar;
class QTimer;

namespace notavo {

class CardBodyEditor;
class CardFileSession;

// Keeps the unsaved changes, typing not yet posted included, in the recovery
// file: about every two seconds while there are changes, and whenever asked
// (the desktop session ending). It never interrupts typing: a failure is
// shown once in the status bar, and stays there until a write succeeds. The
// session, the editor and the status bar must outlive this object.
class RecoveryKeeper : public QObject {
  Q_OBJECT

 public:
  RecoveryKeeper(CardFileSession& session, CardBodyEditor& body, QStatusBar& status_bar);

  // Writes the recovery file now.
  void KeepNow();
  // No more writes from the timer: the program is ending.
  void Stop();
  // The status bar's note that the recovery file could not be written;
  // empty while the writes succeed.
  QString FailureNote() const { return failure_; }

 private:
  CardFileSession& session_;
  CardBodyEditor& body_;
  QStatusBar& status_bar_;
  QTimer* timer_;
  bool typed_since_written_ = false;
  QString failure_;
};

}  // namespace notavo
