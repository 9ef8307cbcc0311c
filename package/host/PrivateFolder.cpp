#include "package/host/PrivateFolder.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsPrivateFolder(const char* folder) {
  struct stat st;
  if (folder == nullptr || ::lstat(folder, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

BrmResult MakePrivateFolder(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return vfileErrFileNotFound;
  if (::mkdir(folder, 0700) != 0 && errno != EEXIST) {
    return errno == ENOENT || errno == ENOTDIR ? vfileErrFileNotFound : vfileErrCantCreateFile;
  }
  return IsPrivateFolder(folder) ? NO_ERROR : vfileErrFileAccesDenied;
}
