#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace notavo {

// Runs a window's start-up (the data file's load and its questions) once the
// window is on the screen with its first frame painted, so that work which
// holds the event loop never leaves an empty frame behind. A window the
// screen never shows (minimised, another desktop) starts 300 ms after it is
// shown. The start-up may go on after its function returns (a load on
// another thread); it is over when Finish is called, which the function may
// do itself. Until then nothing may act on cards not yet read: clicks and
// keys that reach the window before it is on the screen go nowhere, clicks
// and shortcuts given during the start-up too, and keys typed during the
// start-up are held and typed into the window's focus widget when it is over
// (whether or not the window is the active one then). Make it before the window is shown; it belongs to the window, and
// nothing runs when the window is destroyed first.
class DeferredStartUp : public QObject {
  Q_OBJECT

 public:
  DeferredStartUp(QWidget& window, std::function<void()> start_up);
  ~DeferredStartUp() override;

  // The start-up is over: the held keys go to the focus widget.
  void Finish();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartUp();

  QWidget& window_;
  std::function<void()> start_up_;
  bool started_ = false;
  bool finished_ = false;
  std::vector<std::unique_ptr<QEvent>> held_keys_;
};

}  // namespace notavo
