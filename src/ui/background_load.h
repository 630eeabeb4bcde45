#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <thread>

namespace notavo {

class CardFileSession;
class StatusBarProgress;
class TDataSource;

// Reads the cards at start on a thread of its own (the session's
// LoadCardsAtStart) while the window goes on painting, moving and answering
// the desktop; after half a second the status bar shows how far the load
// has come. Meanwhile the cards are out of the window's reach: the views'
// data source lets go of them and their progress comes to this object, so
// nothing on the window's thread reads or is told of cards being written.
// Loaded is emitted on the window's thread once they are read, the views
// bound to them again; the questions the load calls for are the caller's.
//
// Precondition for Start: nothing else reads the cards until Loaded (the
// window drops clicks and holds keys meanwhile; deferred_start_up.h). The
// session, the source and the progress must outlive this object; its
// destruction waits for a load under way.
class BackgroundLoad : public QObject {
  Q_OBJECT

 public:
  BackgroundLoad(CardFileSession& session, TDataSource& source, StatusBarProgress& progress);
  ~BackgroundLoad() override;
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  void Start();
  bool IsLoading() const { return loader_.joinable(); }

 signals:
  void Loaded();

 private:
  void Load();
  void Finish();

  CardFileSession& session_;
  TDataSource& source_;
  StatusBarProgress& progress_;
  std::thread loader_;
  std::atomic<int> percent_ = 0;
  QTimer progress_timer_;
};

}  // namespace notavo
