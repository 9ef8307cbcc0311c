/*
 * Measures what remains ahead of a file's position; a position past the end gives 0 instead of a
 * wrapped unsigned difference.
 */
#include "lettrino-engine/layout/SuspendReading.h"

#include "platform/core/VFile.h"

namespace lettrino::suspend {

BrmResult BytesLeft(VFile* file, uint32_t* left) {
  unsigned position = 0, size = 0;
  BrmResult result = file->Tell(&position);
  if (result == NO_ERROR) result = file->GetFileSize(&size);
  if (result != NO_ERROR) return result;
  *left = size > position ? size - position : 0;
  return NO_ERROR;
}

}  // namespace lettrino::suspend
