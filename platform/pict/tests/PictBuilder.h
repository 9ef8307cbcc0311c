// Small PICT pictures built in tests: big-endian fields appended one after the other.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace officina::picttest {

struct PictBytes {
  std::vector<uint8_t> bytes;

  PictBytes& B(std::initializer_list<int> values) {
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  PictBytes& W(int v) { return B({(v >> 8) & 0xFF, v & 0xFF}); }
  PictBytes& L(uint32_t v) { return W(static_cast<int>(v >> 16)).W(static_cast<int>(v & 0xFFFF)); }
  // A rectangle as stored: top, left, bottom, right.
  PictBytes& Rect(int top, int left, int bottom, int right) { return W(top).W(left).W(bottom).W(right); }
  PictBytes& Pt(int v, int h) { return W(v).W(h); }
  PictBytes& Text(const char* text) {
    std::vector<uint8_t> chars;
    for (const char* c = text; *c != 0; ++c) chars.push_back(static_cast<uint8_t>(*c));
    bytes.push_back(static_cast<uint8_t>(chars.size()));
    bytes.insert(bytes.end(), chars.begin(), chars.end());
    return *this;
  }
  // Pads to an even length, as version-2 opcodes start.
  PictBytes& Even() {
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    return *this;
  }
  PictBytes& Append(const PictBytes& other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    return *this;
  }
};

// A version-2 picture of the frame (0, 0) - (height, width) whose opcodes follow the header opcode;
// end appends the end opcode.
inline PictBytes Version2(int width, int height, const PictBytes& opcodes, bool end = true) {
  PictBytes p;
  p.W(0).Rect(0, 0, height, width).B({0x00, 0x11, 0x02, 0xFF});
  p.W(0x0C00).W(0xFFFF).W(0xFFFF).L(0x00480000).L(0x00480000).Rect(0, 0, height, width).L(0);
  p.Append(opcodes);
  if (end) p.Even().W(0x00FF);
  return p;
}

// A version-1 picture: one-byte opcodes after 0x11 0x01.
inline PictBytes Version1(int width, int height, const PictBytes& opcodes, bool end = true) {
  PictBytes p;
  p.W(0).Rect(0, 0, height, width).B({0x11, 0x01});
  p.Append(opcodes);
  if (end) p.B({0xFF});
  return p;
}

}  // namespace officina::picttest

namespace officina::picttest {

// A pixel map of width x height at (0, 0): rowBytes with the pixel-map flag, then the PixMap fields.
inline PictBytes& PixMap(PictBytes& p, int rowBytes, int width, int height, int packType, int pixelSize,
                         int cmpCount = 1) {
  p.W(0x8000 | rowBytes).Rect(0, 0, height, width);
  p.W(0).W(packType).L(0).L(0x00480000).L(0x00480000);
  p.W(pixelSize > 8 ? 16 : 0).W(pixelSize).W(cmpCount).W(pixelSize > 8 ? 8 : pixelSize).L(0);
  return p.L(0).L(0);
}

// A colour table of the colours given as 8-bit red, green, blue triples.
inline PictBytes& ColorTable(PictBytes& p, std::initializer_list<std::initializer_list<int>> colors) {
  p.L(0).W(0).W(static_cast<int>(colors.size()) - 1);
  int index = 0;
  for (const auto& c : colors) {
    p.W(index++);
    for (int v : c) p.W(v * 257);
  }
  return p;
}

}  // namespace officina::picttest
