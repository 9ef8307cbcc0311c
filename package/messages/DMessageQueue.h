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
  void Clear();

 private:
  DList<MessageQueueItemType> items;
};
