#include "ui/deferred_start_up.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace notavo {

namespace {

constexpr int kLongestWaitMilliseconds = 300;

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

DeferredStartUp::DeferredStartUp(QWidget& window, std::function<void()> start_up)
    : QObject(&window), window_(window), start_up_(std::move(start_up)) {
  window_.installEventFilter(this);
  QApplication::instance()->installEventFilter(this);
}

bool DeferredStartUp::eventFilter(QObject* watched, QEvent* event) {
  if (IsInput(event->type())) {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && widget->window() == &window_;
  }
  if (watched == &window_ && event->type() == QEvent::Show) {
    // The native window exists from now on.
    window_.windowHandle()->installEventFilter(this);
    QTimer::singleShot(kLongestWaitMilliseconds, this, &DeferredStartUp::StartUp);
  } else if (watched == window_.windowHandle() && event->type() == QEvent::Expose &&
             window_.windowHandle()->isExposed()) {
    // After the exposure's own paint, which it has asked for.
    QTimer::singleShot(0, this, &DeferredStartUp::StartUp);
  }
  return false;
}

void DeferredStartUp::StartUp() {
  if (started_) return;
  started_ = true;
  window_.removeEventFilter(this);
  if (QWindow* native = window_.windowHandle()) native->removeEventFilter(this);
  // The frame is painted now, whatever the order of the events before.
  window_.repaint();
  start_up_();
  QApplication::instance()->removeEventFilter(this);
}

}  // namespace notavo
