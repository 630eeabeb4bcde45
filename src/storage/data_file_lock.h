#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace notavo {

// The lock file kept beside a data file: the data file's real path
// (RealPathOf, links resolved) with ".lock" appended, so that every path to
// one file names one lock. It is never removed, so that every process locks
// the same file.
std::string LockPathFor(std::string_view data_file_name);

// Whether a writer holds the data file's lock now (this process too, through
// a DataFileLock of its own). Takes nothing and creates no lock file: a
// missing one means no writer.
bool IsDataFileLocked(const std::string& data_file_name);

// The right to change a data file for as long as the object lives, held by
// one Torvane Notavo at a time (the window for the whole run, notavo-cli for
// one command that changes the file). Reading needs no lock: a save replaces
// the data file in one rename, so a reader always sees a whole version. The
// lock is an advisory lock on the lock file, made with mode 0600 when
// missing, because a save replaces the data file itself. The system drops
// the lock when the process ends, however it ends.
class DataFileLock {
 public:
  // Waits up to `patience` for the lock. Fails with Exception "%s is in use
  // by another Torvane Notavo" (the data file as given) when it stays taken,
  // and with EFCreateError "Cannot create file \"%s\". %s" when the lock file
  // cannot be made.
  DataFileLock(const std::string& data_file_name, std::chrono::milliseconds patience);
  ~DataFileLock();
  DataFileLock(const DataFileLock&) = delete;
  DataFileLock& operator=(const DataFileLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace notavo
