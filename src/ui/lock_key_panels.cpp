/*
 * Keeps the three status-bar lock-key labels enabled while their keys are on. An application-wide
 * event filter, installed at construction, sees activation of the given window, which triggers a
 * fresh query, and Caps, Num or Scroll Lock presses and releases reaching a window object, which
 * go to LockKeyPressed. Each update asks QueryLockKeys first; only when it has no answer does a
 * press toggle its label.
 */
#include "ui/lock_key_panels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include "ui/lock_keys.h"

namespace notavo {

LockKeyPanels::LockKeyPanels(QWidget& window, QLabel& caps, QLabel& num, QLabel& scroll)
    : window_(window), caps_(caps), num_(num), scroll_(scroll) {
  // Installed on the application rather than the window, so lock keys pressed in any of the
  // program's windows are seen.
  QApplication::instance()->installEventFilter(this);
  Refresh();
}

void LockKeyPanels::Refresh() {
  if (const std::optional<LockKeyStates> states = QueryLockKeys()) Show(*states);
}

bool LockKeyPanels::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::WindowActivate && watched == &window_) Refresh();
  // Each press reaches its window once; the widgets it then passes through
  // are not counted again.
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
      LockKeyPressed(key, type == QEvent::KeyPress);
  }
  // Always false: every event still reaches its target, and the filter only watches.
  return false;
}

void LockKeyPanels::LockKeyPressed(int key, bool pressed) {
  if (const std::optional<LockKeyStates> states = QueryLockKeys()) {
    Show(*states);
    return;
  }
  // With no platform answer only the press counts, so a press and its release flip the label once.
  if (!pressed) return;
  QLabel& panel = key == Qt::Key_CapsLock ? caps_ : key == Qt::Key_NumLock ? num_ : scroll_;
  panel.setEnabled(!panel.isEnabled());
}

void LockKeyPanels::Show(const LockKeyStates& states) {
  caps_.setEnabled(states.CapsLock);
  num_.setEnabled(states.NumLock);
  scroll_.setEnabled(states.ScrollLock);
}

}  // namespace notavo
