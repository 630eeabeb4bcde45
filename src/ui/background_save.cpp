/*
 * Writes the card file on a std::thread while the window goes on. Start begins the save through
 * the session on the window's thread, starts a timer that polls percent_ into the status bar, and
 * launches Write. Write carries any exception back as an exception_ptr. Finish, queued onto the
 * window's thread, joins, lets the session finish or report the failure, emits Ended, and then
 * runs one follow-up save if one was asked for.
 */
#include "ui/background_save.h"

#include <QWidget>

#include "cards/card_file_session.h"
#include "ui/command_errors.h"
#include "ui/status_bar_progress.h"

namespace notavo {

BackgroundSave::BackgroundSave(CardFileSession& session, StatusBarProgress& progress,
                               QWidget& window)
    : session_(session), progress_(progress), window_(window) {
  progress_timer_.setInterval(StatusBarProgress::kPollMilliseconds);
  connect(&progress_timer_, &QTimer::timeout, this, &BackgroundSave::ShowProgress);
}

BackgroundSave::~BackgroundSave() {
  if (writer_.joinable()) writer_.join();
}

void BackgroundSave::Start() {
  // Any number of requests during one write collapse into a single follow-up save.
  if (IsWriting()) {
    another_asked_ = true;
    return;
  }
  switch (session_.BeginSave()) {
    case CardFileSession::SaveStart::kNothingToSave:
      emit Ended(true);
      return;
    case CardFileSession::SaveStart::kCancelled:
      emit Ended(false);
      return;
    case CardFileSession::SaveStart::kStarted:
      break;
  }
  percent_ = 0;
  // Clears a failure left over from the previous save.
  failure_ = nullptr;
  progress_.Begin();
  progress_timer_.start();
  writer_ = std::thread([this] { Write(); });
}

// On the writer's thread: only the save under way and this object's atomics.
void BackgroundSave::Write() {
  // An exception escaping the thread's function would end the program, so it is caught and handed
  // to Finish.
  try {
    session_.SaveUnderWay().Write([this](int percent) { percent_ = percent; });
  } catch (...) {
    failure_ = std::current_exception();
  }
  QMetaObject::invokeMethod(this, &BackgroundSave::Finish, Qt::QueuedConnection);
}

void BackgroundSave::Finish() {
  writer_.join();
  progress_timer_.stop();
  progress_.Finish();
  bool saved = false;
  // When FinishSave throws, RunShowingErrors shows the error and saved stays false.
  RunShowingErrors(&window_, [this, &saved] {
    session_.FinishSave(failure_);
    saved = true;
  });
  failure_ = nullptr;
  emit Ended(saved);
  // Ended is emitted before the follow-up starts, so listeners see each save end in turn.
  if (another_asked_) {
    another_asked_ = false;
    // Start can throw while beginning the save, so its failure is shown rather than propagated out
    // of a queued call.
    RunShowingErrors(&window_, [this] { Start(); });
  }
}

void BackgroundSave::ShowProgress() {
  progress_.ShowSaving(percent_);
}

}  // namespace notavo
