/*
 * Copies the rest of one file into another through a buffer of fixed size. The source's size is
 * read once, before the loop, and each piece goes through WriteExactly, so the first incomplete
 * piece ends the copy with an error.
 */
#include "lettrino-engine/model/FileBytesCopy.h"

#include <cstdlib>

#include "platform/core/VFile.h"

namespace lettrino {

BrmResult CopyFileBytes(VFile* source, unsigned from, VFile* target, unsigned step) {
  if (source == nullptr || target == nullptr || step == 0) return generalErrInvalidParameter;
  unsigned size = 0;
  BrmResult rc = source->GetFileSize(&size);
  if (rc == NO_ERROR) rc = source->Seek(from < size ? from : size);
  if (rc != NO_ERROR) return rc;
  char* buffer = static_cast<char*>(std::malloc(step));
  if (buffer == nullptr) return wdmErrMemoryError;
  for (unsigned done = from; rc == NO_ERROR && done < size;) {
    // With size 10, from 0 and step 4 the pieces are 4, 4 and 2 bytes.
    const unsigned piece = size - done < step ? size - done : step;
    unsigned count = 0;
    rc = source->Read(piece, buffer, &count);
    // The count is checked before the write so that unfilled buffer bytes do not reach the target.
    if (rc == NO_ERROR && count != piece) rc = vfileErrEOF;
    if (rc == NO_ERROR) rc = WriteExactly(target, piece, buffer);
    done += piece;
  }
  std::free(buffer);
  return rc;
}

BrmResult WriteExactly(VFile* target, unsigned n, const void* data) {
  if (target == nullptr || (data == nullptr && n > 0)) return generalErrInvalidParameter;
  unsigned count = 0;
  const BrmResult rc = n == 0 ? NO_ERROR : target->Write(n, data, &count);
  return rc == NO_ERROR && count != n ? vfileErrOutOfStorageSpace : rc;
}

}  // namespace lettrino
