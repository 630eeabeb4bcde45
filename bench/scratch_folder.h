#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace notavo::bench {

// A folder under /tmp for the run's files, removed with them at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = "/tmp/notavo-bench-XXXXXX";
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace notavo::bench
