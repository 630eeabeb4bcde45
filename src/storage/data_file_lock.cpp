/*
 * Holds a data file's writer lock as a flock on the lock file beside it. The constructor opens or
 * creates that file and retries a non-blocking exclusive lock until it succeeds or the patience
 * runs out. The destructor closes the descriptor, which drops the lock. IsDataFileLocked probes
 * with a shared lock that it never keeps.
 */
#include "storage/data_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "storage/file_helpers.h"
#include "storage/file_stream.h"
#include "table/errors.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

constexpr std::chrono::milliseconds kRetryInterval{20};

bool TryLock(int descriptor) {
  // An interrupted call is retried at once. Any other failure returns false, with errno telling
  // whether the lock was only held by someone else.
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

std::string LockPathFor(std::string_view data_file_name) {
  return RealPathOf(data_file_name) + ".lock";
}

// A shared lock, dropped at once, cannot be had while a writer holds the
// exclusive one; a writer waiting meanwhile retries within its interval.
bool IsDataFileLocked(const std::string& data_file_name) {
  const int descriptor = ::open(LockPathFor(data_file_name).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  int result;
  while ((result = ::flock(descriptor, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
  }
  // Only EWOULDBLOCK means a holder. A successful probe is dropped by the close below, and any
  // other error counts as no writer.
  const bool held = result != 0 && errno == EWOULDBLOCK;
  ::close(descriptor);
  return held;
}

DataFileLock::DataFileLock(const std::string& data_file_name, std::chrono::milliseconds patience) {
  const std::string lock_path = LockPathFor(data_file_name);
  descriptor_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor_ < 0) {
    throw EFCreateError(
        FormatMessage(kCannotCreateFile, {FullPathForMessage(lock_path), std::strerror(errno)}));
  }
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (!TryLock(descriptor_)) {
    // Any error other than the lock being held fails at once. With zero patience, the lock is
    // tried exactly once.
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= give_up) {
      ::close(descriptor_);
      throw Exception(
          FormatMessage("%s is in use by another Torvane Notavo", {PathInMessage(data_file_name)}));
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

DataFileLock::~DataFileLock() {
  ::close(descriptor_);
}

}  // namespace notavo
