#pragma once

#include <QObject>

class QLabel;
class QWidget;

namespace notavo {

struct LockKeyStates;

// The status bar's CAPS, NUM and SCRL panels: each is enabled while its lock
// key is on. They are brought up to date when the window is activated (the
// keys may have changed while another window had the keyboard) and at every
// press or release of a lock key that reaches any of the program's windows.
// Where the platform cannot tell the keys' state, each press toggles its
// panel. The panels and the window must outlive this object.
class LockKeyPanels : public QObject {
  Q_OBJECT

 public:
  LockKeyPanels(QWidget& window, QLabel& caps, QLabel& num, QLabel& scroll);

  // Shows the keys as the keyboard has them now, where the platform can tell.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LockKeyPressed(int key, bool pressed);
  void Show(const LockKeyStates& states);

  QWidget& window_;
  QLabel& caps_;
  QLabel& num_;
  QLabel& scroll_;
};

}  // namespace notavo
