/*
 * Feeds the tokenizer from an IBrmStream, reporting end of file as success because Refill drops
 * the byte count of a failed read.
 */
#include "package/xml/BrmStreamXMLCallback.h"

#include "platform/core/IBrmStream.h"
#include "platform/core/ResultCodes.h"

unsigned BrmStreamXMLCallback(void* stream, unsigned maximum, char* buffer, unsigned* count) {
  if (stream == nullptr || buffer == nullptr || count == nullptr) return generalErrNULLPointer;
  *count = 0;
  BrmResult result = static_cast<IBrmStream*>(stream)->Read(maximum, buffer, count);
  return result == vfileErrEOF ? NO_ERROR : result;
}
