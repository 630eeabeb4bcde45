#include "storage/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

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

// Every temporary name is made here and recognised by IsTemporaryOf, so that
// the sweep after a crash finds each one: "<path>.saving-" and six
// characters, the six that mkostemp puts in place of its six X.
constexpr char kTemporarySuffix[] = ".saving-";
constexpr size_t kTemporaryNameLength = 6;

std::string TemporaryNamePattern(const std::string& path) {
  return path + kTemporarySuffix + std::string(kTemporaryNameLength, 'X');
}

std::string UnusedTemporaryName(const std::string& path) {
  static constexpr char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
  std::string name = TemporaryNamePattern(path);
  for (size_t i = name.size() - kTemporaryNameLength; i < name.size(); ++i) {
    name[i] = kCharacters[pick(generator)];
  }
  return name;
}

// A second name shares the file's mode as well: only a file closed to all but
// its owner is shared, so that a copy is private however the source was made.
bool ClosedToOthers(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool SameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  return std::filesystem::equivalent(first, second, error) && !error;
}

// The source's file under a new temporary name, then renamed over the
// destination. False, with nothing changed, where the file system has no
// hard links (or not across these folders).
bool ShareIntoPlace(const std::string& destination, const std::string& source,
                    FileOperations& operations) {
  std::string temporary;
  do {
    temporary = UnusedTemporaryName(destination);
    if (operations.Link(source, temporary)) break;
    if (errno != EEXIST) return false;
  } while (true);
  if (!operations.Rename(temporary, destination)) {
    const int error = errno;
    ::unlink(temporary.c_str());
    CannotCreate(destination, error);
  }
  if (!operations.SyncFolder(ExtractDir(destination))) {
    throw EWriteError(WithSystemReason(kStreamWriteError, errno));
  }
  return true;
}

bool IsTemporaryOf(std::string_view name, std::string_view file_name) {
  const std::string prefix = std::string(file_name) + kTemporarySuffix;
  return name.size() == prefix.size() + kTemporaryNameLength &&
         name.substr(0, prefix.size()) == prefix;
}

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
    : FileReplacement(path, LinkHandling::kReplaceTheTarget, operations) {}

FileReplacement::FileReplacement(const std::string& path, LinkHandling links,
                                 FileOperations& operations)
    : path_(links == LinkHandling::kReplaceTheTarget ? ResolveLink(path) : path),
      operations_(operations) {
  std::string pattern = TemporaryNamePattern(path_);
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
  if (!operations_.SyncFile(file_->Descriptor())) {
    throw EWriteError(WithSystemReason(kStreamWriteError, errno));
  }
  file_->Close();
  if (!operations_.Rename(temporary_path_, path_)) CannotCreate(path_, errno);
  committed_ = true;
  // Without this the rename itself may not survive a crash.
  if (!operations_.SyncFolder(ExtractDir(path_))) {
    throw EWriteError(WithSystemReason(kStreamWriteError, errno));
  }
}

void ReplaceWithCopyOf(const std::string& destination, const std::string& source, CopyMethod method,
                       FileOperations& operations) {
  const std::string target = ResolveLink(destination);
  if (SameFile(source, target)) return;
  if (method == CopyMethod::kShareWherePossible && ClosedToOthers(source) &&
      ShareIntoPlace(target, source, operations)) {
    return;
  }
  FileStream input(source, FileStream::Mode::kOpenRead);
  FileReplacement replacement(target, operations);
  replacement.Stream().CopyFrom(input, input.Size());
  replacement.Commit();
}

void RemoveInterruptedReplacements(const std::string& path, LinkHandling links) {
  const std::string target = links == LinkHandling::kReplaceTheTarget ? ResolveLink(path) : path;
  // The folder with its trailing '/', empty for a bare file name (npos + 1 is 0).
  const std::string folder = target.substr(0, target.rfind('/') + 1);
  const std::string file_name = target.substr(folder.size());
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.empty() ? "." : folder.c_str()),
                                                ::closedir);
  if (!directory) return;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (IsTemporaryOf(entry->d_name, file_name)) ::unlink((folder + entry->d_name).c_str());
  }
}

}  // namespace notavo
