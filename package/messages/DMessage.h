// The base of every concrete message: a type and a reference count. The sender creates a message
// with one reference; whoever keeps it adds its own.
#pragma once

#include <cstdint>

#include "package/messages/IMessage.h"

class DMessage : public IMessage {
 public:
  explicit DMessage(uint32_t type) : type(type), refCount(1) {}
  DMessage(const DMessage&) = delete;
  DMessage& operator=(const DMessage&) = delete;

  unsigned GetType() override { return type; }
  void AddRef() override { ++refCount; }
  void Release() override;
  uint32_t GetRefCount() const { return refCount; }

 protected:
  ~DMessage() override = default;

 private:
  uint32_t type;
  uint32_t refCount;
};
