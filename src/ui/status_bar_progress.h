#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>

class QStatusBar;

namespace notavo {

class TzebMemTable;

// Shows in the status bar how far the cards' load or save has come, once the
// work has gone on for half a second ("Loading the cards… 40%"), in its text
// and in its accessible description for screen readers, and clears it when
// the save reports its end or Finish is called. Work on the window's thread
// reports through the table's progress event and the bar is painted at once,
// from inside the work; work on another thread is reported by the window's
// thread (Begin, ShowLoading, ShowSaving). The table and the bar must outlive
// this object, which takes the table's progress event for itself.
class StatusBarProgress {
 public:
  // `resting_note` gives what the bar shows when no work is going on.
  StatusBarProgress(TzebMemTable& cards, QStatusBar& status_bar,
                    std::function<QString()> resting_note);
  ~StatusBarProgress();
  StatusBarProgress(const StatusBarProgress&) = delete;
  StatusBarProgress& operator=(const StatusBarProgress&) = delete;

  // How often the window's thread asks work on another thread how far it
  // has come: often enough for the bar to move smoothly, seldom enough to
  // cost nothing.
  static constexpr int kPollMilliseconds = 50;

  // A load or save on another thread, which reports nothing through the
  // table: it began, and it has come so far (called on the window's thread).
  void Begin();
  void ShowLoading(int percent);
  void ShowSaving(int percent);

  // The work ended (a load reports no end of its own).
  void Finish();

 private:
  void Report(int percent, const QString& work);
  void Show(const QString& message);

  TzebMemTable& cards_;
  QStatusBar& status_bar_;
  std::function<QString()> resting_note_;
  QElapsedTimer started_;
  bool shown_ = false;
  int shown_percent_ = -1;
};

}  // namespace notavo
