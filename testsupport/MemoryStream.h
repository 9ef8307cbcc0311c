// A read-only byte stream over bytes the stream holds, for tests and fuzz targets that hand pictures and
// other documents to readers. It counts its references without deleting itself, so that a test can check
// that a reader gives back every reference it took; it can also be told to fail its reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/IBrmStream.h"

namespace officina::test {

class MemoryStream : public IBrmStream {
 public:
  explicit MemoryStream(std::vector<uint8_t> data) : bytes(std::move(data)) {}
  MemoryStream(const uint8_t* data, size_t size) : bytes(data, data + size) {}

  unsigned AddRefStream() override { return static_cast<unsigned>(++refs); }
  unsigned ReleaseStream() override { return static_cast<unsigned>(refs > 0 ? --refs : 0); }
  BrmResult Read(unsigned n, void* data, unsigned* count) override {
    if (count != nullptr) *count = 0;
    if (data == nullptr || count == nullptr) return generalErrInvalidParameter;
    if (failReads) return streamErrNotAllowed;
    const size_t left = at < bytes.size() ? bytes.size() - at : 0;
    const size_t take = std::min<size_t>(n, left);
    if (take > 0) std::memcpy(data, bytes.data() + at, take);
    at += take;
    *count = static_cast<unsigned>(take);
    ++reads;
    largestRequest = std::max<size_t>(largestRequest, n);
    return NO_ERROR;
  }
  BrmResult Write(unsigned, const void*, unsigned*) override { return streamErrReadOnly; }
  BrmResult Seek(unsigned offset, SeekMode mode) override {
    const size_t base = mode == kFromStart ? 0 : (mode == kFromCurrent ? at : bytes.size());
    at = static_cast<uint32_t>(base + offset);
    return NO_ERROR;
  }
  BrmResult Tell(unsigned* position) override {
    if (position == nullptr) return generalErrInvalidParameter;
    *position = static_cast<unsigned>(at);
    return NO_ERROR;
  }
  BrmResult GetSize(unsigned* size) override {
    if (size == nullptr) return generalErrInvalidParameter;
    *size = static_cast<unsigned>(bytes.size());
    return NO_ERROR;
  }
  BrmResult SetSize(unsigned) override { return streamErrReadOnly; }
  BrmResult Copy(IBrmStream*) override { return streamErrReadOnly; }

  std::vector<uint8_t> bytes;
  size_t at = 0;
  int refs = 1;
  int reads = 0;
  size_t largestRequest = 0;  // the most bytes one read asked for
  bool failReads = false;
};

}  // namespace officina::test
