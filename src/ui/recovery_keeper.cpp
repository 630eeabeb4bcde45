#include "ui/recovery_keeper.h"

#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <chrono>

#include "cards/card_file_session.h"
#include "ui/card_body_editor.h"
#include "ui/message_box.h"
#include "ui/status_note.h"
#include "ui/text_edge.h"

namespace notavo {

namespace {

// How often unsaved changes are written to the recovery file, at most: the
// typing that a crash can take away.
constexpr std::chrono::milliseconds kRecoveryInterval{2000};

}  // namespace

RecoveryKeeper::RecoveryKeeper(CardFileSession& session, CardBodyEditor& body,
                               QStatusBar& status_bar)
    : session_(session), body_(body), status_bar_(status_bar), timer_(new QTimer(this)) {
  connect(body_.document(), &QTextDocument::contentsChanged, this,
          [this] { typed_since_written_ = true; });
  timer_->setInterval(kRecoveryInterval);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (typed_since_written_ || session_.RecoveryFileOutOfDate()) KeepNow();
  });
  timer_->start();
}

void RecoveryKeeper::KeepNow() {
  try {
    typed_since_written_ = false;
    body_.FlushEdit();
    session_.WriteRecoveryFile();
    if (!failure_.isEmpty()) {
      failure_.clear();
      ShowStatusNote(status_bar_, failure_);
    }
  } catch (const std::exception& error) {
    // Said once, not every two seconds: the next write that works clears it.
    if (!failure_.isEmpty()) return;
    failure_ = tr("Unsaved changes cannot be kept safe until you save: %1")
                   .arg(ErrorText(ToQString(error.what())).replace('\n', ' '));
    ShowStatusNote(status_bar_, failure_);
  }
}

void RecoveryKeeper::Stop() {
  timer_->stop();
}

}  // namespace notavo
