#include "platform/core/ZipErrors.h"

BrmResult TranslateMiniZipErrToCoreErr(int zipResult) {
  switch (zipResult) {
    case 0:
      return NO_ERROR;
    case -100:  // end of the list of files
      return zipErrEndOfListOfFile;
    case -1:  // system error, see errno
      return zipErrErrno;
    case -102:  // bad parameter
      return zipErrParamError;
    case -103:  // bad zip file
      return zipErrBadZipFile;
    case -104:  // internal error
      return zipErrInternalError;
    case -105:  // CRC error
      return zipErrCrcError;
    default:
      return static_cast<BrmResult>(zipResult);
  }
}
