#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/unsaved_changes.h"
#include "storage/file_identity.h"

namespace notavo {

class ByteStream;

// The recovery file of a data file: "<data file>.unsaved". Its byte layout
// is described in docs/recovery-file.md.
std::string RecoveryPathFor(std::string_view data_file_name);

// The recovery files that were put off at start to be asked about at a later
// one ("<recovery file>.later-<moment>"), oldest first.
std::vector<std::string> PutOffRecoveryFiles(const std::string& recovery_path);

// Moves a recovery file aside, to "<path>.<reason>-<moment>" (a number is
// added when that name is taken), and returns where. Never replaces a file.
// Fails with Exception naming the file and the system's reason.
std::string SetRecoveryFileAside(const std::string& path, std::string_view reason);

// The data file that unsaved changes were made against.
struct RecoveryBase {
  std::string DataFile;                  // its path, links resolved
  std::optional<FileIdentity> Identity;  // as loaded or last saved; none when there was none
};

// What a recovery file holds: the data file it was made against and the
// changed cards in the order they were written. A file of the first layout
// knows neither the data file nor the origins.
struct Recovery {
  RecoveryBase Base;
  std::vector<CardChange> Cards;
};

// Writes the changes, and the card being edited when there is one (it is
// newer than its last post), to the recovery file at path, replacing it in
// one rename (a private file, mode 0600). When path is a symbolic link the
// link itself is replaced: the file it points to is never written. Failures
// are raised as FileReplacement raises them.
void WriteRecoveryFile(const std::string& path, const RecoveryBase& base,
                       const UnsavedChanges& changes, const std::optional<CardSnapshot>& pending);

// Reads a recovery file from a stream. A body is read once into memory of
// its own size (bounded by the stream's size where the stream knows it).
// Anything that is not a recovery file raises EReadError.
Recovery ReadRecovery(ByteStream& stream);

// Reads the recovery file at path. Fails with Exception "The recovery file
// %s is damaged." when it is not one, and as FileStream does when it cannot
// be opened.
Recovery ReadRecoveryFile(const std::string& path);

}  // namespace notavo
