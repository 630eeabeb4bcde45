/*
 * Implements FileOperations with direct POSIX calls, each reporting failure as false with errno
 * left set. System hands out one shared instance.
 */
#include "storage/file_operations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace notavo {
namespace {

class SystemFileOperations final : public FileOperations {
 public:
  bool SyncFile(int descriptor) override { return ::fsync(descriptor) == 0; }

  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool SyncFolder(const std::string& folder) override {
    const int descriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool synced = ::fsync(descriptor) == 0;
    // close may overwrite errno, so the errno from fsync is saved and restored for the caller.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return synced;
  }

  bool Link(const std::string& from, const std::string& to) override {
    // AT_SYMLINK_FOLLOW makes the new name point to the link's target, not to the link itself.
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
};

}  // namespace

FileOperations& FileOperations::System() {
  static SystemFileOperations operations;
  return operations;
}

}  // namespace notavo
