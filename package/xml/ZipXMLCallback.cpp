#include "package/xml/ZipXMLCallback.h"

#include "package/zip/Unzip.h"
#include "platform/core/ZipErrors.h"

unsigned ZipXMLCallback(void* zip, unsigned maximum, char* buffer, unsigned* count) {
  if (zip == nullptr || buffer == nullptr || count == nullptr) return generalErrNULLPointer;
  *count = 0;
  const int read = BrmZip::unzReadCurrentFile(static_cast<BrmZip::unzFile>(zip), buffer, maximum);
  // Inflating failures (zlib's own negative values) are damaged data like the reader's own.
  if (read < 0) {
    const BrmResult translated = TranslateMiniZipErrToCoreErr(read);
    return translated == static_cast<BrmResult>(read) ? zipErrBadZipFile : translated;
  }
  *count = static_cast<unsigned>(read);
  return NO_ERROR;
}
