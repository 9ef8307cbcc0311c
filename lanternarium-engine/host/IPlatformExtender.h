// The presentation engine's door to the device: what the models see (IPlatformModelExtender) and
// what the engine's views add: reference counting, the compound-file streams, the scroll-bar
// manager and the class factory.
#pragma once

#include "package/host/IPlatformModelExtender.h"
#include "platform/core/ResultCodes.h"

class IBrmOleStreamStream;
class ILinuxClassFactory;

namespace lanternarium {

class DOrlaScrollbarManager;

class IPlatformExtender : public IPlatformModelExtender {
 public:
  // The new count.
  virtual int AddRef() = 0;
  // The new count; at 0 the extender destroys itself.
  virtual int Release() = 0;
  // A new compound-file stream over memory from the class factory, owned by the caller.
  virtual BrmResult CreateOleStreamStream(IBrmOleStreamStream** out) = 0;
  // The engine passes none, so its views draw no scroll bars.
  virtual DOrlaScrollbarManager* GetScrollbarManager() = 0;
  // No reference is added.
  virtual ILinuxClassFactory* GetClassFactory() = 0;

 protected:
  ~IPlatformExtender() = default;
};

}  // namespace lanternarium
