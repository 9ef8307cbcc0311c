// A listener that only stores what it receives, in arrival order, for a component that handles its
// messages later. It holds one reference on each queued message.
#pragma once

#include <cstdint>

#include "package/messages/IListener.h"
#include "platform/core/DList.h"

struct MessageQueueItemType {
  uint32_t channel;
  IMessage* message;
};

class DMessageQueue : public IListener {
 public:
  DMessageQueue() = default;
  ~DMessageQueue() override;
  DMessageQueue(const DMessageQueue&) = delete;
  DMessageQueue& operator=(const DMessageQueue&) = delete;

  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
  // Hands the first message's reference to the caller, who releases it; channel may be null.
  BrmResult PopFront(uint32_t* channel, IMessage** message);
  bool IsEmpty() const { return items.GetCount() == 0; }
  uint32_t GetCount() const { return items.GetCount(); }
  // The queued item at index, left in the queue with its reference.
  BrmResult GetAt(uint32_t index, MessageQueueItemType* item) const { return items.GetItem(index, item); }
  void Clear();

 private:
  DList<MessageQueueItemType> items;
};
