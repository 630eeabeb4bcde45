#pragma once

#include <string>

namespace notavo {

// Makes the folder at path (its parent must exist) so that only its owner may
// enter it, whatever the umask. A folder already there keeps its mode: it may
// be the user's own choice. True when a folder is there afterwards.
bool MakePrivateFolder(const std::string& path);

// The folder for this user's lock and socket, where no other user can place,
// replace or remove a file: $XDG_RUNTIME_DIR when it is this user's own and
// closed to others' writes, else notavo-<uid> in the temporary folder ($TMPDIR
// or /tmp), made private if missing and refused if it is not. Empty when
// neither can be had.
std::string PrivateRuntimeFolder();

}  // namespace notavo
