/*
 * Keeps the sections as a range plex, reads their property bytes from the main stream and has
 * header text deleted along with its section. DeleteAt asks the header plex whether the block has
 * stories and, if so, broadcasts their range before the entry goes. Undo and Redo run through
 * Replay, which holds that broadcast back. Load must come first, as it supplies the stream and the
 * listeners.
 */
#include "lettrino-engine/store/sections/DSed.h"

#include <new>

#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/store/sections/DHdd.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

BrmResult DSed::Load(const DataLoadParams* params, DStream* mainStream) {
  if (mainStream == nullptr) return generalErrInvalidParameter;
  main = mainStream;
  const BrmResult result = DRangePlex::Load(params, kDataKind);
  if (result == NO_ERROR) listeners = params->listenerManager;
  return result;
}

BrmResult DSed::DeleteAt(uint32_t index) {
  if (index == 0 || index > GetCount()) return wdmErrEntryIndexOutOfRange;
  // The index doubles as the header block number, so index 1 means header entries 6 to 11.
  // Announcing comes first: if it fails, the section entry stays.
  if (!replaying && headers != nullptr && headers->CheckSectionForData(index)) {
    const BrmResult result = EnqueueSubdocDelete(index);
    if (result != NO_ERROR) return result;
  }
  return DRangePlex::DeleteAt(index);
}

BrmResult DSed::EnqueueSubdocDelete(uint32_t index) {
  if (headers == nullptr) return generalErrNotInitialized;
  uint32_t first = 0, end = 0;
  BrmResult result = headers->GetRangeForSection(index, nullptr, nullptr, &first, &end);
  if (result != NO_ERROR) return result;
  if (end < first) return wdmErrUnknown;
  auto* message = new (std::nothrow) DDeleteHeaderMessage(kDomainHeader, first, end, index);
  if (message == nullptr) return wdmErrMemoryError;
  // Without a listener manager nothing is sent and the deletion goes on. Release gives up this
  // function's own reference on success and failure alike.
  result = listeners != nullptr ? listeners->BroadcastMessage(kChannelDeletion, message) : NO_ERROR;
  message->Release();
  return result;
}

BrmResult DSed::Replay(bool undo) {
  replaying = true;
  const BrmResult result = undo ? DRangePlex::Undo() : DRangePlex::Redo();
  replaying = false;
  return result;
}

BrmResult DSed::Undo() { return Replay(true); }

BrmResult DSed::Redo() { return Replay(false); }

BrmResult DSed::GetSection(uint32_t index, uint32_t* first, uint32_t* end, wdSED* sed) const {
  return GetRangeByIndex(index, first, end, sed);
}

BrmResult DSed::GetGrpprlByOffset(uint32_t fc, uint16_t* size, uint8_t* buffer, uint32_t capacity) const {
  if (size == nullptr || buffer == nullptr) return generalErrInvalidParameter;
  if (main == nullptr) return generalErrNotInitialized;
  *size = 0;
  unsigned streamSize = 0;
  BrmResult result = main->GetSize(&streamSize);
  if (result != NO_ERROR) return result;
  // The sum is taken in 64 bits, so an fc near the 32-bit limit cannot wrap round and pass.
  if (uint64_t{fc} + 2 > streamSize) return wdmErrUnknown;
  uint8_t word[2] = {};
  unsigned got = 0;
  result = main->Seek(fc, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = main->Read(2, word, &got);
  if (result != NO_ERROR) return result;
  const uint16_t cb = static_cast<uint16_t>(word[0] | word[1] << 8);
  // The length is checked against the buffer and the stream before any byte is copied; on failure
  // *size stays 0.
  if (got != 2 || cb > capacity || cb > kMaxSepxSize || uint64_t{fc} + 2 + cb > streamSize) return wdmErrUnknown;
  result = main->Read(cb, buffer, &got);
  if (result != NO_ERROR) return result;
  if (got != cb) return wdmErrUnknown;
  *size = cb;
  return NO_ERROR;
}

}  // namespace lettrino
