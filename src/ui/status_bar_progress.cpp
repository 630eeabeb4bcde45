/*
 * Turns load and save progress into a status-bar note once the work has run for half a second, and
 * paints it at once from within the work. The constructor takes the table's progress event, so
 * work on the window's thread reports itself; work on another thread calls Begin, then ShowLoading
 * or ShowSaving, then Finish. started_ times the work and shown_ records whether a note went up,
 * so Finish brings back the resting note only over one that was shown.
 */
#include "ui/status_bar_progress.h"

#include <QStatusBar>

#include "cards/card_table.h"
#include "ui/status_note.h"

namespace notavo {

namespace {

// Work shorter than this is over before a note of it could be read.
constexpr qint64 kQuietMilliseconds = 500;

}  // namespace

StatusBarProgress::StatusBarProgress(TzebMemTable& cards, QStatusBar& status_bar,
                                     std::function<QString()> resting_note)
    : cards_(cards), status_bar_(status_bar), resting_note_(std::move(resting_note)) {
  cards_.OnProgress = [this](TzebCustomMemTable&, int percent, TzebProgressCode code) {
    if (code == mtpcLoad) ShowLoading(percent);
    if (code == mtpcSave) {
      if (percent >= 100) {
        Finish();
      } else {
        ShowSaving(percent);
      }
    }
  };
}

StatusBarProgress::~StatusBarProgress() { cards_.OnProgress = nullptr; }

void StatusBarProgress::Report(int percent, const QString& work) {
  // A report at 0% starts the clock when Begin has not started it.
  if (percent == 0 && !started_.isValid()) started_.start();
  if (!started_.isValid() || started_.elapsed() < kQuietMilliseconds) return;
  // Reports come every hundred cards; the bar is painted once a percent.
  if (shown_ && percent == shown_percent_) return;
  shown_ = true;
  shown_percent_ = percent;
  Show(QStringLiteral("%1 %2%").arg(work).arg(percent));
}

void StatusBarProgress::Begin() {
  shown_ = false;
  started_.start();
}

void StatusBarProgress::ShowLoading(int percent) {
  Report(percent, QObject::tr("Loading the cards…"));
}

void StatusBarProgress::ShowSaving(int percent) {
  Report(percent, QObject::tr("Saving the cards…"));
}

void StatusBarProgress::Finish() {
  started_.invalidate();
  if (!shown_) return;
  shown_ = false;
  Show(resting_note_());
}

void StatusBarProgress::Show(const QString& message) {
  ShowStatusNote(status_bar_, message);
  status_bar_.repaint();
}

}  // namespace notavo
