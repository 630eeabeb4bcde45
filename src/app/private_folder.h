#pragma once

#include <string>

namespace notavo {

// Makes the folder at path (its parent must exist) so that only its owner may
// enter it, whatever the umask. A folder already there keeps its mode: it may
// be the user's own choice. True when a folder is there afterwards.
bool MakePrivateFolder(const std::string& path);

// Readies the per-user folder for the settings and the cards (an absolute
// path). When it is missing it is made, with each missing folder above it,
// for their owner alone whatever the umask; folders above it that are there
// are taken as they are. One that is there must be a folder of this user's
// own that no one else may write, and not a symbolic link, as whoever could
// change it could read or replace the cards. Else raises Exception "The
// folder %s cannot hold your cards: %s." with what is wrong ("it is a
// symbolic link", "it belongs to another user", "others may write to it",
// "it is not a folder"), or "The folder %s cannot be made: %s." with the
// system's reason.
void ReadyPrivateDataFolder(const std::string& path);

// The folder for this user's lock and socket, where no other user can place,
// replace or remove a file: $XDG_RUNTIME_DIR when it is this user's own and
// closed to others' writes, else notavo-<uid> in the temporary folder ($TMPDIR
// or /tmp), made private if missing. When that one is there but not this
// user's own and closed to others (or a link), raises Exception "The folder %s
// cannot hold the lock of a running copy: %s." as ReadyPrivateDataFolder
// does ("others may enter it" too); when it cannot be made, "The folder %s
// cannot be made: %s.".
std::string PrivateRuntimeFolder();

}  // namespace notavo
