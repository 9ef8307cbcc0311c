#include "package/xmlpart/DXmlDataObject.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xmlpart/DXmlChangeTracker.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/IBrmShiftStream.h"

namespace lettrino {

DXmlDataObject::~DXmlDataObject() {
  delete tracker;
  free(removalBuffer);
  delete streamBuffer;
}

BrmResult DXmlDataObject::Load(XmlDataLoadParams* params, unsigned partKind) {
  if (params == nullptr || params->dataLoadParams == nullptr) return generalErrInvalidParameter;
  kind = partKind;
  IBrmShiftStream* stream = params->partStream;
  if (stream == nullptr) return NO_ERROR;
  if (streamBuffer != nullptr || tracker != nullptr) return generalErrInvalidParameter;  // loaded once
  streamBuffer = new (std::nothrow) DStreamBuffer;
  tracker = new (std::nothrow) DXmlChangeTracker;
  if (streamBuffer == nullptr || tracker == nullptr) return wdmErrMemoryError;
  unsigned size = 0;
  BrmResult result = stream->GetSize(&size);
  const DataLoadParams& load = *params->dataLoadParams;
  DListenerManager* manager = load.extender != nullptr ? load.extender->GetListenerManager() : load.listenerManager;
  if (result == NO_ERROR)
    result = streamBuffer->Load(stream, manager, kDataIdentifier, 0, size, bufferSize, bufferFill);
  if (result == NO_ERROR) result = tracker->Load(params, partKind);
  if (result == NO_ERROR) result = tracker->SetBufferSize(kPieceSize);
  return result;
}

BrmResult DXmlDataObject::InsertAndTrack(const char* bytes, uint32_t length) {
  if (streamBuffer == nullptr || tracker == nullptr || length == 0) return NO_ERROR;
  if (bytes == nullptr) return generalErrInvalidParameter;
  const uint64_t position = streamBuffer->GetRegionPosition();
  if (position + length > UINT32_MAX) return generalErrInvalidParameter;
  for (uint32_t done = 0; done < length;) {
    const uint32_t piece = std::min(kPieceSize, length - done);
    BrmResult result = tracker->RecordInsertion(static_cast<uint32_t>(position + done), piece, bytes + done);
    if (result != NO_ERROR) return result;
    done += piece;
  }
  BrmResult result = streamBuffer->SetPosition(0, static_cast<int64_t>(position));
  if (result == NO_ERROR) result = streamBuffer->InsertData(length, bytes);
  return result;
}

BrmResult DXmlDataObject::RemoveAndTrack(uint32_t length) {
  if (streamBuffer == nullptr || tracker == nullptr || length == 0) return NO_ERROR;
  const uint64_t position = streamBuffer->GetRegionPosition();
  if (position + length > streamBuffer->GetRegionLength()) return generalErrInvalidParameter;
  if (removalBuffer == nullptr) removalBuffer = static_cast<char*>(malloc(kPieceSize));
  if (removalBuffer == nullptr) return wdmErrMemoryError;
  // Last piece first: undo walks a change's diffs backwards and re-inserts the first piece first.
  BrmResult result = NO_ERROR;
  for (uint32_t remaining = length; remaining > 0 && result == NO_ERROR;) {
    const uint32_t piece = std::min(kPieceSize, remaining);
    const uint64_t at = position + remaining - piece;
    unsigned got = piece;
    result = streamBuffer->SetPosition(0, static_cast<int64_t>(at));
    if (result == NO_ERROR) result = streamBuffer->ReadData(removalBuffer, &got);
    if (result == NO_ERROR && got != piece) result = generalErrUnknownError;
    if (result == NO_ERROR) result = tracker->RecordDeletion(static_cast<uint32_t>(at), piece, removalBuffer);
    remaining -= piece;
  }
  if (result == NO_ERROR) result = streamBuffer->SetPosition(0, static_cast<int64_t>(position));
  if (result == NO_ERROR) result = streamBuffer->RemoveData(length);
  return result;
}

BrmResult DXmlDataObject::Replay(bool undo, bool* changed) {
  if (changed != nullptr) *changed = false;
  if (streamBuffer == nullptr || tracker == nullptr) return NO_ERROR;
  bool loaded = false;
  BrmResult result = undo ? tracker->LoadPrevChange(&loaded) : tracker->LoadNextChange(&loaded);
  if (changed != nullptr) *changed = loaded;
  while (result == NO_ERROR) {
    DXmlDiff* diff = nullptr;
    result = tracker->GetNextDiff(&diff);
    if (result != NO_ERROR || diff == nullptr) break;
    result = streamBuffer->SetPosition(0, diff->position);
    if (result != NO_ERROR) break;
    // Undo takes insertions out and puts deletions back; redo does the opposite.
    if ((diff->kind == 'I') == undo) {
      result = streamBuffer->RemoveData(diff->length);
    } else {
      result = streamBuffer->InsertData(diff->length, diff->data);
    }
  }
  return result;
}

BrmResult DXmlDataObject::Undo(bool* changed) { return Replay(true, changed); }

BrmResult DXmlDataObject::Redo(bool* changed) { return Replay(false, changed); }

BrmResult DXmlDataObject::UnLoad(bool discard) { return tracker != nullptr ? tracker->UnLoad(discard) : NO_ERROR; }

BrmResult DXmlDataObject::StartChange() { return tracker != nullptr ? tracker->StartChange() : NO_ERROR; }

BrmResult DXmlDataObject::EndChange() { return tracker != nullptr ? tracker->EndChange() : NO_ERROR; }

BrmResult DXmlDataObject::FlushChangeFile() { return tracker != nullptr ? tracker->FlushChangeFile() : NO_ERROR; }

BrmResult DXmlDataObject::ResetChangeFile() { return tracker != nullptr ? tracker->ResetChangeFile() : NO_ERROR; }

BrmResult DXmlDataObject::TruncateChangeFile() { return tracker != nullptr ? tracker->TruncateChangeFile() : NO_ERROR; }

}  // namespace lettrino
