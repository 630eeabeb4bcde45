#include "app/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "storage/file_helpers.h"
#include "table/errors.h"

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

// What makes the entry at path no private folder of this user's, as the end
// of a sentence; none when it is one. lstat, not stat: a link is refused,
// since whoever may write the folder that holds it could point it anywhere.
std::optional<std::string> WhyNotPrivate(const std::string& path, mode_t refused_bits) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return "it cannot be examined (" + std::string(std::strerror(errno)) + ")";
  }
  if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(status.st_mode)) return "it is not a folder";
  if (status.st_uid != ::getuid()) return "it belongs to another user";
  if ((status.st_mode & kOthersWrite) != 0) return "others may write to it";
  if ((status.st_mode & refused_bits) != 0) return "others may enter it";
  return std::nullopt;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Each missing folder from the top down, for its owner alone. False, with
// errno telling why, when one cannot be made.
bool MakeFolderWithParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (!Exists(parent) && !MakePrivateFolder(parent)) return false;
  }
  return MakePrivateFolder(path);
}

[[noreturn]] void RefuseFolder(const std::string& folder, std::string_view purpose,
                               const std::string& problem) {
  throw Exception(FormatMessage("The folder %s cannot hold %s: %s.",
                                {PathInMessage(folder), purpose, problem}));
}

[[noreturn]] void CannotMakeFolder(const std::string& folder, int error) {
  throw Exception(FormatMessage("The folder %s cannot be made: %s.",
                                {PathInMessage(folder), std::strerror(error)}));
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

void ReadyPrivateDataFolder(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!Exists(folder) && !MakeFolderWithParents(folder)) CannotMakeFolder(folder, errno);
  if (const std::optional<std::string> problem = WhyNotPrivate(folder, 0)) {
    RefuseFolder(folder, "your cards", *problem);
  }
}

std::string PrivateRuntimeFolder() {
  const std::string runtime = AbsolutePathFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && !WhyNotPrivate(runtime, 0)) return runtime;
  const std::string fallback = TemporaryFolder() + "/notavo-" + std::to_string(::getuid());
  if (!MakePrivateFolder(fallback)) {
    const int error = errno;
    if (!Exists(fallback)) CannotMakeFolder(fallback, error);
  }
  if (const std::optional<std::string> problem = WhyNotPrivate(fallback, kOthersAnyAccess)) {
    RefuseFolder(fallback, "the lock of a running copy", *problem);
  }
  return fallback;
}

}  // namespace notavo
