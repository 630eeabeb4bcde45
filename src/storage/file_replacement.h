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
// it was. A path that is a symbolic link replaces the file it points to,
// unless the link itself is to be replaced (LinkHandling).
//
// The device starts writing the new content while more of it is produced,
// a few megabytes at a time, so that the sync at the commit waits for little.
// What a replacement does when its path is a symbolic link.
enum class LinkHandling {
  kReplaceTheTarget,  // the file the link points to gets the new content
  kReplaceTheLink,    // the link goes; the file it pointed to is never written
};

class FileReplacement {
 public:
  // Creates the temporary file. Fails with EFCreateError "Cannot create file
  // \"%s\". %s" naming the file to be replaced, not the temporary one. The
  // operations sync and rename at the commit; they must outlive the replacement.
  explicit FileReplacement(const std::string& path,
                           FileOperations& operations = FileOperations::System());
  FileReplacement(const std::string& path, LinkHandling links,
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

// How ReplaceWithCopyOf makes its copy.
enum class CopyMethod {
  // Another name for the same file (a hard link) where the file system allows
  // one and the source is closed to all but its owner, which costs no
  // copying; else a private copy as kBytes makes (a second name would keep a
  // mode such as 0644). Only for a source that is never changed in place
  // afterwards, as both names show every change.
  kShareWherePossible,
  // A new private file (mode 0600) holding the same bytes.
  kBytes,
};

// Puts an exact copy of the file at source in place of the destination in
// one rename, synced as FileReplacement::Commit syncs: until then the
// destination keeps its previous content, and a failure leaves it so and
// leaves no temporary file behind. A destination that already is the source
// stays as it is. Failures are raised as FileReplacement and FileStream
// raise them (EFOpenError when the source cannot be opened).
void ReplaceWithCopyOf(const std::string& destination, const std::string& source, CopyMethod method,
                       FileOperations& operations = FileOperations::System());

// Removes the temporary files that replacements of the file at path left
// behind when the process ended before the commit ("<path>.saving-XXXXXX").
// A running replacement's file looks the same: only call this while holding
// the lock that keeps every other writer of the file away. The links are
// handled as the replacements handled them.
void RemoveInterruptedReplacements(const std::string& path,
                                   LinkHandling links = LinkHandling::kReplaceTheTarget);

}  // namespace notavo
