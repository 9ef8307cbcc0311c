/*
 * Keeps the note references in step with the notes' texts: a deletion looks up the text range
 * under the reference's own index, broadcasts it and only then drops the reference. Insertions and
 * deletions also flag the change record of the current story. Load takes the listeners for that
 * broadcast from its parameters, and a deletion fails until SetTextPlex has supplied the ranges.
 */
#include "lettrino-engine/store/fields/DFndRef.h"

#include <new>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/IFib.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

DFndRef::DFndRef() { indexLogged = true; }

BrmResult DFndRef::Load(const DataLoadParams* params, uint32_t kind) {
  BrmResult result = DPointPlex::Load(params, kind);
  if (result == NO_ERROR) listeners = params->listenerManager;
  return result;
}

uint32_t DFndRef::TextStory() const {
  if (textStory != kNoStory) return textStory;
  return GetDataKind() == 46 ? kDomainEndnote : kDomainFootnote;
}

// Flags a record that the current story already has and creates none, so without a message or a
// record nothing is marked. The flag follows the kind of note, the record the story being edited.
void DFndRef::MarkDataChange() {
  DDataChangeMessage* message = GetDataChangeMessage();
  if (message == nullptr) return;
  const uint32_t flag = TextStory() == kDomainEndnote ? DataChange::kEndnoteReference : DataChange::kFootnoteReference;
  const DDomainManager* domains = GetDomainManager();
  const uint32_t story = domains != nullptr ? domains->GetCurrentDomain() : kDomainMain;
  DataChange* record = nullptr;
  if (message->GetLastDataChangeForDomain(story, &record) == NO_ERROR && record != nullptr) record->flags |= flag;
}

BrmResult DFndRef::InsertAt(uint32_t index, uint32_t cp, const void* entry) {
  BrmResult result = DPointPlex::InsertAt(index, cp, entry);
  if (result == NO_ERROR) MarkDataChange();
  return result;
}

BrmResult DFndRef::DeleteAt(uint32_t index) {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  if (textPlex == nullptr) return generalErrNotInitialized;
  uint32_t first = 0;
  uint32_t end = 0;
  BrmResult result = textPlex->GetRangeByIndex(index, &first, &end, nullptr);
  if (result != NO_ERROR) return result;
  const uint32_t story = TextStory();
  // The reference held from creation is released below whatever the broadcast returns. Without
  // listeners the deletion counts as announced.
  auto* message = new (std::nothrow) DDeleteMessage(story, first, end);
  if (message == nullptr) return wdmErrMemoryError;
  result = listeners != nullptr ? listeners->BroadcastMessage(kChannelDeletion, message) : NO_ERROR;
  message->Release();
  if (result != NO_ERROR) return result;
  MarkDataChange();
  return DPointPlex::DeleteAt(index);
}

BrmResult DFndRef::CheckData() {
  IFib* fib = GetFib();
  // With 100 characters of main text and 28 of footnotes the final CP becomes 129.
  if (fib != nullptr && GetCount() > 0) SetLastOffset(static_cast<uint32_t>(fib->GetTotalTextCount()) + 1);
  return DPointPlex::CheckData();
}

}  // namespace lettrino
