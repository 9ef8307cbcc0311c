// Sent before the bytes of a stream move: a region changes length.
#pragma once

#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamNotifyMessage.h"

class DSizeNotifyMessage : public DStreamNotifyMessage {
 public:
  DSizeNotifyMessage() : DStreamNotifyMessage(kMessageSizeNotify) {}

 protected:
  ~DSizeNotifyMessage() override = default;
};
