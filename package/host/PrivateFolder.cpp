/*
 * Creates a folder or accepts an existing one, then lets IsPrivateFolder decide.
 */
#include "package/host/PrivateFolder.h"

#include <errno.h>
#include <sys/stat.h>

BrmResult MakePrivateFolder(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return vfileErrFileNotFound;
  // EEXIST is let through because the final check judges whatever already stands there.
  if (::mkdir(folder, 0700) != 0 && errno != EEXIST) {
    return errno == ENOENT || errno == ENOTDIR ? vfileErrFileNotFound : vfileErrCantCreateFile;
  }
  return IsPrivateFolder(folder) ? NO_ERROR : vfileErrFileAccesDenied;
}
