/*
 * Adapts a DStreamBuffer to the tokenizer's callback signature; count carries the requested
 * maximum in and the number of bytes read out.
 */
#include "package/xml/StreamBufferXMLCallback.h"

#include "package/stream/DStreamBuffer.h"
#include "platform/core/ResultCodes.h"

unsigned StreamBufferXMLCallback(void* buffer, unsigned maximum, char* data, unsigned* count) {
  if (buffer == nullptr || data == nullptr || count == nullptr) return generalErrNULLPointer;
  *count = maximum;
  return static_cast<DStreamBuffer*>(buffer)->ReadAvailable(data, count);
}
