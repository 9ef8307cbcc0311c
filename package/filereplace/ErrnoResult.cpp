/*
 * Several errno values share one result, such as EACCES, EPERM and ELOOP; unlisted ones, 0
 * included, give vfileErrUnknown, so call it only after a failure.
 */
#include "package/filereplace/ErrnoResult.h"

#include <errno.h>

BrmResult file_result_from_errno(int e) {
  switch (e) {
    case ENOENT: return vfileErrFileNotFound;
    case EEXIST: return vfileErrFileAlreadyExists;
    case EACCES:
    case EPERM: return vfileErrFileAccesDenied;
    case ELOOP: return vfileErrFileAccesDenied;
    case ENOSPC:
    case EFBIG: return vfileErrOutOfStorageSpace;
    case ENOMEM: return generalErrMemoryError;
    default: return vfileErrUnknown;
  }
}
