// Keeps, per channel, the listeners registered for it and delivers each broadcast synchronously to
// them in registration order. The manager owns neither the listeners nor the messages.
#pragma once

#include <cstdint>

#include "package/messages/IListener.h"
#include "platform/core/DList.h"

struct ListenerStorageType {
  uint32_t channel;
  IListener* listener;
  // Increases with every registration, so records of one channel are in serial order.
  uint64_t serial;
};

// Orders two records by channel: -1, 0 or 1.
int DListenerFindCompare(const ListenerStorageType& a, const ListenerStorageType& b);

class DListenerManager {
 public:
  DListenerManager() = default;
  DListenerManager(const DListenerManager&) = delete;
  DListenerManager& operator=(const DListenerManager&) = delete;

  // After every listener already registered for the channel; a listener may be registered twice.
  BrmResult RegisterListener(uint32_t channel, IListener* listener);
  // Removes the first record of that channel and listener.
  BrmResult UnregisterListener(uint32_t channel, IListener* listener);
  bool IsListenerRegistered(uint32_t channel) const;
  // Calls every listener registered for the channel when the broadcast began and still registered
  // when its turn comes, in registration order; the first non-zero result ends the broadcast.
  BrmResult BroadcastMessage(uint32_t channel, IMessage* message);

 private:
  // The index of the first record of the channel that is not older than serial, or the count.
  uint32_t FindFrom(uint32_t channel, uint64_t serial) const;

  DList<ListenerStorageType> records;
  uint64_t nextSerial = 1;
};
