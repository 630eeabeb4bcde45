/*
 * Runs the session's start-up load on a std::thread while the window stays responsive. Start
 * unbinds the data source, starts a timer that shows percent_ in the status bar, and launches the
 * thread. Load swaps the card table's progress handler for one that only stores into the atomic,
 * then loads the cards and restores the handler. It then queues Finish onto this object's thread,
 * which joins the thread, rebinds the source and emits Loaded.
 */
#include "ui/background_load.h"

#include <utility>

#include "cards/card_file_session.h"
#include "cards/card_table.h"
#include "table/data_source.h"
#include "ui/status_bar_progress.h"

namespace notavo {

BackgroundLoad::BackgroundLoad(CardFileSession& session, TDataSource& source,
                               StatusBarProgress& progress)
    : session_(session), source_(source), progress_(progress) {
  progress_timer_.setInterval(StatusBarProgress::kPollMilliseconds);
  connect(&progress_timer_, &QTimer::timeout, this,
          [this] { progress_.ShowLoading(percent_); });
}

BackgroundLoad::~BackgroundLoad() {
  if (loader_.joinable()) loader_.join();
}

void BackgroundLoad::Start() {
  // The views let go of the cards before the thread starts, so the window's thread reads none of
  // them while they are written.
  source_.SetDataSet(nullptr);
  percent_ = 0;
  progress_.Begin();
  progress_timer_.start();
  loader_ = std::thread([this] { Load(); });
}

// On the loader's thread: only the session's load and this object's atomics.
void BackgroundLoad::Load() {
  TzebMemTable& cards = session_.Cards();
  // The window's handler is kept so it can be put back once the load is done.
  auto window_progress = std::exchange(
      cards.OnProgress, [this](TzebCustomMemTable&, int percent, TzebProgressCode) {
        percent_ = percent;
      });
  session_.LoadCardsAtStart();
  cards.OnProgress = std::move(window_progress);
  // The queued call makes Finish run on this object's thread, not on the loader's.
  QMetaObject::invokeMethod(this, &BackgroundLoad::Finish, Qt::QueuedConnection);
}

void BackgroundLoad::Finish() {
  // The thread has already queued this call and is ending, so the join is short; afterwards
  // IsLoading reports false.
  loader_.join();
  progress_timer_.stop();
  source_.SetDataSet(&session_.Cards());
  emit Loaded();
}

}  // namespace notavo
