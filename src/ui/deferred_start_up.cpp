#include "ui/deferred_start_up.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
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
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

// The window a widget, or a shortcut or action of one, belongs to.
QWidget* WindowOf(QObject* object) {
  while (object != nullptr && !object->isWidgetType()) object = object->parent();
  return object != nullptr ? static_cast<QWidget*>(object)->window() : nullptr;
}

}  // namespace

DeferredStartUp::DeferredStartUp(QWidget& window, std::function<void()> start_up)
    : QObject(&window), window_(window), start_up_(std::move(start_up)) {
  window_.installEventFilter(this);
  QApplication::instance()->installEventFilter(this);
}

DeferredStartUp::~DeferredStartUp() = default;

bool DeferredStartUp::eventFilter(QObject* watched, QEvent* event) {
  if (IsInput(event->type())) {
    if (WindowOf(watched) != &window_) return false;
    // Text typed while the cards are read is the user's; it waits for them.
    const bool typed_key =
        event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (started_ && typed_key &&
        (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) ==
            Qt::NoModifier) {
      held_keys_.emplace_back(event->clone());
    }
    return true;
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
}

void DeferredStartUp::Finish() {
  if (finished_) return;
  finished_ = true;
  QApplication::instance()->removeEventFilter(this);
  // The window's own focus widget: the window need not be the active one
  // now (the user may have turned to another meanwhile).
  QWidget* focus = window_.focusWidget();
  if (focus == nullptr) focus = &window_;
  for (std::unique_ptr<QEvent>& key : held_keys_) QCoreApplication::postEvent(focus, key.release());
  held_keys_.clear();
}

}  // namespace notavo
