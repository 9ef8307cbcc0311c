/*
 * Copies a text out as terminated UTF-16, cut to the caller's buffer.
 */
#include "package/interface/TextBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/core/VString.h"

BrmResult VstringToBuffer(const VString& text, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  // Capacity 0 would make capacity - 1 below wrap round to 0xFFFFFFFF.
  if (buffer != nullptr && capacity == 0) return generalErrInvalidParameter;
  VString wide;
  BrmResult result = wide.Copy(text);
  if (result == NO_ERROR) result = wide.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  const uint32_t length = wide.GetNumBytes() / 2;
  if (needed != nullptr) *needed = length + 1;
  if (buffer != nullptr) {
    // One unit is kept for the terminator: capacity 4 and length 10 copy 3 units, terminate at
    // index 3 and report 11.
    const uint32_t copied = std::min(capacity - 1, length);
    if (copied > 0) std::memcpy(buffer, wide.GetWideStringPointer(), copied * sizeof(uint16_t));
    buffer[copied] = 0;
  }
  return NO_ERROR;
}
