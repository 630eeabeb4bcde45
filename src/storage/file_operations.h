#pragma once

#include <string>

namespace notavo {

// The operations that make a new file's content durable: waiting until its
// bytes are on the device, renaming it into place, and waiting until its
// folder records the rename; and giving a file a second name (a hard link),
// which spares a copy where the file system allows it. The program uses the system's; tests put a
// recorder in their place to see that each happens, and in which order.
class FileOperations {
 public:
  virtual ~FileOperations() = default;

  // Each is false when the system refuses; errno then tells why.
  virtual bool SyncFile(int descriptor) = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool SyncFolder(const std::string& folder) = 0;
  // A second name for the file at `from` (a link is followed); fails with
  // EEXIST when `to` exists.
  virtual bool Link(const std::string& from, const std::string& to) = 0;

  // The system's operations; lives as long as the program.
  static FileOperations& System();
};

}  // namespace notavo
