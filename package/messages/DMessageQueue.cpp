/*
 * Stores messages with one reference each, taken on arrival and then passed to whoever pops them
 * or given back by Clear.
 */
#include "package/messages/DMessageQueue.h"

DMessageQueue::~DMessageQueue() { Clear(); }

BrmResult DMessageQueue::HandleMessage(uint32_t channel, IMessage* message) {
  if (message == nullptr) return generalErrInvalidParameter;
  BrmResult result = items.AddItem(MessageQueueItemType{channel, message});
  if (result != NO_ERROR) return result;
  // Taken only once the item is stored, so a failed add leaves the count as it was.
  message->AddRef();
  return NO_ERROR;
}

BrmResult DMessageQueue::PopFront(uint32_t* channel, IMessage** message) {
  if (message == nullptr) return generalErrInvalidParameter;
  MessageQueueItemType item{};
  BrmResult result = items.GetItem(0, &item);
  if (result != NO_ERROR) return result;
  result = items.DeleteItem(0);
  if (result != NO_ERROR) return result;
  // The outputs are written only after the item is deleted, so a failed call hands out no
  // reference.
  if (channel != nullptr) *channel = item.channel;
  *message = item.message;
  return NO_ERROR;
}

void DMessageQueue::Clear() {
  while (!IsEmpty()) {
    IMessage* message = nullptr;
    if (PopFront(nullptr, &message) != NO_ERROR) break;
    // PopFront handed over the queue's reference, so it is given back here.
    message->Release();
  }
}
