#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace notavo {

// What tells one version of a file from another without reading it: the
// file itself (device and inode) and its size and modification time. A save
// that renames a new file into place changes the inode; a tool that rewrites
// the file in place changes size or time.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path names (a link counts as what it points
// to); none when there is no such file.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace notavo
