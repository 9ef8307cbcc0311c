// Collects the deletions of whole story entries that one edit causes, at most one pending deletion
// per story: a later deletion of the same story is absorbed into the queued one, which grows to
// cover it (one contiguous range, or one list of text boxes).
#pragma once

#include "package/messages/DMessageQueue.h"

namespace lettrino {

class DDeleteQueue : public DMessageQueue {
 public:
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
};

}  // namespace lettrino
