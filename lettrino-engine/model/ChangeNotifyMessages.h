// The content-free notices of channel 2003: flush, start and end of a change.
#pragma once

#include "package/messages/DMessage.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

class DFlushNotifyMessage : public DMessage {
 public:
  DFlushNotifyMessage() : DMessage(kMessageFlushNotify) {}
};

class DStartChangeNotifyMessage : public DMessage {
 public:
  DStartChangeNotifyMessage() : DMessage(kMessageStartChangeNotify) {}
};

class DEndChangeNotifyMessage : public DMessage {
 public:
  DEndChangeNotifyMessage() : DMessage(kMessageEndChangeNotify) {}
};

}  // namespace lettrino
