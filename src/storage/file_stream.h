#pragma once

#include <string>

#include "text/byte_stream.h"

namespace notavo {

// A stream over an open file, closed when the stream is destroyed. Reads and
// writes go straight to the operating system. A short read means the end of
// the file: a read the system refuses raises EReadError "Stream read error"
// with the system's reason on a second line ("Input/output error"), so that
// no failure passes for the end. A write the system refuses raises
// EWriteError "Stream write error" with the system's reason likewise ("No
// space left on device"), as do Sync, SetSize and Close.
class FileStream final : public ByteStream {
 public:
  enum class Mode {
    // Creates the file, or empties it when it exists, for writing. A new file
    // gets mode 0600: cards hold private notes. Fails with EFCreateError.
    kCreate,
    // Opens an existing file for reading. Fails with EFOpenError, also for a
    // folder ("Is a directory"), which the system would open.
    kOpenRead,
    // Opens an existing file for reading and writing at its start. Fails with EFOpenError.
    kOpenReadWrite,
  };

  FileStream(const std::string& path, Mode mode);
  // Takes over a file the caller has opened (a temporary file, say).
  explicit FileStream(int descriptor) : descriptor_(descriptor) {}
  ~FileStream() override;

  size_t Read(char* data, size_t size) override;
  size_t Write(const char* data, size_t size) override;
  // These raise EReadError "Stream read error" when the system cannot tell
  // or move the position (a pipe) or the size.
  int64_t Position() const override;
  void SetPosition(int64_t position) override;
  int64_t Size() const override;
  void SetSize(int64_t size) override;

  // Waits until the written bytes are on the storage device; raises
  // EWriteError when the device reports a failure.
  void Sync();

  // Closes the file now, reporting a late write failure as Sync does. The
  // stream can do nothing afterwards; the destructor closes silently.
  void Close();

  int Descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// The absolute, normalised form of a path, as messages about files show it.
std::string FullPathForMessage(const std::string& path);

}  // namespace notavo
