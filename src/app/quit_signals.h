#pragma once

#include <QObject>

class QSocketNotifier;

namespace notavo {

// Turns SIGTERM, SIGHUP and SIGINT (a shutdown, a closed terminal, Ctrl+C)
// into a Qt signal delivered by the event loop, where the program may still
// save what it must; a signal handler itself can do next to nothing safely.
// One per process; the default actions come back when it is destroyed.
//
// Whatever the program then does, it ends within kLongestEnd of the signal:
// a save that hangs on a dead network folder, or a question left open, must
// not keep a shutdown or a logout waiting.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  static constexpr int kLongestEndSeconds = 2;

  QuitSignals();
  ~QuitSignals() override;

 signals:
  void QuitRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace notavo
