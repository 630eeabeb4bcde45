#include "storage/file_replacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "storage/file_helpers.h"
#include "storage/stream_errors.h"

namespace notavo {

namespace {

[[noreturn]] void CannotCreate(const std::string& path, int error) {
  throw EFCreateError(FormatMessage(kCannotCreateFile, {FullPathForMessage(path), std::strerror(error)}));
}

std::string ResolveLink(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

// Makes a rename inside the folder survive a crash.
void SyncFolder(const std::string& file_path) {
  const std::string folder = ExtractDir(file_path);
  const int descriptor =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) throw EWriteError(kStreamWriteError);
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  if (!synced) throw EWriteError(kStreamWriteError);
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path) : path_(ResolveLink(path)) {
  std::string pattern = path_ + ".saving-XXXXXX";
  int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor < 0) CannotCreate(path, errno);
  temporary_path_ = pattern;
  stream_ = std::make_unique<FileStream>(descriptor);
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  stream_.reset();
  ::unlink(temporary_path_.c_str());
}

void FileReplacement::Commit() {
  stream_->Sync();
  stream_->Close();
  if (::rename(temporary_path_.c_str(), path_.c_str()) != 0) CannotCreate(path_, errno);
  committed_ = true;
  SyncFolder(path_);
}

}  // namespace notavo
