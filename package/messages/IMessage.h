// A reference-counted notice broadcast on a listener channel.
#pragma once

class IMessage {
 public:
  virtual unsigned GetType() = 0;
  virtual void AddRef() = 0;
  // Deletes the message when the last reference goes.
  virtual void Release() = 0;

 protected:
  virtual ~IMessage() = default;
};
