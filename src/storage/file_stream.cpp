/*
 * Wraps a POSIX descriptor as a ByteStream. OpenFile turns a Mode into open flags, rejects
 * folders, and raises EFCreateError or EFOpenError naming the full path. Read and Write loop until
 * the request is met and retry interrupted calls, so a short count means end of file or a write
 * that made no progress. Close gives up the descriptor before closing it, so the destructor never
 * closes it twice.
 */
#include "storage/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "storage/file_helpers.h"
#include "table/errors.h"
#include "text/stream_errors.h"

namespace notavo {

namespace {

constexpr mode_t kPrivateFileMode = S_IRUSR | S_IWUSR;

// Only reading opens a folder: writing one fails in the system itself.
bool IsFolder(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

int OpenFile(const std::string& path, FileStream::Mode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileStream::Mode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case FileStream::Mode::kOpenRead:
      flags |= O_RDONLY;
      break;
    case FileStream::Mode::kOpenReadWrite:
      flags |= O_RDWR;
      break;
  }
  int descriptor;
  do {
    // The mode argument only takes effect with O_CREAT, and the umask can narrow it further. A
    // call interrupted by a signal is retried.
    descriptor = ::open(path.c_str(), flags, kPrivateFileMode);
  } while (descriptor < 0 && errno == EINTR);
  // A read-only open of a folder succeeds, so folders are caught afterwards and reported as
  // EISDIR.
  if (descriptor >= 0 && IsFolder(descriptor)) {
    ::close(descriptor);
    descriptor = -1;
    errno = EISDIR;
  }
  if (descriptor >= 0) return descriptor;
  // The reason is taken at once, before later calls can change errno.
  std::string reason = std::strerror(errno);
  if (mode == FileStream::Mode::kCreate) {
    throw EFCreateError(FormatMessage(kCannotCreateFile, {FullPathForMessage(path), reason}));
  }
  throw EFOpenError(FormatMessage(kCannotOpenFile, {FullPathForMessage(path), reason}));
}

}  // namespace

std::string FullPathForMessage(const std::string& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  // Normalising is purely textual, so links stay as written. When the path cannot be made
  // absolute, it is shown as given.
  return PathInMessage(error ? path : full.lexically_normal().string());
}

FileStream::FileStream(const std::string& path, Mode mode) : descriptor_(OpenFile(path, mode)) {}

FileStream::~FileStream() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

size_t FileStream::Read(char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t count = ::read(descriptor_, data + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw EReadError(WithSystemReason(kStreamReadError, errno));
    // read returns 0 at end of file, which ends the loop with fewer bytes than asked.
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  return done;
}

size_t FileStream::Write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t count = ::write(descriptor_, data + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw EWriteError(WithSystemReason(kStreamWriteError, errno));
    // A write that takes no bytes ends the loop instead of repeating forever.
    if (count == 0) break;
    done += static_cast<size_t>(count);
  }
  return done;
}

// A position or size the system cannot give (a pipe has no position) is a
// failure of the medium, reported like a short read.
int64_t FileStream::Position() const {
  const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  if (position < 0) throw EReadError(kStreamReadError);
  return position;
}

void FileStream::SetPosition(int64_t position) {
  if (::lseek(descriptor_, position, SEEK_SET) < 0) throw EReadError(kStreamReadError);
}

int64_t FileStream::Size() const {
  struct stat status;
  if (::fstat(descriptor_, &status) != 0) throw EReadError(kStreamReadError);
  return status.st_size;
}

void FileStream::SetSize(int64_t size) {
  if (::ftruncate(descriptor_, size) != 0) {
    throw EWriteError(WithSystemReason(kStreamWriteError, errno));
  }
  // Truncating below the position pulls the position back: with size 10 and position 15, the
  // position becomes 10.
  if (Position() > size) SetPosition(size);
}

void FileStream::Sync() {
  if (::fsync(descriptor_) != 0) throw EWriteError(WithSystemReason(kStreamWriteError, errno));
}

void FileStream::Close() {
  if (descriptor_ < 0) return;
  int descriptor = descriptor_;
  // The descriptor is marked closed first, so the destructor never closes it again, even after a
  // failed close.
  descriptor_ = -1;
  // An interrupted close counts as done and is not reported.
  if (::close(descriptor) != 0 && errno != EINTR) {
    throw EWriteError(WithSystemReason(kStreamWriteError, errno));
  }
}

}  // namespace notavo
