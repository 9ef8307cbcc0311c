/*
 * Binds one region of the table stream to a stream buffer that derived tables read and edit in
 * place. A derived load runs LoadTable first, since it stores the information block and the stream
 * that the bind methods use. Those objects are borrowed, while the buffer is made on the first
 * bind and deleted with the table. Clear empties the region and lets the derived class drop its
 * counts; UnClear answers with a new empty table from Create.
 */
#include "lettrino-engine/store/lists/DListTable.h"

#include <new>

#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "platform/core/DByteView.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino {

DListTable::~DListTable() { delete buffer; }

uint32_t DListTable::GetDataLength() const { return buffer != nullptr ? buffer->GetRegionLength() : 0; }

uint32_t DListTable::GetOrigin() const { return buffer != nullptr ? buffer->GetOrigin() : 0; }

BrmResult DListTable::LoadTable(const DataLoadParams* params, uint32_t kind) {
  BrmResult result = DListObject::Load(params, kind);
  if (result != NO_ERROR) return result;
  if (params->fib == nullptr || params->tableStream == nullptr) return generalErrNULLPointer;
  fib = params->fib;
  tableStream = params->tableStream;
  listeners = params->listenerManager;
  return NO_ERROR;
}

BrmResult DListTable::BindBuffer(uint32_t position, uint32_t length) {
  if (buffer == nullptr) buffer = new (std::nothrow) DStreamBuffer;
  if (buffer == nullptr) return wdmErrMemoryError;
  return buffer->Load(tableStream, listeners, GetDataKind(), position, length, length, 100);
}

BrmResult DListTable::BindStoredTable(uint32_t countSize, uint32_t* position, uint32_t* length) {
  const uint32_t kind = GetDataKind();
  *position = fib->GetDataPos(kind);
  *length = fib->GetDataLength(kind);
  // With a two-byte count field, a stored length of 0, 1 or 2 holds no record, so the block is set
  // to name no table. The buffer is still bound, with length 0.
  if (*length <= countSize) {
    *position = *length = 0;
    fib->SetDataPos(kind, 0);
    fib->SetDataLength(kind, 0);
  }
  unsigned streamSize = 0;
  BrmResult result = tableStream->GetSize(&streamSize);
  if (result == NO_ERROR) result = fib->CheckDataRange(kind, streamSize);
  return result == NO_ERROR ? BindBuffer(*position, *length) : result;
}

BrmResult DListTable::WriteCount(uint16_t count) {
  if (buffer == nullptr) return generalErrNotInitialized;
  uint8_t bytes[2] = {};
  DByteWriter(bytes, sizeof bytes).Put16(0, count);
  const BrmResult result = buffer->SetPosition(0, 0);
  return result == NO_ERROR ? WriteExact(buffer, bytes, sizeof bytes) : result;
}

BrmResult DListTable::Flush() { return buffer != nullptr ? buffer->Flush() : NO_ERROR; }

BrmResult DListTable::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  // Shifts of other streams do not move this region, and without a buffer there is no region to
  // move.
  if (buffer == nullptr || stream != tableStream) return NO_ERROR;
  return buffer->UpdateLocation(position, delta);
}

BrmResult DListTable::Clear() {
  if (buffer == nullptr) return NO_ERROR;
  const uint32_t length = GetDataLength();
  if (length == 0 || length == kPlaceholder) return NO_ERROR;
  BrmResult result = buffer->SetPosition(0, 0);
  if (result == NO_ERROR) result = buffer->RemoveData(length);
  if (result == NO_ERROR) result = buffer->Flush();
  // Counts are dropped only after the removal is flushed, so on an error they stay as they were.
  if (result == NO_ERROR) Cleared();
  return result;
}

BrmResult DListTable::UnClear(ChangeType type) {
  (void)type;
  return buffer != nullptr ? Create() : NO_ERROR;
}

}  // namespace lettrino
