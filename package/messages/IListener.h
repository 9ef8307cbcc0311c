// Something that receives the messages broadcast on the channels it registered for.
#pragma once

#include <cstdint>

#include "package/messages/IMessage.h"
#include "platform/core/ResultCodes.h"

class IListener {
 public:
  virtual ~IListener() = default;
  // A type the listener does not handle gives wdmErrBadDataListenerType.
  virtual BrmResult HandleMessage(uint32_t channel, IMessage* message) = 0;
};
