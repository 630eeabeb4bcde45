#pragma once

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QString;

namespace notavo {

// Keeps one copy of the program per user. The first start takes a per-user
// lock, holds it for as long as this object lives and listens beside it for
// later starts; a later start asks that copy to come to the front and ends
// without touching any file.
class SingleInstance {
 public:
  enum class Role {
    kRunningCopy,  // go on and start; also when no private folder could be had
    kLaterStart,   // another copy holds the lock: end now
  };

  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Call once, before anything that touches the user's files. A later start
  // keeps trying to reach the running copy for a few seconds, then gives up;
  // a lock left by a copy that died is taken over.
  Role Claim();

  // What a later start's request does from now on; requests are served from
  // the event loop (a modal dialog's included) as soon as Claim said
  // kRunningCopy. Until this is called they are dropped.
  void OnActivation(std::function<void()> activate);

 private:
  void Listen(const QString& socket_path);

  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> activate_;
};

}  // namespace notavo
