// Sequential reading of a picture stream through a small buffer, so that decoders reading a byte at a
// time do not make one stream call per byte. It reads from wherever the stream stands.
#pragma once

#include <cstdint>

#include "platform/core/IBrmStream.h"

class DStreamBytes {
 public:
  void Bind(IBrmStream* source) {
    stream = source;
    at = filled = 0;
  }
  // Up to n bytes into out; *got tells how many. Running out of data is no failure.
  BrmResult Read(uint8_t* out, unsigned n, unsigned* got);
  // One byte; *got is false at the end of the data.
  BrmResult Byte(uint8_t* out, bool* got);
  // Passes over n bytes.
  BrmResult Skip(uint64_t n);

 private:
  BrmResult Fill();

  IBrmStream* stream = nullptr;
  uint8_t buffer[4096];
  unsigned at = 0;
  unsigned filled = 0;
};
