/*
 * Tests ReadWithProgress, which runs a reading function away from the caller's thread and returns
 * its listing as an optional. A quick read returns its listing without any QProgressDialog
 * appearing. A long read shows a progress dialog named after the caller's title while the caller's
 * timers keep running; clicking the dialog's button makes the progress callback return kStop, and
 * the result comes back empty. A thrown error reaches the caller in its own thread.
 */
#include <QApplication>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "dialog_script.h"
#include "ui/history_reading.h"

namespace notavo::testing {

// The history is read away from the window's thread: the window goes on,
// a long read shows its progress and stops when asked, errors come back.
class HistoryReadingTest : public QObject {
  Q_OBJECT

 private slots:
  void aQuickReadGivesItsListingWithoutAProgressDialog() {
    QMainWindow window;
    window.show();
    bool progress_shown = false;
    QTimer watch;
    // Checked every 1 ms, so even a dialog that appears only briefly sets the flag.
    connect(&watch, &QTimer::timeout, [&] {
      progress_shown = progress_shown || window.findChild<QProgressDialog*>() != nullptr;
    });
    watch.start(1);
    const std::optional<HistoryListing> listing =
        ReadWithProgress(&window, "History", [](const HistoryProgress&) {
          HistoryListing read;
          read.Versions.resize(3);
          return read;
        });
    QVERIFY(listing.has_value());
    QCOMPARE(listing->Versions.size(), size_t{3});
    QVERIFY(!progress_shown);
  }

  void aLongReadShowsProgressKeepsTheWindowGoingAndStops() {
    QMainWindow window;
    window.show();
    int ticks = 0;
    QTimer window_work;  // stands for painting and the window's timers
    connect(&window_work, &QTimer::timeout, [&] { ++ticks; });
    window_work.start(20);
    std::atomic<bool> told_to_stop = false;
    DialogScript script;
    script.Then([&](QWidget* dialog) {
      QCOMPARE(dialog->objectName(), QString("historyProgress"));
      QCOMPARE(dialog->windowTitle(), QString("Deleted Cards"));
      // More than 10 firings of a 20 ms timer mean the caller's event loop ran for over 200 ms
      // while the read was waiting.
      QVERIFY2(ticks > 10, "the window went on while the read waited");
      // The dialog's push button asks the read to stop.
      dialog->findChild<QPushButton*>()->click();
    });
    const std::optional<HistoryListing> listing =
        ReadWithProgress(&window, "Deleted Cards", [&](const HistoryProgress& progress) {
          HistoryListing read;
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          // The read gives up after 20 seconds, so a read that is never stopped still ends.
          for (int64_t done = 0; std::chrono::steady_clock::now() < give_up; ++done) {
            // done % 100 keeps the reported value between 0 and 99 against a total of 100.
            if (progress(done % 100, 100) == KeepReading::kStop) {
              told_to_stop = true;
              read.End = ListingEnd::kStopped;
              break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          return read;
        });
    QVERIFY(script.Done());
    QVERIFY(told_to_stop);
    // A stopped read gives no listing, even though the function returned one marked kStopped.
    QVERIFY(!listing.has_value());
    // The dialog has been deleted, not just hidden.
    QVERIFY(window.findChild<QProgressDialog*>() == nullptr);
  }

  void aFailedReadRaisesItsErrorInTheWindowsThread() {
    QMainWindow window;
    const std::thread::id window_thread = std::this_thread::get_id();
    std::thread::id read_thread;
    try {
      ReadWithProgress(&window, "History", [&](const HistoryProgress&) -> HistoryListing {
        read_thread = std::this_thread::get_id();
        throw std::runtime_error("no history here");
      });
      // Reached only if ReadWithProgress returned without throwing.
      QFAIL("the error was lost");
    } catch (const std::runtime_error& error) {
      QCOMPARE(QString(error.what()), QString("no history here"));
    }
    // This shows that the function ran on a thread other than the caller's.
    QVERIFY(read_thread != window_thread);
  }
};

}  // namespace notavo::testing

QTEST_MAIN(notavo::testing::HistoryReadingTest)
#include "history_reading_test.moc"
