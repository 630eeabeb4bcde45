#include "app/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace notavo {
namespace {

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kOthersAnyAccess = S_IRWXG | S_IRWXO;

// Opened without following a link: should someone swap a link in for the
// folder just made, the link's target must not get the new mode.
class OpenFolder {
 public:
  explicit OpenFolder(const std::string& path)
      : descriptor_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
  ~OpenFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  bool RestrictToOwner() const { return descriptor_ >= 0 && ::fchmod(descriptor_, S_IRWXU) == 0; }

 private:
  int descriptor_;
};

// lstat, not stat: a link is refused, since whoever may write the folder that
// holds it could point it anywhere.
bool IsOwnFolderClosedTo(const std::string& path, mode_t refused_bits) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
         (status.st_mode & refused_bits) == 0;
}

std::string AbsolutePathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// Without its trailing slashes, so a name can follow after one.
std::string TemporaryFolder() {
  std::string folder = AbsolutePathFromEnvironment("TMPDIR");
  if (folder.empty()) return "/tmp";
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), S_IRWXU) == 0) {
    // The umask may have taken the owner's own bits as well.
    return OpenFolder(path).RestrictToOwner();
  }
  struct stat status {};
  return errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string PrivateRuntimeFolder() {
  const std::string runtime = AbsolutePathFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && IsOwnFolderClosedTo(runtime, kOthersWrite)) return runtime;
  const std::string fallback = TemporaryFolder() + "/notavo-" + std::to_string(::getuid());
  if (MakePrivateFolder(fallback) && IsOwnFolderClosedTo(fallback, kOthersAnyAccess)) {
    return fallback;
  }
  return {};
}

}  // namespace notavo
