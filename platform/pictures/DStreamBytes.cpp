/*
 * Serves reads and skips from a small buffer that Fill reloads from the stream once it is used up.
 * A Fill that brings nothing marks the end of the data, at which Read and Skip stop with success,
 * so only Read's count shows a shortfall.
 */
#include "platform/pictures/DStreamBytes.h"

#include <cstring>

BrmResult DStreamBytes::Fill() {
  at = filled = 0;
  if (stream == nullptr) return generalErrInvalidParameter;
  unsigned count = 0;
  BrmResult result = stream->Read(sizeof(buffer), buffer, &count);
  if (result != NO_ERROR) return result;
  // A reported count larger than the buffer is treated as the end of the data, which keeps filled
  // within bounds.
  filled = count <= sizeof(buffer) ? count : 0;
  return NO_ERROR;
}

BrmResult DStreamBytes::Read(uint8_t* out, unsigned n, unsigned* got) {
  *got = 0;
  while (*got < n) {
    if (at == filled) {
      BrmResult result = Fill();
      if (result != NO_ERROR) return result;
      if (filled == 0) break;
    }
    unsigned take = n - *got < filled - at ? n - *got : filled - at;
    std::memcpy(out + *got, buffer + at, take);
    at += take;
    *got += take;
  }
  return NO_ERROR;
}

BrmResult DStreamBytes::Byte(uint8_t* out, bool* got) {
  unsigned count = 0;
  BrmResult result = Read(out, 1, &count);
  *got = count == 1;
  return result;
}

BrmResult DStreamBytes::Skip(uint64_t n) {
  while (n > 0) {
    if (at == filled) {
      BrmResult result = Fill();
      if (result != NO_ERROR) return result;
      if (filled == 0) return NO_ERROR;
    }
    unsigned take = n < filled - at ? static_cast<unsigned>(n) : filled - at;
    at += take;
    n -= take;
  }
  return NO_ERROR;
}
