#pragma once

#include <string>
#include <string_view>

namespace notavo {

// File operations for start-up, the settings file and the data file. They keep
// no state and report nothing themselves: a failure raises an exception with
// its message (notavo::Exception unless said otherwise) and the caller decides.
// Paths are POSIX paths: '/' separates.

// The folder of the running program's file, ending in '/'; the current folder
// when the program's file cannot be found.
std::string ProgramDir();

// True when the path names an entry that is not a folder (a link counts as
// what it points to). Every character of the path is taken literally: a name
// may hold '*' or '?'.
bool FileExists(std::string_view path);

// True when an entry of any kind has the name that is left after removing
// trailing blanks and then one trailing '/'. The empty path gives false, the
// root folder true.
bool FolderExists(std::string_view path);

// True when the folder of the pattern holds an entry that is not a folder
// and whose name matches the pattern's last path component, where '*' stands
// for any run of characters and '?' for one character.
bool AnyFileMatches(std::string_view pattern);

// The part of the path before its last '/', with that '/' kept when it is the
// first character or follows another '/' ("/file" gives "/", "/dir/file" gives
// "/dir"); the empty text for a path without '/'.
std::string ExtractDir(std::string_view path);

// A path as messages show it: messages are UTF-8 like all text of the
// engine, and a file name may hold any bytes, so each ill-formed part of the
// name shows as U+FFFD and each control character is written out as
// EscapeControlCharacters writes it.
std::string PathInMessage(std::string_view path);

// The absolute path of the file with every symbolic link resolved, so that
// any two paths to one file give the same text: the file's own when it
// exists, else its folder's followed by its name (a file about to be
// created, or a link that points nowhere). When not even the folder can be
// resolved, the path made absolute and normalised.
std::string RealPathOf(std::string_view path);

// Makes the destination a byte-for-byte copy of the source, created with mode
// 0600 when it does not exist. Fails with
//   "Error copying file %s. Could not find file." when the source is no file,
//   "Error copying file %s. Could not find destination directory %s." when the
//       destination's folder (ExtractDir) does not exist, before anything is created,
//   EFOpenError / EFCreateError when a file cannot be opened or created,
//       destination and source being the same file included, which is left intact,
//   EReadError / EWriteError "Stream read error" / "Stream write error" when
//       the copy stops short, leaving a partial destination behind.
void CopyFileWithChecks(std::string_view source, std::string_view destination);

// The checks CopyFileWithChecks makes before it opens anything, with their
// messages: the source is a file and the destination's folder exists.
void CheckCopyEnds(std::string_view source, std::string_view destination);

// Removes the file. Fails with "Error deleting file %s. Could not find file."
// when the path is no file (a folder included), "Error deleting file %s."
// with the system's reason on a second line when the system refuses.
void DeleteFileWithChecks(std::string_view path);

}  // namespace notavo
