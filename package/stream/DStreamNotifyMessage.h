// What a buffered stream announces about a region of its stream: the region's origin, the change in
// length, the stream and the buffer's data identifier. The buffer fills the same message anew
// before every broadcast.
#pragma once

#include <cstdint>

#include "package/messages/DMessage.h"

class IBrmShiftStream;

class DStreamNotifyMessage : public DMessage {
 public:
  void Set(uint32_t newOrigin, int32_t newChange, IBrmShiftStream* newStream, uint32_t newIdentifier) {
    origin = newOrigin;
    change = newChange;
    stream = newStream;
    dataIdentifier = newIdentifier;
  }
  uint32_t GetOrigin() const { return origin; }
  int32_t GetChange() const { return change; }
  IBrmShiftStream* GetStream() const { return stream; }
  uint32_t GetDataIdentifier() const { return dataIdentifier; }

 protected:
  explicit DStreamNotifyMessage(uint32_t type) : DMessage(type) {}
  ~DStreamNotifyMessage() override = default;

 private:
  uint32_t origin = 0;
  int32_t change = 0;
  IBrmShiftStream* stream = nullptr;
  uint32_t dataIdentifier = 0;
};
