#include "app/single_instance.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace notavo {
namespace {

constexpr int kAttempts = 500;
constexpr int kAttemptMilliseconds = 10;

QString LockFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder;
}

}  // namespace

SingleInstance::SingleInstance(const QString& title)
    : server_name_(title + "-" + QString::number(::getuid())),
      lock_(std::make_unique<QLockFile>(LockFolder() + "/" +
                                        QString(server_name_).replace(' ', '_') + ".lock")) {
  lock_->setStaleLockTime(0);
}

bool SingleInstance::AskRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(server_name_);
  if (!socket.waitForConnected(kAttemptMilliseconds)) return false;
  socket.write("activate\n");
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

bool SingleInstance::IsAnotherInstanceRunning() {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (AskRunningCopy()) return true;
    // The lock decides between copies started together: whoever holds it
    // becomes the running copy; the other keeps looking for its socket.
    if (lock_->tryLock(0)) {
      if (AskRunningCopy()) return true;
      return false;
    }
    QCoreApplication::processEvents();
  }
  return false;
}

void SingleInstance::Listen(std::function<void()> activate) {
  QLocalServer::removeServer(server_name_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(server_name_);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this, activate] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      activate();
    }
  });
}

}  // namespace notavo
