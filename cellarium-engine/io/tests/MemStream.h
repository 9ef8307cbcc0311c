// A brm_io over a std::vector for the stream-layer tests and the fuzz targets, counting the calls it
// serves. Fuzz targets cap its growth so that a damaged input cannot ask for gigabytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/os/OsMemory.h"

namespace officina::test {

struct MemStream {
  std::vector<uint8_t> bytes;
  int reads = 0;
  int writes = 0;
  int fail_writes_after = -1;  // writes that succeed before every later one fails
  size_t limit = SIZE_MAX;     // the largest size writes and size changes may reach

  static unsigned Read(void* c, void* buffer, unsigned length, unsigned offset, BrmResult* error) {
    auto* s = static_cast<MemStream*>(c);
    ++s->reads;
    if (offset >= s->bytes.size()) {
      if (length && error) *error = vfileErrEOF;
      return 0;
    }
    unsigned n = std::min<size_t>(length, s->bytes.size() - offset);
    std::memcpy(buffer, s->bytes.data() + offset, n);
    if (n < length && error) *error = vfileErrEOF;
    return n;
  }
  static unsigned Write(void* c, const void* data, unsigned length, unsigned offset, BrmResult* error) {
    auto* s = static_cast<MemStream*>(c);
    if (s->fail_writes_after == 0 || size_t(offset) + length > s->limit) {
      if (error) *error = vfileErrOutOfStorageSpace;
      return 0;
    }
    if (s->fail_writes_after > 0) --s->fail_writes_after;
    ++s->writes;
    if (size_t(offset) + length > s->bytes.size()) s->bytes.resize(size_t(offset) + length, 0xEE);
    std::memcpy(s->bytes.data() + offset, data, length);
    return length;
  }
  static unsigned Size(void* c) { return static_cast<unsigned>(static_cast<MemStream*>(c)->bytes.size()); }
  // Grown bytes are deliberately not zero, as a compound-file stream's new sectors are not.
  static BrmResult ChangeSize(void* c, unsigned size) {
    auto* s = static_cast<MemStream*>(c);
    if (size > s->limit) return vfileErrOutOfStorageSpace;
    s->bytes.resize(size, 0xEE);
    return NO_ERROR;
  }

  brm_io Io(bool writable = true) {
    brm_io io{Read, nullptr, Size, nullptr, nullptr, this};
    if (writable) {
      io.write = Write;
      io.change_size = ChangeSize;
    }
    return io;
  }
};

inline brm_mem SystemMem() {
  brm_mem mem;
  cel_os_get_mem(&mem);
  return mem;
}

// Memory callbacks that report a fixed amount of available memory and can refuse large blocks.
struct LimitedMem {
  uint64_t available = 0;
  size_t largest = SIZE_MAX;
  static void* Alloc(void* c, size_t n) { return n > static_cast<LimitedMem*>(c)->largest ? nullptr : std::malloc(n); }
  static void Free(void*, void* p) { std::free(p); }
  static void* Realloc(void* c, void* p, size_t n) { return n > static_cast<LimitedMem*>(c)->largest ? nullptr : std::realloc(p, n); }
  static uint64_t Available(void* c) { return static_cast<LimitedMem*>(c)->available; }
  brm_mem Mem() { return brm_mem{Alloc, Free, Realloc, Available, this, nullptr}; }
};

}  // namespace officina::test
