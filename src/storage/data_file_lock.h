#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace notavo {

// The lock file kept beside a data file: the data file's path with ".lock"
// appended. It is never removed, so that every process locks the same file.
std::string LockPathFor(std::string_view data_file_name);

// What a holder of the lock may do with the data file.
enum class LockKind {
  kRead,   // any number of readers at once, no writer meanwhile
  kWrite,  // one writer, nobody else
};

// An advisory lock on a data file for as long as the object lives, shared by
// every Torvane Notavo (the window for the whole run, notavo-cli for one
// command). The lock is taken on the lock file beside the data file, made
// with mode 0600 when missing, because a save replaces the data file itself.
// The system drops the lock when the process ends, however it ends.
class DataFileLock {
 public:
  // Waits up to `patience` for the lock. Fails with Exception "%s is in use
  // by another Torvane Notavo" (the data file) when it stays taken, and with
  // EFCreateError "Cannot create file \"%s\". %s" when the lock file cannot
  // be made.
  DataFileLock(const std::string& data_file_name, LockKind kind,
               std::chrono::milliseconds patience);
  ~DataFileLock();
  DataFileLock(const DataFileLock&) = delete;
  DataFileLock& operator=(const DataFileLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace notavo
