#pragma once

#include <memory>
#include <string>

#include "storage/file_operations.h"
#include "storage/file_stream.h"

namespace notavo {

// The new content of a file, written to a private temporary file (mode 0600)
// in the same folder and put in the file's place in one rename by Commit. Until
// then the file keeps its previous content; a replacement that is not
// committed removes its temporary file, so a failed write leaves the file as
// it was. A path that is a symbolic link replaces the file it points to.
//
// The device starts writing the new content while more of it is produced,
// a few megabytes at a time, so that the sync at the commit waits for little.
class FileReplacement {
 public:
  // Creates the temporary file. Fails with EFCreateError "Cannot create file
  // \"%s\". %s" naming the file to be replaced, not the temporary one. The
  // operations sync and rename at the commit; they must outlive the replacement.
  explicit FileReplacement(const std::string& path,
                           FileOperations& operations = FileOperations::System());
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the new content is written.
  ByteStream& Stream();

  // Waits until the new content is on the device, renames it over the file
  // and waits until the folder records the rename. A failure to write
  // through raises EWriteError "Stream write error" and leaves the file as it
  // was; a failed rename raises EFCreateError naming the file.
  void Commit();

 private:
  std::string path_;
  FileOperations& operations_;
  std::string temporary_path_;
  class EarlyWritebackStream;

  std::unique_ptr<FileStream> file_;
  std::unique_ptr<EarlyWritebackStream> stream_;
  bool committed_ = false;
};

}  // namespace notavo
