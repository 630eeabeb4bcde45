#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace notavo {

// Runs a window's start-up (the data file's load and its questions) once the
// window is on the screen with its first frame painted, so that work which
// holds the event loop never leaves an empty frame behind. A window the
// screen never shows (minimised, another desktop) starts 300 ms after it is
// shown. Until the start-up is over, keys and clicks that reach the window
// are dropped: nothing may act on cards not yet read (keys typed while the
// load holds the event loop wait for it, as the loop is not running).
// Make it before the window is shown; it belongs to the window, and nothing
// runs when the window is destroyed first.
class DeferredStartUp : public QObject {
  Q_OBJECT

 public:
  DeferredStartUp(QWidget& window, std::function<void()> start_up);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartUp();

  QWidget& window_;
  std::function<void()> start_up_;
  bool started_ = false;
};

}  // namespace notavo
