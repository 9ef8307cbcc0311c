// Pictures as the tests compare them: an oracle's picture read from a binary PPM (pdftoppm,
// ImageMagick) or a PNG, and, for a person to look at, a drawing written as a PNG or beside the
// oracle's in one PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace officina::test {

// Pixels row by row, each 0x00RRGGBB (the top byte is ignored).
struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> data;
  uint32_t At(int32_t x, int32_t y) const { return data[static_cast<size_t>(y) * width + x] & 0x00FFFFFF; }
};

// A binary PPM ("P6", comments allowed in the header, a maximum value of 255); false when the file
// cannot be read, is another kind or holds fewer pixels than its header says.
bool ReadPpm(const std::string& path, RgbImage* out);
// The same of the bytes of one.
bool ParsePpm(const std::vector<uint8_t>& bytes, RgbImage* out);

bool ReadPng(const std::string& path, RgbImage* out);
bool WritePng(const RgbImage& image, const std::string& path);

// Ours on the left, 8 grey columns, theirs on the right; grey below the lower of the two.
bool WriteSideBySide(const RgbImage& ours, const RgbImage& theirs, const std::string& path);

}  // namespace officina::test
