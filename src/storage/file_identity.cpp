/*
 * Reads a file's device, inode, size and modification time in one stat call, which follows links;
 * a missing file gives none.
 */
#include "storage/file_identity.h"

#include <sys/stat.h>

namespace notavo {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  constexpr int64_t kNanosecondsPerSecond = 1000000000;
  return FileIdentity{
      static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
      static_cast<int64_t>(status.st_size),
      static_cast<int64_t>(status.st_mtim.tv_sec) * kNanosecondsPerSecond + status.st_mtim.tv_nsec};
}

}  // namespace notavo
