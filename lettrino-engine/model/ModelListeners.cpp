/*
 * Registers a model's listeners on their channels and records each success, so that Unregister can
 * undo a partly failed Register as well as a full one. Register first drops the previous set, so
 * the record never mixes two.
 */
#include "lettrino-engine/model/ModelListeners.h"

#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

BrmResult ModelListeners::Add(DListenerManager* manager, uint32_t channel, IListener* listener) {
  BrmResult result = manager->RegisterListener(channel, listener);
  if (result == NO_ERROR) registered.emplace_back(channel, listener);
  return result;
}

BrmResult ModelListeners::Register(DListenerManager* manager, IListener* fib, IListener* deleteQueue,
                                   IListener* messenger, std::initializer_list<IListener*> streams) {
  // Runs before the null check, so a null manager also empties the record.
  Unregister(manager);
  if (manager == nullptr) return generalErrNotInitialized;
  BrmResult result = Add(manager, kChannelStreamShift, fib);
  // A failure skips the later steps, but the earlier registrations stay active and recorded.
  if (result == NO_ERROR) result = Add(manager, kChannelDeletion, deleteQueue);
  if (result == NO_ERROR) result = Add(manager, kChannelStreamShift, messenger);
  // The streams' free blocks follow the moves of their bytes.
  for (IListener* stream : streams)
    if (result == NO_ERROR && stream != nullptr) result = Add(manager, kChannelStreamShift, stream);
  if (result == NO_ERROR) result = Add(manager, kChannelChange, messenger);
  return result;
}

void ModelListeners::Unregister(DListenerManager* manager) {
  if (manager != nullptr)
    for (const auto& [channel, listener] : registered) manager->UnregisterListener(channel, listener);
  registered.clear();
}

}  // namespace lettrino
