#include "package/messages/DListenerManager.h"

int DListenerFindCompare(const ListenerStorageType& a, const ListenerStorageType& b) {
  if (a.channel < b.channel) return -1;
  return a.channel > b.channel ? 1 : 0;
}

BrmResult DListenerManager::RegisterListener(uint32_t channel, IListener* listener) {
  if (listener == nullptr) return generalErrInvalidParameter;
  BrmResult result = records.AddItem(ListenerStorageType{channel, listener, nextSerial}, DListenerFindCompare);
  if (result == NO_ERROR) ++nextSerial;
  return result;
}

BrmResult DListenerManager::UnregisterListener(uint32_t channel, IListener* listener) {
  if (listener == nullptr) return generalErrInvalidParameter;
  uint32_t index = 0;
  if (!records.BinarySearch(DListenerFindCompare, ListenerStorageType{channel, nullptr, 0}, &index))
    return generalErrInvalidParameter;
  for (; index < records.GetCount(); ++index) {
    const ListenerStorageType* record = records.ElementAt(index);
    if (record == nullptr || record->channel != channel) break;
    if (record->listener == listener) return records.DeleteItem(index);
  }
  return generalErrInvalidParameter;
}

bool DListenerManager::IsListenerRegistered(uint32_t channel) const {
  return records.BinarySearch(DListenerFindCompare, ListenerStorageType{channel, nullptr, 0}, nullptr);
}

uint32_t DListenerManager::FindFrom(uint32_t channel, uint64_t serial) const {
  uint32_t index = 0;
  if (!records.BinarySearch(DListenerFindCompare, ListenerStorageType{channel, nullptr, 0}, &index))
    return records.GetCount();
  for (; index < records.GetCount(); ++index) {
    const ListenerStorageType* record = records.ElementAt(index);
    if (record == nullptr || record->channel != channel) return records.GetCount();
    if (record->serial >= serial) return index;
  }
  return index;
}

// Records of a channel are in serial order, so the next listener due is the first record of the
// channel with a serial above the one called last. Serials from the broadcast's start on belong to
// listeners registered during it, which this broadcast does not reach. Records added or removed on
// any channel, this one included, neither skip nor repeat a listener.
BrmResult DListenerManager::BroadcastMessage(uint32_t channel, IMessage* message) {
  const uint64_t end = nextSerial;
  uint32_t index = FindFrom(channel, 0);
  while (index < records.GetCount()) {
    const ListenerStorageType* record = records.ElementAt(index);
    if (record == nullptr || record->channel != channel || record->serial >= end) return NO_ERROR;
    const uint64_t called = record->serial;
    BrmResult result = record->listener->HandleMessage(channel, message);
    if (result != NO_ERROR) return result;
    const ListenerStorageType* after = records.ElementAt(index);
    if (after != nullptr && after->serial == called) {
      ++index;
    } else {
      index = FindFrom(channel, called + 1);
    }
  }
  return NO_ERROR;
}
