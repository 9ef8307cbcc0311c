// A read-only byte stream over memory its caller owns: how a player hands a bitmap inside a record to
// the canvas without copying it. The stream never frees the bytes it shows.
#pragma once

#include <cstdint>

#include "platform/core/IBrmStream.h"

class DPointerStream : public IBrmStream {
 public:
  DPointerStream() = default;
  ~DPointerStream() override;
  DPointerStream(const DPointerStream&) = delete;
  DPointerStream& operator=(const DPointerStream&) = delete;

  // Shows size bytes at data from position 0.
  BrmResult Init(void* data, unsigned size);

  unsigned AddRefStream() override;
  // A stream made with new deletes itself when its count reaches 0; a local one keeps its first
  // reference for its whole life.
  unsigned ReleaseStream() override;
  BrmResult Read(unsigned count, void* buffer, unsigned* done) override;
  BrmResult Write(unsigned count, const void* buffer, unsigned* done) override;
  // The position moves even when the offset lies past the end (the answer is then an invalid
  // parameter); reads there copy nothing.
  BrmResult Seek(unsigned offset, SeekMode mode) override;
  BrmResult Tell(unsigned* position) override;
  BrmResult GetSize(unsigned* size) override;
  BrmResult SetSize(unsigned size) override;
  BrmResult Copy(IBrmStream* source) override;

 private:
  unsigned refCount = 1;
  const uint8_t* bytes = nullptr;
  unsigned byteCount = 0;
  unsigned position = 0;
};
