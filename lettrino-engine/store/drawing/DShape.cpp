/*
 * Binds a record to a buffer and reads its fields on demand. Records share the buffer and its
 * position, so ReadAt positions it anew before each read.
 */
#include "lettrino-engine/store/drawing/DShape.h"

#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

BrmResult DShape::Init(DStreamBuffer* stream, uint32_t position, uint32_t /*depth*/, const wdMSOFBH& recordHeader) {
  if (stream == nullptr) return generalErrNULLPointer;
  // The pointer is kept but never deleted here, so the buffer must outlive the record.
  buffer = stream;
  dataPosition = position;
  header = recordHeader;
  return NO_ERROR;
}

BrmResult DShape::Reset() {
  if (buffer == nullptr) return generalErrNotInitialized;
  return buffer->SetPosition(0, dataPosition);
}

BrmResult DShape::ReadAt(uint32_t offset, void* data, uint32_t count) {
  if (buffer == nullptr) return generalErrNotInitialized;
  // The sum is formed in 64 bits: offset 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass the
  // check.
  if (static_cast<uint64_t>(offset) + count > header.length) return wdmErrCantParseEscherData;
  BrmResult result = buffer->SetPosition(0, static_cast<int64_t>(dataPosition) + offset);
  // A position the buffer refuses means the data ends too early, so it is reported as unreadable
  // drawing data.
  if (result != NO_ERROR) return result == wdmErrFilePositionError ? wdmErrCantParseEscherData : result;
  return lists::ReadExact(buffer, data, count, wdmErrCantParseEscherData);
}

BrmResult DShape::ReadU32At(uint32_t offset, uint32_t* value) {
  if (value == nullptr) return generalErrNULLPointer;
  uint8_t bytes[4] = {};
  BrmResult result = ReadAt(offset, bytes, sizeof bytes);
  if (result == NO_ERROR) *value = DByteView(bytes, sizeof bytes).U32(0);
  return result;
}

}  // namespace lettrino
