#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

class QWidget;

namespace notavo {

class CardFileSession;
class StatusBarProgress;

// Writes the card file on a thread of its own while the window goes on: the
// cards are taken as they stand when the save starts (the session's
// BeginSave), and what the user types meanwhile stays an unsaved change.
// After half a second the status bar shows how far the save has come; a
// failure is shown in the error box once the save ended. Two saves never
// overlap: a save asked for while one is written runs after it.
//
// The session, the progress and the window must outlive this object. Its
// destruction waits for a save being written, so that no thread is left
// reading the cards.
class BackgroundSave : public QObject {
  Q_OBJECT

 public:
  BackgroundSave(CardFileSession& session, StatusBarProgress& progress, QWidget& window);
  ~BackgroundSave() override;
  BackgroundSave(const BackgroundSave&) = delete;
  BackgroundSave& operator=(const BackgroundSave&) = delete;

  // Starts a save as Save does (asking first about a data file changed
  // elsewhere); while one is being written, another follows it. Failures of
  // the start are raised.
  void Start();
  bool IsWriting() const { return writer_.joinable(); }

 signals:
  // A save ended: true when it wrote the data file, false when the user
  // cancelled it or it failed (the failure was shown).
  void Ended(bool saved);

 private:
  void Write();
  void Finish();
  void ShowProgress();

  CardFileSession& session_;
  StatusBarProgress& progress_;
  QWidget& window_;
  std::thread writer_;
  std::atomic<int> percent_ = 0;
  std::exception_ptr failure_;
  QTimer progress_timer_;
  bool another_asked_ = false;
};

}  // namespace notavo
