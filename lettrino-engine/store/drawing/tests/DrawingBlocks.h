// Test support: drawing record blocks built by hand, and a drawing tree read over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/store/drawing/DEscherLayer.h"
#include "lettrino-engine/store/tests/support/StoredBytes.h"
#include "lettrino-engine/store/tests/support/TempStream.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes Le32(uint32_t value) {
  Bytes out;
  PutLe32(&out, value);
  return out;
}

// A record: header (version, instance, type; the data's length unless given) and its data.
inline Bytes Record(uint16_t type, const Bytes& data, uint16_t instance = 0, uint8_t version = 0,
                    int64_t length = -1) {
  Bytes out;
  PutLe32(&out, static_cast<uint32_t>(version & 0xF) | (static_cast<uint32_t>(instance & 0xFFF) << 4) |
                    (static_cast<uint32_t>(type) << 16));
  PutLe32(&out, length < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(length));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline Bytes Container(uint16_t type, std::initializer_list<Bytes> children, uint16_t instance = 0) {
  return Record(type, Join(children), instance, 0xF);
}
inline Bytes Dgg(std::initializer_list<Bytes> children) { return Container(escher::kDggContainer, children); }
inline Bytes Bstore(std::initializer_list<Bytes> children) {
  return Container(escher::kBstoreContainer, children, static_cast<uint16_t>(children.size()));
}
inline Bytes Dg(std::initializer_list<Bytes> children) { return Container(escher::kDgContainer, children); }
inline Bytes Spgr(std::initializer_list<Bytes> children) { return Container(escher::kSpgrContainer, children); }
inline Bytes Sp(std::initializer_list<Bytes> children) { return Container(escher::kSpContainer, children); }

inline Bytes Fsp(uint32_t spid, uint32_t flags = 0xA00) {
  return Record(escher::kFSP, Join({Le32(spid), Le32(flags)}), 75, 2);
}
// Properties (id, value); count claims that many entries when not negative.
inline Bytes Fopt(std::vector<std::pair<uint16_t, uint32_t>> properties, int count = -1) {
  Bytes data;
  for (const auto& [id, value] : properties) {
    PutLe16(&data, id);
    PutLe32(&data, value);
  }
  return Record(escher::kFOPT, data, static_cast<uint16_t>(count < 0 ? properties.size() : count), 3);
}
inline Bytes Picture(uint32_t blipIndex) { return Fopt({{0x007F, 0x00800080}, {0x4104, blipIndex}}); }
inline Bytes ClientTextbox(uint32_t id) { return Record(escher::kClientTextbox, Le32(id)); }
inline Bytes ChildAnchor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Record(escher::kChildAnchor, Join({Le32(static_cast<uint32_t>(left)), Le32(static_cast<uint32_t>(top)),
                                            Le32(static_cast<uint32_t>(right)), Le32(static_cast<uint32_t>(bottom))}));
}
// A blip store entry with its picture offset, and the picture record that follows it when given.
inline Bytes Fbse(uint32_t foDelay, const Bytes& blip = {}) {
  Bytes entry(36, 0);
  entry[0] = entry[1] = 6;
  entry[24] = 1;
  for (int i = 0; i < 4; ++i) entry[28 + i] = static_cast<uint8_t>(foDelay >> (8 * i));
  entry.insert(entry.end(), blip.begin(), blip.end());
  return Record(escher::kFBSE, entry, 6, 2);
}

// A drawing tree read over bytes in a stream of their own; the buffer's region is regionLength bytes
// (all of them unless given) and the block's length blockLength (the region's unless given).
struct DrawingBlock {
  explicit DrawingBlock(const Bytes& bytes, int64_t regionLength = -1, int64_t blockLength = -1) : stream(bytes) {
    const uint32_t region = regionLength < 0 ? static_cast<uint32_t>(bytes.size()) : static_cast<uint32_t>(regionLength);
    EXPECT_EQ(buffer.Load(stream.stream, nullptr, 50, 0, region, DStreamBuffer::kMinBufferSize, 100), NO_ERROR);
    wdMSOFBH block;
    block.length = blockLength < 0 ? region : static_cast<uint32_t>(blockLength);
    initResult = layer.Init(&buffer, 0, 0, block);
  }

  TempStream stream;
  DStreamBuffer buffer;
  DEscherLayer layer;
  BrmResult initResult = NO_ERROR;
};

// The tree's shape: each node's record type in hex, children in parentheses.
std::string DescribeDrawingTree(const DContainer& container);

}  // namespace lettrino::test
