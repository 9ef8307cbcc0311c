/*
 * Tests for a path, makes folders and clears out old working files through direct POSIX calls. The
 * functions share no state. RemoveStaleWorkingFiles picks entries by extension with
 * IsWorkingFileName before it looks at their kind and age.
 */
#include "package/workfile/WorkingFolder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "package/workfile/SplitPath.h"

namespace {

bool IsWorkingFileName(const char* name) {
  char extension[8] = {};
  if (SplitPath(name, PathPart{}, PathPart{}, PathPart{extension, sizeof extension}) != NO_ERROR) return false;
  return std::strcmp(extension, "brm") == 0 || std::strcmp(extension, "doc") == 0;
}

}  // namespace

// stat follows links, so a link whose target is gone counts as absent, while a path that may not
// be examined counts as present.
bool FileExists(const char* path) {
  struct stat st;
  if (::stat(path, &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

BrmResult CreateDirectory(const char* path, bool withParents) {
  if (path == nullptr || path[0] == '\0') return linuxUtilsErrDirCreateError;
  if (withParents) {
    const char* slash = std::strrchr(path, '/');
    // A slash at position 0 is the root and ends the recursion: "/a/b" makes "/a", then "/a/b".
    if (slash != nullptr && slash != path) {
      char* parent = ::strndup(path, static_cast<size_t>(slash - path));
      if (parent == nullptr) return linuxUtilsErrDirCreateError;
      BrmResult result = CreateDirectory(parent, true);
      std::free(parent);
      if (result != NO_ERROR) return result;
    }
  }
  if (::mkdir(path, 0700) == 0 || errno == EEXIST) return NO_ERROR;
  return linuxUtilsErrDirCreateError;
}

void RemoveStaleWorkingFiles(const char* folder, time_t now) {
  if (folder == nullptr) return;
  int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat st;
  // Asked of the open descriptor, so the folder checked is the folder worked on.
  if (::fstat(descriptor, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(descriptor);
    return;
  }
  DIR* entries = ::fdopendir(descriptor);  // owns the descriptor from here on
  if (entries == nullptr) {
    ::close(descriptor);
    return;
  }
  while (const struct dirent* entry = ::readdir(entries)) {
    if (!IsWorkingFileName(entry->d_name)) continue;
    struct stat file;
    if (::fstatat(descriptor, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode)) continue;
    // At 1209600 seconds a file stays, at 1209601 it goes; a time in the future gives a negative
    // age and stays.
    if (now - file.st_mtime > kStaleWorkingFileSeconds) ::unlinkat(descriptor, entry->d_name, 0);
  }
  ::closedir(entries);
}
