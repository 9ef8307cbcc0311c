/*
 * Wraps the stream buffer's reads, writes and moves so that callers get either the full size or an
 * error. Reads and skips first compare the size with what remains of the region, and the integer
 * reads go through ReadExact and decode little-endian bytes.
 */
#include "lettrino-engine/store/lists/ListBufferIO.h"

#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino::lists {

uint64_t RemainingBytes(const DStreamBuffer* buffer) {
  const uint64_t at = buffer->GetRegionPosition();
  const uint64_t length = buffer->GetRegionLength();
  // A position past the end would wrap the unsigned subtraction to a huge remainder.
  return at < length ? length - at : 0;
}

BrmResult ReadExact(DStreamBuffer* buffer, void* data, uint32_t size, BrmResult damaged) {
  if (buffer == nullptr) return generalErrNULLPointer;
  if (RemainingBytes(buffer) < size) return damaged;
  // Carries the wanted size in and the size actually read out.
  unsigned count = size;
  BrmResult result = buffer->ReadData(data, &count);
  if (result != NO_ERROR) return result;
  return count == size ? NO_ERROR : damaged;
}

BrmResult ReadU8(DStreamBuffer* buffer, uint8_t* value, BrmResult damaged) {
  return ReadExact(buffer, value, 1, damaged);
}

BrmResult ReadU16(DStreamBuffer* buffer, uint16_t* value, BrmResult damaged) {
  uint8_t bytes[2] = {};
  BrmResult result = ReadExact(buffer, bytes, sizeof bytes, damaged);
  // The value is written only on success, so a caller's initial value survives a failed read.
  if (result == NO_ERROR) *value = DByteView(bytes, sizeof bytes).U16(0);
  return result;
}

BrmResult ReadU32(DStreamBuffer* buffer, uint32_t* value, BrmResult damaged) {
  uint8_t bytes[4] = {};
  BrmResult result = ReadExact(buffer, bytes, sizeof bytes, damaged);
  if (result == NO_ERROR) *value = DByteView(bytes, sizeof bytes).U32(0);
  return result;
}

BrmResult SkipBytes(DStreamBuffer* buffer, uint64_t size, BrmResult damaged) {
  if (buffer == nullptr) return generalErrNULLPointer;
  if (RemainingBytes(buffer) < size) return damaged;
  return buffer->SetPosition(1, static_cast<int64_t>(size));
}

BrmResult WriteExact(DStreamBuffer* buffer, const void* data, uint32_t size) {
  if (buffer == nullptr) return generalErrNULLPointer;
  unsigned count = size;
  BrmResult result = buffer->WriteData(data, &count);
  if (result != NO_ERROR) return result;
  // Nothing is checked beforehand, so part of the data may already be written when this fails.
  return count == size ? NO_ERROR : wdmErrFilePositionError;
}

}  // namespace lettrino::lists
