// Pictures as the tests compare them: an oracle's picture read from a binary PPM (pdftoppm,
// ImageMagick) or a PNG, a drawing compared loosely with the oracle's cell by cell, and, for a person
// to look at, a drawing written as a PNG or beside the oracle's in one PNG.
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

// A rectangle of pixels.
struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The image reduced by box averaging: each pixel of the result the mean, channel by channel (rounded
// down), of a cell × cell block; partial blocks at the right and bottom edges are left out. An empty
// image when cell is below 1 or larger than a side.
RgbImage BoxAverage(const RgbImage& image, int32_t cell);

// How loosely a drawing is compared with an oracle's: both reduced by BoxAverage at cell; a cell
// differs when one of its channels does by more than channelLimit; the heights may differ by up to
// heightSlack pixels (the oracle's rounding of the page), the widths by any amount (the cells both
// hold are compared).
struct CellRule {
  int32_t cell = 8;
  int32_t channelLimit = 48;
  int32_t heightSlack = 2;
};

struct CellComparison {
  bool compared = false;  // false when the heights differ beyond the slack or no whole cell is shared
  int32_t cells = 0;      // the cells compared
  int32_t masked = 0;     // the cells left out, touching a masked rectangle
  int32_t differing = 0;  // the compared cells that differ
  // At most that share of the compared cells differ.
  bool Within(double share) const { return compared && differing <= share * cells; }
};

// Ours against theirs by the rule, cells touching one of the masked rectangles left out.
CellComparison CompareCells(const RgbImage& ours, const RgbImage& theirs, const CellRule& rule,
                            const std::vector<PixelRect>& masked = {});

// Ours on the left, 8 grey columns, theirs on the right; grey below the lower of the two.
bool WriteSideBySide(const RgbImage& ours, const RgbImage& theirs, const std::string& path);

}  // namespace officina::test
