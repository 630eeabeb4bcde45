#pragma once

#include <QObject>

class QSocketNotifier;

namespace notavo {

// Turns SIGTERM, SIGHUP and SIGINT (a shutdown, a closed terminal, Ctrl+C)
// into a Qt signal delivered by the event loop, where the program may still
// save what it must; a signal handler itself can do next to nothing safely.
// One per process; the default actions come back when it is destroyed.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  QuitSignals();
  ~QuitSignals() override;

 signals:
  void QuitRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace notavo
