#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace notavo {

// Keeps one copy of the program per user: the running copy listens on a
// per-user local socket named after the application title; a later start
// finds it there, asks it to come to the front and ends. A per-user lock
// file closes the gap between two copies started at the same moment.
class SingleInstance {
 public:
  explicit SingleInstance(const QString& title);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another copy runs; it has been asked to show its window.
  bool IsAnotherInstanceRunning();
  // Serves later starts: calls activate for each. Only after IsAnotherInstanceRunning said no.
  void Listen(std::function<void()> activate);

 private:
  bool AskRunningCopy();

  QString server_name_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
};

}  // namespace notavo
