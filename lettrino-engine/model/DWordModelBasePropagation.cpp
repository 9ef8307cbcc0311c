// Deletions of dependent story text: an edit that removes a note or comment reference, a text box's
// shape or a section with headers leaves a deletion in the queue; after the edit the dependent text
// goes too, in the same undo step. Shared by the format models; each names its queue.
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DDeleteQueue.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

namespace edit_stories {

// Releases the message taken from the queue on every way out.
struct TakenMessage {
  ~TakenMessage() {
    if (message != nullptr) message->Release();
  }
  IMessage* message = nullptr;
};

}  // namespace edit_stories

// Removes a story range given in story positions of the current story, as an internal edit.
BrmResult DWordModelBase::RemoveStoryRange(uint32_t start, uint32_t end, unsigned flags) {
  const uint32_t size = domainManager->GetDomainSize();
  if (start > end || end > size) return generalErrInvalidParameter;
  DSelection story{start, end};
  DSelection document{start, end};
  domainManager->DomainCP2DocumentCP(start, &document.start);
  domainManager->DomainCP2DocumentCP(end, &document.end);
  BrmResult rc = ForceChangeState(document.start, document.end);
  if (rc == NO_ERROR) rc = EditText(&document, &story, nullptr, dataChangeMessage, flags | kEditInternal);
  return rc;
}

BrmResult DWordModelBase::RemoveSectionHeaders(uint32_t block, uint32_t count, uint32_t removed) {
  (void)block, (void)count, (void)removed;
  return NO_ERROR;
}

BrmResult DWordModelBase::PropogateOne(IMessage* message) {
  const uint32_t type = message->GetType();
  if (type != kMessageDelete && type != kMessageDeleteHeader && type != kMessageDeleteTxbx) return NO_ERROR;
  auto* base = static_cast<DDeleteMessageBase*>(message);
  const auto story = static_cast<DomainType>(base->GetStory());
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (type == kMessageDeleteTxbx) {
    DList<uint32_t>& ids = static_cast<DDeleteTxbxMessage*>(message)->GetIdentifiers();
    for (uint32_t i = 0; i < ids.GetCount() && rc == NO_ERROR; ++i) {
      uint32_t id = 0;
      unsigned start = 0, end = 0;
      rc = ids.GetItem(i, &id);
      if (rc == NO_ERROR) rc = GetTextboxRangeByID(story, static_cast<int>(id), &start, &end);
      if (rc == NO_ERROR) rc = RemoveStoryRange(start, end);
      dataChangeMessage->AddFlags(DDataChangeMessage::kEditsPropagated);
      changeLog->SetFlag(DGenericChange::kEditsPropagated, true);
    }
    return rc;
  }
  auto* deletion = static_cast<DDeleteMessage*>(message);
  if (type == kMessageDeleteHeader) {
    auto* headers = static_cast<DDeleteHeaderMessage*>(message);
    if (deletion->GetEnd() < deletion->GetStart()) return generalErrInvalidParameter;
    rc = RemoveStoryRange(deletion->GetStart(), deletion->GetEnd(), kEditInternal | kEditHeaderBlocks);
    if (rc == NO_ERROR)
      rc = RemoveSectionHeaders(headers->GetSection(), headers->GetSectionCount(),
                                deletion->GetEnd() - deletion->GetStart());
    return rc;
  }
  rc = RemoveStoryRange(deletion->GetStart(), deletion->GetEnd());
  if (rc == NO_ERROR && story == kDomainFootnote)
    rc = dataChangeMessage->AddFlagForDomain(story, DataChange::kFootnoteReference);
  if (rc == NO_ERROR && story == kDomainEndnote)
    rc = dataChangeMessage->AddFlagForDomain(story, DataChange::kEndnoteReference);
  return rc;
}

BrmResult DWordModelBase::PropagateDeletions(DDeleteQueue* queue) {
  if (queue == nullptr || queue->IsEmpty()) return NO_ERROR;
  const DomainType before = domainManager->GetCurrentDomain();
  while (!queue->IsEmpty()) {
    edit_stories::TakenMessage taken;
    uint32_t channel = 0;
    BrmResult rc = queue->PopFront(&channel, &taken.message);
    if (rc == NO_ERROR && taken.message != nullptr) rc = PropogateOne(taken.message);
    if (rc != NO_ERROR) return rc;
  }
  return SetDataDomain(before);
}

BrmResult DWordModelBase::DropDeletions(DDeleteQueue* queue) {
  if (queue == nullptr) return NO_ERROR;
  BrmResult first = NO_ERROR;
  while (!queue->IsEmpty()) {
    edit_stories::TakenMessage taken;
    uint32_t channel = 0;
    BrmResult rc = queue->PopFront(&channel, &taken.message);
    if (first == NO_ERROR) first = rc;
    if (rc != NO_ERROR) break;
  }
  return first;
}

}  // namespace lettrino
