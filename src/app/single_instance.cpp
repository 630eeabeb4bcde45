#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QString>
#include <chrono>
#include <thread>

#include "app/private_folder.h"

namespace notavo {
namespace {

using std::chrono::milliseconds;

// Long enough for a copy that just took the lock to reach its listen call on
// a loaded machine, short enough that a start nobody answers ends soon.
constexpr milliseconds kWaitForRunningCopy{5000};
constexpr milliseconds kPauseBetweenAttempts{50};
constexpr int kConnectMilliseconds = 200;
constexpr int kSendMilliseconds = 1000;

bool AskRunningCopyToShow(const QString& socket_path) {
  QLocalSocket socket;
  socket.connectToServer(socket_path);
  if (!socket.waitForConnected(kConnectMilliseconds)) return false;
  socket.write("activate\n");
  socket.waitForBytesWritten(kSendMilliseconds);
  socket.disconnectFromServer();
  return true;
}

}  // namespace

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::Claim() {
  QString folder;
  try {
    folder = QFile::decodeName(PrivateRuntimeFolder().c_str());
  } catch (const std::exception& refusal) {
    // A lock or socket in a folder others may write could be taken or faked
    // by them and keep this user from starting at all; running unguarded
    // only risks what running two copies risks.
    qWarning("%s A second copy will not be detected.", refusal.what());
    return Role::kRunningCopy;
  }
  lock_ = std::make_unique<QLockFile>(folder + "/notavo.lock");
  // The lock is held for the whole run; only a dead holder makes it stale.
  lock_->setStaleLockTime(0);
  const QString socket_path = folder + "/notavo.socket";
  const QDeadlineTimer deadline(kWaitForRunningCopy);
  do {
    if (lock_->tryLock(0)) {
      Listen(socket_path);
      return Role::kRunningCopy;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
      // Nobody holds the lock (the folder cannot take it, e.g. a full disk),
      // so there is no copy to defer to.
      qWarning("Cannot create %s: a second copy will not be detected",
               qPrintable(lock_->fileName()));
      lock_.reset();
      return Role::kRunningCopy;
    }
    if (AskRunningCopyToShow(socket_path)) return Role::kLaterStart;
    std::this_thread::sleep_for(kPauseBetweenAttempts);
  } while (!deadline.hasExpired());
  // The holder never answered (still starting, or hung): starting anyway
  // could let two copies overwrite each other's saves.
  return Role::kLaterStart;
}

void SingleInstance::OnActivation(std::function<void()> activate) {
  activate_ = std::move(activate);
}

void SingleInstance::Listen(const QString& socket_path) {
  // Holding the lock makes any socket file here a leftover of a dead copy.
  QLocalServer::removeServer(socket_path);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socket_path)) {
    // Later starts then wait for an answer and end: still one copy.
    qWarning("Cannot listen on %s: %s", qPrintable(socket_path),
             qPrintable(server_->errorString()));
    return;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (activate_) activate_();
    }
  });
}

}  // namespace notavo
