// One rendered character as the fonts hand it to the canvases: a header followed by 4-bit coverage
// samples, two pixels a byte with the even column in the high nibble, rows from top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>

struct DBrmGrayMap {
  uint32_t reserved;
  int32_t size;  // bytes of the whole record, header and pixels
  int16_t left;  // x of the leftmost column from the pen position
  int16_t top;   // rows from the baseline up to the top row
  int16_t advanceX;
  int16_t advanceY;
  int32_t advanceXFixed;  // 16.16 pixels
  int32_t advanceYFixed;
  int16_t width;
  int16_t height;
  int16_t bytesPerRow;
  uint8_t embedded;  // 1 when the glyph came from a bitmap stored in the font
  uint8_t firstPixels;

  uint8_t* Pixels() { return &firstPixels; }
  const uint8_t* Pixels() const { return &firstPixels; }

  // The sample (0 transparent .. 15 full) at a column and row inside the map.
  uint8_t SampleAt(int x, int y) const {
    uint8_t byte = Pixels()[static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow) +
                            static_cast<size_t>(x) / 2];
    return (x % 2 == 0) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0F);
  }
};

constexpr size_t kBrmGrayMapHeaderSize = offsetof(DBrmGrayMap, firstPixels);
