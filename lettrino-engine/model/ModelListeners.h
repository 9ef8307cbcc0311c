// The listeners a word model registers with its extender's listener manager, whatever its format:
// the file information block follows stream shifts, the delete queue deletions, the data messenger
// stream shifts and changes, and the working streams given the moves of their bytes. What was
// registered is remembered, so that exactly that is unregistered.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/core/ResultCodes.h"

class DListenerManager;
class IListener;

namespace lettrino {

class ModelListeners {
 public:
  // Unregisters what was registered, then registers fib (stream shifts), deleteQueue (deletions),
  // messenger (stream shifts), every stream not null (stream shifts) and messenger (changes), in
  // that order, stopping at the first failure. A null manager is generalErrNotInitialized.
  BrmResult Register(DListenerManager* manager, IListener* fib, IListener* deleteQueue, IListener* messenger,
                     std::initializer_list<IListener*> streams);
  // Unregisters what was registered from manager (the one Register was given, while it lives); a
  // null manager only forgets it.
  void Unregister(DListenerManager* manager);
  bool IsListening() const { return !registered.empty(); }

 private:
  BrmResult Add(DListenerManager* manager, uint32_t channel, IListener* listener);

  std::vector<std::pair<uint32_t, IListener*>> registered;
};

}  // namespace lettrino
