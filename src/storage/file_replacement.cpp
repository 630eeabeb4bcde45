#include "storage/file_replacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "storage/file_helpers.h"
#include "table/errors.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

[[noreturn]] void CannotCreate(const std::string& path, int error) {
  throw EFCreateError(
      FormatMessage(kCannotCreateFile, {FullPathForMessage(path), std::strerror(error)}));
}

std::string ResolveLink(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

constexpr int64_t kWritebackStep = int64_t{8} << 20;

}  // namespace

// Passes everything to the file and asks the system to start writing each
// further step of written bytes to the device without waiting for it.
class FileReplacement::EarlyWritebackStream final : public ByteStream {
 public:
  explicit EarlyWritebackStream(FileStream& file) : file_(file) {}

  size_t Read(char* data, size_t size) override { return file_.Read(data, size); }
  size_t Write(const char* data, size_t size) override {
    const size_t written = file_.Write(data, size);
    const int64_t end = file_.Position();
    if (end - started_ >= kWritebackStep) {
      // Only a head start: the sync at the commit reports any failure.
      ::sync_file_range(file_.Descriptor(), started_, end - started_, SYNC_FILE_RANGE_WRITE);
      started_ = end;
    }
    return written;
  }
  int64_t Position() const override { return file_.Position(); }
  void SetPosition(int64_t position) override {
    file_.SetPosition(position);
    started_ = std::min(started_, position);
  }
  int64_t Size() const override { return file_.Size(); }
  void SetSize(int64_t size) override {
    file_.SetSize(size);
    started_ = std::min(started_, size);
  }

 private:
  FileStream& file_;
  int64_t started_ = 0;  // the writeback has been started for the bytes before this offset
};

FileReplacement::FileReplacement(const std::string& path, FileOperations& operations)
    : path_(ResolveLink(path)), operations_(operations) {
  std::string pattern = path_ + ".saving-XXXXXX";
  int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor < 0) CannotCreate(path, errno);
  temporary_path_ = pattern;
  file_ = std::make_unique<FileStream>(descriptor);
  stream_ = std::make_unique<EarlyWritebackStream>(*file_);
}

FileReplacement::~FileReplacement() {
  if (committed_) return;
  stream_.reset();
  file_.reset();
  ::unlink(temporary_path_.c_str());
}

ByteStream& FileReplacement::Stream() {
  return *stream_;
}

void FileReplacement::Commit() {
  if (!operations_.SyncFile(file_->Descriptor())) throw EWriteError(kStreamWriteError);
  file_->Close();
  if (!operations_.Rename(temporary_path_, path_)) CannotCreate(path_, errno);
  committed_ = true;
  // Without this the rename itself may not survive a crash.
  if (!operations_.SyncFolder(ExtractDir(path_))) throw EWriteError(kStreamWriteError);
}

}  // namespace notavo
