/*
 * Runs a history read on a worker thread and keeps the window's event loop turning until the read
 * ends. The worker writes progress, the listing or its exception into a SharedReading and wakes a
 * local QEventLoop. The window side first waits up to 500 ms with user input excluded. If the read
 * is still going, it shows a progress dialog, updated every 100 ms, whose Stop sets the shared
 * flag. The thread is joined before the result or failure is looked at.
 */
#include "ui/history_reading.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

namespace notavo {

namespace {

constexpr int kQuietMilliseconds = 500;
constexpr int kProgressSteps = 1000;
constexpr int kProgressIntervalMilliseconds = 100;

// What the reading thread shares with the window's thread.
struct SharedReading {
  // Bytes read and total size as last reported; both threads use them, so they are atomic.
  std::atomic<int64_t> Read{0};
  std::atomic<int64_t> Size{0};
  std::atomic<bool> Stop{false};
  std::atomic<bool> Finished{false};
  std::optional<HistoryListing> Listing;  // set before Finished
  std::exception_ptr Failure;             // likewise
};

// The thread is told to stop and joined however the window's side ends.
class ReadingThread {
 public:
  ReadingThread(SharedReading& shared, QEventLoop& loop, const HistoryRead& read)
      : shared_(shared), thread_([&shared, &loop, &read] {
          try {
            shared.Listing = read([&shared](int64_t read_bytes, int64_t size) {
              shared.Read = read_bytes;
              shared.Size = size;
              // The read is asked to stop at its next progress report after Stop is set.
              return shared.Stop ? KeepReading::kStop : KeepReading::kGoOn;
            });
          } catch (...) {
            shared.Failure = std::current_exception();
          }
          // Stored after Listing and Failure; the atomic store orders them, so the window side
          // sees both once it sees Finished.
          shared.Finished = true;
          // Queued to the loop so a waiting exec returns. The callers' while conditions recheck
          // Finished after every return.
          QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        }) {}
  ~ReadingThread() {
    // Set before the join, so a read still going when the window side leaves early ends at its
    // next report instead of running to completion.
    shared_.Stop = true;
    thread_.join();
  }
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;

 private:
  SharedReading& shared_;
  std::thread thread_;
};

int Permille(const SharedReading& shared) {
  const int64_t size = shared.Size;
  if (size <= 0) return 0;
  // Thousandths of the size: 300 of 1200 bytes gives 300 * 1000 / 1200 = 250. A size of zero or
  // less gives 0.
  return static_cast<int>(shared.Read * kProgressSteps / size);
}

// Shows the progress until the reading ends or the user stops it.
void WaitWithProgress(QWidget* parent, const QString& title, SharedReading& shared,
                      QEventLoop& loop) {
  QProgressDialog progress(QObject::tr("Reading the history..."), QObject::tr("&Stop"), 0,
                           kProgressSteps, parent);
  progress.setWindowTitle(title);
  progress.setObjectName("historyProgress");
  progress.setWindowModality(Qt::WindowModal);
  // Shows at once, since the quiet wait has already passed.
  progress.setMinimumDuration(0);
  // Auto close and reset are off, so the dialog stays up at the maximum value until the thread
  // reports Finished.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // Stop only sets the flag; waiting goes on until the worker notices it and ends.
  QObject::connect(&progress, &QProgressDialog::canceled, [&shared] { shared.Stop = true; });
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] { progress.setValue(Permille(shared)); });
  ticks.start(kProgressIntervalMilliseconds);
  progress.setValue(Permille(shared));
  progress.show();
  while (!shared.Finished) loop.exec();
}

}  // namespace

std::optional<HistoryListing> ReadWithProgress(QWidget* parent, const QString& title,
                                               const HistoryRead& read) {
  SharedReading shared;
  QEventLoop loop;
  {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    struct RestoreCursor {
      ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore_cursor;
    // Declared after the cursor guard, so the thread is stopped and joined before the cursor is
    // restored.
    ReadingThread thread(shared, loop, read);
    QTimer quiet;
    quiet.setSingleShot(true);
    // The quiet timer ends the first wait after 500 ms even if the worker has not finished.
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    quiet.start(kQuietMilliseconds);
    // Painting goes on; keys and clicks are kept for later.
    while (!shared.Finished && quiet.isActive()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    quiet.stop();
    // The progress dialog appears only for reads still running after the quiet wait.
    if (!shared.Finished) WaitWithProgress(parent, title, shared, loop);
  }
  // Rethrown only after the block has joined the thread.
  if (shared.Failure) std::rethrow_exception(shared.Failure);
  // A stopped read gives none, even though a partial listing may exist.
  if (!shared.Listing || shared.Listing->End == ListingEnd::kStopped) return std::nullopt;
  return std::move(shared.Listing);
}

}  // namespace notavo
