// What the sprm tests share: a writable in-memory data stream, a provider over it with fixed style,
// list and font ranges, and byte helpers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "lettrino-engine/store/sprm/ISprmInfoProvider.h"
#include "platform/core/IBrmShiftStream.h"
#include "platform/core/VString.h"

namespace lettrino::test {

// Reads and writes share the single position `at`, which may lie past the end. Reference counts
// are kept but never free the object, because it lives as a member of its provider.
class MemoryShiftStream : public IBrmShiftStream {
 public:
  unsigned AddRefStream() override { return ++refs; }
  unsigned ReleaseStream() override { return refs > 0 ? --refs : 0; }
  // A read at or past the end succeeds with a count of 0, so callers must look at count to notice
  // a short read.
  BrmResult Read(unsigned n, void* data, unsigned* count) override {
    const size_t left = at < bytes.size() ? bytes.size() - at : 0;
    const size_t take = std::min<size_t>(n, left);
    if (take) std::memcpy(data, bytes.data() + at, take);
    at += take;
    *count = unsigned(take);
    return NO_ERROR;
  }
  BrmResult Write(unsigned n, const void* data, unsigned* count) override {
    // Growing from beyond the end fills the gap with zeros: with 3 bytes and at = 4, writing 2
    // bytes leaves a zero at offset 3 and a size of 6.
    if (at + n > bytes.size()) bytes.resize(at + n);
    if (n) std::memcpy(bytes.data() + at, data, n);
    at += n;
    *count = n;
    return NO_ERROR;
  }
  BrmResult Seek(unsigned offset, SeekMode mode) override {
    at = (mode == kFromCurrent ? at : mode == kFromEnd ? bytes.size() : 0) + offset;
    return NO_ERROR;
  }
  BrmResult Tell(unsigned* position) override {
    *position = unsigned(at);
    return NO_ERROR;
  }
  BrmResult GetSize(unsigned* size) override {
    *size = unsigned(bytes.size());
    return NO_ERROR;
  }
  BrmResult SetSize(unsigned size) override {
    bytes.resize(size);
    return NO_ERROR;
  }
  BrmResult Copy(IBrmStream*) override { return generalErrNotImplemented; }
  // Insert and Delete clamp the position to the end and leave `at` where it was; Delete also
  // clamps the number of bytes.
  BrmResult Insert(unsigned n, const void* data) override {
    bytes.insert(bytes.begin() + long(std::min(at, bytes.size())), static_cast<const uint8_t*>(data),
                 static_cast<const uint8_t*>(data) + n);
    return NO_ERROR;
  }
  BrmResult Delete(unsigned n) override {
    const size_t from = std::min(at, bytes.size());
    bytes.erase(bytes.begin() + long(from), bytes.begin() + long(std::min(bytes.size(), from + n)));
    return NO_ERROR;
  }

  std::vector<uint8_t> bytes;
  size_t at = 0;
  unsigned refs = 1;
};

// Owns the data stream and hands out plain pointers to it, so the provider must outlive their use.
// The public fields let a test preset the stream or inspect it directly.
class FakeSprmProvider : public ISprmInfoProvider {
 public:
  IBrmShiftStream* CreateDataStream() override {
    hasData = true;
    return &data;
  }
  IBrmShiftStream* GetDataStream() override { return hasData ? &data : nullptr; }
  unsigned GetMaxILfo() override { return maxIlfo; }
  unsigned GetMaxStyleIndex() override { return styleCount; }
  BrmResult FindFont(VString* name, unsigned int* index) override {
    // A null name, or one without a narrow string, matches no font, and index is then left
    // untouched.
    const char* text = name ? name->GetNarrowStringPointer() : nullptr;
    for (unsigned i = 0; i < fonts.size(); ++i) {
      if (text && std::strcmp(text, fonts[i]) == 0) {
        *index = i;
        return NO_ERROR;
      }
    }
    return generalErrItemNotFound;
  }
  // The offset of 100 keeps a style index and its istd from being mistaken for each other.
  unsigned GetIstdFromStyleIndex(unsigned int index) override { return index + 100; }

  MemoryShiftStream data;
  bool hasData = false;
  unsigned maxIlfo = 5;
  unsigned styleCount = 20;
  std::vector<const char*> fonts = {"Times New Roman", "Symbol", "Arial"};
};

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One sprm: opcode then operand bytes.
inline Bytes Sprm(unsigned opcode, Bytes operand = {}) {
  // The opcode goes in low byte first, so 0xD608 becomes 08 D6.
  Bytes b = {uint8_t(opcode), uint8_t(opcode >> 8)};
  b.insert(b.end(), operand.begin(), operand.end());
  return b;
}

// Negative values come out in two's complement: -108 gives 94 FF.
inline Bytes Le16(int v) { return {uint8_t(v), uint8_t(unsigned(v) >> 8)}; }
inline Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

}  // namespace lettrino::test
