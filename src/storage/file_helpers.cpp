/*
 * Answers questions about paths through stat and directory reads, and checks both ends of a copy
 * or a delete before acting. The existence checks go through KindOf, which follows links.
 * AnyFileMatches splits a pattern at its last '/' and scans that folder with its own wildcard
 * matcher. CopyFileWithChecks runs CheckCopyEnds, opens the source, refuses a destination that is
 * the same file, and only then creates the destination, because creating truncates it.
 */
#include "storage/file_helpers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "storage/file_stream.h"
#include "table/errors.h"
#include "text/escaped_text.h"
#include "text/stream_errors.h"
#include "text/utf8.h"

namespace notavo {

namespace {

enum class EntryKind { kFolder, kOther };

// stat follows links, so a link that points nowhere gives none rather than kOther.
std::optional<EntryKind> KindOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return S_ISDIR(status.st_mode) ? EntryKind::kFolder : EntryKind::kOther;
}

// On a mismatch, the matcher returns to the most recent '*' and lets it swallow one more name
// character. Example: pattern "a*c" with name "abc". 'a' matches. '*' records star=1 and
// name_at_star=1. 'b' against 'c' fails, so p becomes 2 and n becomes 2. 'c' matches and p ends at
// 3.
bool MatchesWildcards(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t name_at_star = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      name_at_star = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++name_at_star;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool AnyEntryMatches(const std::string& folder, std::string_view pattern) {
  // An empty folder part means the current folder. The unique_ptr closes the directory on every
  // return.
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.empty() ? "." : folder.c_str()),
                                                ::closedir);
  if (!directory) return false;
  while (const dirent* entry = ::readdir(directory.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !MatchesWildcards(pattern, name)) continue;
    // The folder keeps its trailing '/', so joining gives the entry's path. Folders and entries
    // that stat cannot reach are passed over.
    if (KindOf(folder + std::string(name)) == EntryKind::kOther) return true;
  }
  return false;
}

// Truncating a file onto itself would destroy the source before it is read.
void RefuseSameFile(const FileStream& source, const std::string& destination) {
  struct stat source_status;
  struct stat destination_status;
  // When either stat fails, for example because the destination does not exist yet, nothing is
  // refused; opening reports any real error later.
  if (::fstat(source.Descriptor(), &source_status) != 0 ||
      ::stat(destination.c_str(), &destination_status) != 0) {
    return;
  }
  // The same device and inode mean one file, even under different names or hard links.
  if (source_status.st_dev == destination_status.st_dev &&
      source_status.st_ino == destination_status.st_ino) {
    throw EFCreateError(FormatMessage(
        kCannotCreateFile, {FullPathForMessage(destination), "It is the file being copied."}));
  }
}

}  // namespace

std::string ProgramDir() {
  std::error_code error;
  // /proc/self/exe names the running executable; ExtractDir drops its file name.
  std::string folder = ExtractDir(std::filesystem::read_symlink("/proc/self/exe", error).string());
  if (error || folder.empty()) {
    std::filesystem::path current = std::filesystem::current_path(error);
    folder = error ? "." : current.string();
  }
  // Every result ends in '/', so a file name can be appended directly.
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool FileExists(std::string_view path) {
  return !path.empty() && KindOf(std::string(path)) == EntryKind::kOther;
}

bool FolderExists(std::string_view path) {
  while (!path.empty() && static_cast<unsigned char>(path.back()) <= ' ') path.remove_suffix(1);
  // "/tmp/ " becomes "/tmp/" and then "/tmp". "/" keeps its slash because its size is 1.
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return !path.empty() && KindOf(std::string(path)).has_value();
}

bool AnyFileMatches(std::string_view pattern) {
  const size_t slash = pattern.rfind('/');
  // For "/a/b*.txt", slash is 2 and name_start is 3, giving folder "/a/" and pattern "b*.txt". For
  // "x*", the folder is empty.
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  return AnyEntryMatches(std::string(pattern.substr(0, name_start)), pattern.substr(name_start));
}

std::string PathInMessage(std::string_view path) {
  return EscapeControlCharacters(ValidUtf8(path));
}

std::string RealPathOf(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the path cannot be made absolute, it is returned unchanged.
  if (error) return std::string(path);
  // Not normalised first: "link/.." is the link's target's parent.
  if (const auto real = std::filesystem::canonical(absolute, error); !error) return real.string();
  // For a missing file, the folder is resolved and the name appended: "/d/new.txt", where /d links
  // to /e, gives "/e/new.txt".
  const auto folder = std::filesystem::canonical(absolute.parent_path(), error);
  if (error) return absolute.lexically_normal().string();
  return (folder / absolute.filename()).string();
}

std::string ExtractDir(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // For "a//b", slash is 2 and path[1] is '/', so the result is "a//".
  bool keep_slash = slash == 0 || path[slash - 1] == '/';
  return std::string(path.substr(0, keep_slash ? slash + 1 : slash));
}

void CopyFileWithChecks(std::string_view source, std::string_view destination) {
  CheckCopyEnds(source, destination);
  FileStream input(std::string(source), FileStream::Mode::kOpenRead);
  // This runs before the output is opened, because kCreate would empty a destination that is the
  // source.
  RefuseSameFile(input, std::string(destination));
  FileStream output(std::string(destination), FileStream::Mode::kCreate);
  // Copies as many bytes as the source held when this call read its size.
  output.CopyFrom(input, input.Size());
  // An explicit Close raises a late write failure, which the destructor would ignore.
  output.Close();
}

void CheckCopyEnds(std::string_view source, std::string_view destination) {
  if (!FileExists(source)) {
    throw Exception(
        FormatMessage("Error copying file %s. Could not find file.", {PathInMessage(source)}));
  }
  // A destination without '/' gives an empty folder, which FolderExists rejects.
  std::string folder = ExtractDir(destination);
  if (!FolderExists(folder)) {
    throw Exception(FormatMessage("Error copying file %s. Could not find destination directory %s.",
                                  {PathInMessage(source), PathInMessage(folder)}));
  }
}

void DeleteFileWithChecks(std::string_view path) {
  // FileExists rejects folders, so unlink is only reached for non-folders.
  if (!FileExists(path)) {
    throw Exception(
        FormatMessage("Error deleting file %s. Could not find file.", {PathInMessage(path)}));
  }
  if (::unlink(std::string(path).c_str()) != 0) {
    throw Exception(
        WithSystemReason(FormatMessage("Error deleting file %s.", {PathInMessage(path)}), errno));
  }
}

}  // namespace notavo
