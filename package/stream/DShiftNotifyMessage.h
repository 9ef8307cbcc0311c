// Sent after the bytes of a stream moved: everything after a region moved by the change.
#pragma once

#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamNotifyMessage.h"

class DShiftNotifyMessage : public DStreamNotifyMessage {
 public:
  DShiftNotifyMessage() : DStreamNotifyMessage(kMessageShiftNotify) {}

 protected:
  ~DShiftNotifyMessage() override = default;
};
