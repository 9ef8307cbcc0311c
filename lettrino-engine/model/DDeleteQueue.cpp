/*
 * Merges deletion messages by story before they reach the base queue. The handler checks the
 * message type first, because the casts after it rely on that, then scans the queued entries: on a
 * match Absorb grows that entry in place and the new message is not queued itself, otherwise the
 * base class takes it. Text box deletions gather identifiers while the other kinds widen a
 * character range, so the two are refused as a pair.
 */
#include "lettrino-engine/model/DDeleteQueue.h"

#include "lettrino-engine/model/DeleteMessages.h"

namespace lettrino {

namespace delete_queue {

constexpr uint32_t kHeaderStory = 2;

// Grows the queued deletion by the new one of the same story.
BrmResult Absorb(DDeleteMessageBase* queued, DDeleteMessageBase* added) {
  if (queued->GetType() == kMessageDeleteTxbx) {
    if (added->GetType() != kMessageDeleteTxbx) return generalErrInvalidParameter;
    DList<uint32_t>& ids = static_cast<DDeleteTxbxMessage*>(added)->GetIdentifiers();
    uint32_t first = 0;
    if (ids.GetCount() == 0) return NO_ERROR;
    BrmResult result = ids.GetItem(0, &first);
    if (result != NO_ERROR) return result;
    return static_cast<DDeleteTxbxMessage*>(queued)->GetIdentifiers().AddItem(first);
  }
  if (added->GetType() == kMessageDeleteTxbx) return generalErrInvalidParameter;
  auto* range = static_cast<DDeleteMessage*>(queued);
  auto* next = static_cast<DDeleteMessage*>(added);
  const bool headers = queued->GetStory() == kHeaderStory && queued->GetType() == kMessageDeleteHeader;
  // The two ranges are expected to touch. With 100 to 120 queued, adding 80 to 100 gives 80 to
  // 120, and adding 120 to 150 gives 100 to 150.
  if (next->GetEnd() == range->GetStart()) {
    range->SetStart(next->GetStart());
    if (headers) static_cast<DDeleteHeaderMessage*>(queued)->GrowBackwards();
  } else {
    range->SetEnd(next->GetEnd());
    if (headers) static_cast<DDeleteHeaderMessage*>(queued)->GrowForwards();
  }
  return NO_ERROR;
}

bool IsDeletion(uint32_t type) {
  return type == kMessageDelete || type == kMessageDeleteTxbx || type == kMessageDeleteHeader;
}

}  // namespace delete_queue

BrmResult DDeleteQueue::HandleMessage(uint32_t channel, IMessage* message) {
  if (message == nullptr) return generalErrInvalidParameter;
  if (!delete_queue::IsDeletion(message->GetType())) return wdmErrBadDataListenerType;
  auto* added = static_cast<DDeleteMessageBase*>(message);
  for (uint32_t index = 0; index < GetCount(); ++index) {
    MessageQueueItemType item{};
    BrmResult result = GetAt(index, &item);
    if (result != NO_ERROR) return result;
    auto* queued = static_cast<DDeleteMessageBase*>(item.message);
    if (queued->GetStory() == added->GetStory()) return delete_queue::Absorb(queued, added);
  }
  return DMessageQueue::HandleMessage(channel, message);
}

}  // namespace lettrino
