#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace notavo::testing {

// Answers the modal dialogs a command opens, in order: each step waits for a
// modal window other than the one the previous step answered and left open,
// then acts on it.
class DialogScript {
 public:
  using Step = std::function<void(QWidget* dialog)>;

  DialogScript& Then(Step step) {
    steps_.push_back(std::move(step));
    if (steps_.size() == 1) Poll();
    return *this;
  }
  bool Done() const { return steps_.empty(); }
  // Drops the steps a failed test left unanswered.
  void Clear() {
    steps_.clear();
    last_ = nullptr;
  }

 private:
  void Poll() {
    QTimer::singleShot(5, [this] {
      if (steps_.empty()) return;
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == last_) {
        Poll();
        return;
      }
      last_ = modal;
      Step step = std::move(steps_.front());
      steps_.pop_front();
      // The step may open a nested dialog and wait in it, so the next poll
      // is scheduled first.
      if (!steps_.empty()) Poll();
      step(modal);
      // A dialog that closed may open again for a later step (dialogs are reused).
      if (last_ == modal && !modal->isVisible()) last_ = nullptr;
    });
  }

  std::deque<Step> steps_;
  QPointer<QWidget> last_;
};

}  // namespace notavo::testing
