/*
 * Keeps the bytes of one XML part and the journal of its edits in step. An edit goes first to the
 * tracker and then to the stream buffer, at the buffer's current position, so the journal already
 * holds the old bytes when they leave the stream. Undo and redo take the diffs back from the
 * tracker and apply them straight to the stream buffer, past the journalling methods. A part
 * loaded without a stream has neither object, and its edits and change calls succeed without doing
 * anything.
 */
#include "package/xmlpart/DXmlDataObject.h"

#include <cstdlib>
#include <new>

#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "package/journal/JournalPieces.h"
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
  // A failure from here on leaves both objects in place, so a second Load of the same object is
  // refused.
  if (result == NO_ERROR)
    result = streamBuffer->Load(stream, manager, kDataIdentifier, 0, size, bufferSize, bufferFill);
  if (result == NO_ERROR) result = tracker->Load(params, partKind);
  // Both edit methods cut their bytes into pieces of at most kPieceSize, and the tracker takes no
  // diff longer than its buffer, so the two sizes must agree.
  if (result == NO_ERROR) result = tracker->SetBufferSize(kPieceSize);
  return result;
}

BrmResult DXmlDataObject::InsertAndTrack(const char* bytes, uint32_t length) {
  if (streamBuffer == nullptr || tracker == nullptr || length == 0) return NO_ERROR;
  if (bytes == nullptr) return generalErrInvalidParameter;
  const uint64_t position = streamBuffer->GetRegionPosition();
  // The journal stores positions as u32. With this check the cast below loses nothing: the piece
  // at offset 1024 of an insertion at 100 is recorded at 1124.
  if (position + length > UINT32_MAX) return generalErrInvalidParameter;
  BrmResult result = xml_diff::ForEachPiece(length, kPieceSize, false, [&](uint32_t offset, uint32_t piece) {
    return tracker->RecordInsertion(static_cast<uint32_t>(position + offset), piece, bytes + offset);
  });
  if (result == NO_ERROR) result = streamBuffer->SetPosition(0, static_cast<int64_t>(position));
  if (result == NO_ERROR) result = streamBuffer->InsertData(length, bytes);
  return result;
}

BrmResult DXmlDataObject::RemoveAndTrack(uint32_t length) {
  if (streamBuffer == nullptr || tracker == nullptr || length == 0) return NO_ERROR;
  const uint64_t position = streamBuffer->GetRegionPosition();
  // Checked before anything is recorded, so the journal gets no deletion that reaches past the end
  // of the part.
  if (position + length > streamBuffer->GetRegionLength()) return generalErrInvalidParameter;
  // Allocated by the first removal and kept for later ones until the destructor frees it.
  if (removalBuffer == nullptr) removalBuffer = static_cast<char*>(malloc(kPieceSize));
  if (removalBuffer == nullptr) return wdmErrMemoryError;
  // Pieces are recorded from the back to the front. Redo repeats them in that order at their
  // recorded positions, and removing a front piece first would shift the bytes behind it away from
  // theirs.
  BrmResult result = xml_diff::ForEachPiece(length, kPieceSize, true, [&](uint32_t offset, uint32_t piece) {
    const uint64_t at = position + offset;
    unsigned got = piece;
    BrmResult step = streamBuffer->SetPosition(0, static_cast<int64_t>(at));
    if (step == NO_ERROR) step = streamBuffer->ReadData(removalBuffer, &got);
    // A short read would journal stale buffer bytes, which undo would then put into the part.
    if (step == NO_ERROR && got != piece) step = generalErrUnknownError;
    if (step == NO_ERROR) step = tracker->RecordDeletion(static_cast<uint32_t>(at), piece, removalBuffer);
    return step;
  });
  // The reads above moved the buffer's position, so it returns to the start of the range before
  // the removal.
  if (result == NO_ERROR) result = streamBuffer->SetPosition(0, static_cast<int64_t>(position));
  if (result == NO_ERROR) result = streamBuffer->RemoveData(length);
  return result;
}

BrmResult DXmlDataObject::Replay(bool undo, bool* changed) {
  if (changed != nullptr) *changed = false;
  if (streamBuffer == nullptr || tracker == nullptr) return NO_ERROR;
  bool loaded = false;
  BrmResult result = undo ? tracker->LoadPrevChange(&loaded) : tracker->LoadNextChange(&loaded);
  // Set before any diff is applied, so it can be true although a later step fails.
  if (changed != nullptr) *changed = loaded;
  while (result == NO_ERROR) {
    DXmlDiff* diff = nullptr;
    result = tracker->GetNextDiff(&diff);
    if (result != NO_ERROR || diff == nullptr) break;
    // The diff belongs to the tracker and lasts until the next GetNextDiff, so it is applied
    // completely within this pass.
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

// Only the tracker is unloaded; the stream buffer stays until the object is destroyed.
BrmResult DXmlDataObject::UnLoad(bool discard) { return tracker != nullptr ? tracker->UnLoad(discard) : NO_ERROR; }

BrmResult DXmlDataObject::StartChange() { return tracker != nullptr ? tracker->StartChange() : NO_ERROR; }

BrmResult DXmlDataObject::EndChange() { return tracker != nullptr ? tracker->EndChange() : NO_ERROR; }

BrmResult DXmlDataObject::FlushChangeFile() { return tracker != nullptr ? tracker->FlushChangeFile() : NO_ERROR; }

BrmResult DXmlDataObject::ResetChangeFile() { return tracker != nullptr ? tracker->ResetChangeFile() : NO_ERROR; }

BrmResult DXmlDataObject::TruncateChangeFile() { return tracker != nullptr ? tracker->TruncateChangeFile() : NO_ERROR; }

}  // namespace lettrino
