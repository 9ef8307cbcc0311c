/*
 * Reads pictures into RgbImage, compares them and writes them out, using cairo for PNG files and
 * its own parser for binary PPM. A comparison shrinks both pictures to block means and then counts
 * the blocks whose channels lie too far apart, so that small shifts in single pixels weigh little.
 * Readers report failure by returning false, and a comparison that could not be made comes back
 * with compared left false.
 */
#include "testsupport/ImageCompare.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

constexpr int32_t kGap = 8;
constexpr uint32_t kGapGrey = 0xC0C0C0;
// Larger sides are no picture a test compares.
constexpr uint32_t kMostSide = 1u << 15;

// The next blank-separated field of a PPM header, skipping comments; false at the end of the bytes.
bool NextField(const std::vector<uint8_t>& bytes, size_t* at, std::string* field) {
  // Blanks and comments may alternate any number of times before a field, so the loop goes on
  // until it meets neither. A comment's closing newline is taken as a blank on the next pass.
  while (*at < bytes.size()) {
    if (std::isspace(bytes[*at])) {
      ++*at;
    } else if (bytes[*at] == '#') {
      while (*at < bytes.size() && bytes[*at] != '\n') ++*at;
    } else {
      break;
    }
  }
  // At the end of the bytes the field stays empty, which gives the false result. The limit of 16
  // characters keeps a run of binary data from being gathered as one long field.
  field->clear();
  while (*at < bytes.size() && !std::isspace(bytes[*at]) && field->size() < 16) field->push_back(char(bytes[(*at)++]));
  return !field->empty();
}

bool Number(const std::string& field, uint32_t* value) {
  // Nine digits give at most 999999999, which fits in 32 bits, so the multiplication below cannot
  // overflow.
  if (field.empty() || field.size() > 9) return false;
  *value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + uint32_t(c - '0');
  }
  return true;
}

// A cairo picture of the image's pixels, to be destroyed by the caller.
cairo_surface_t* Surface(const RgbImage& image) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  // On failure cairo hands back a surface in an error state, not null. It is returned as it is,
  // for WriteSurface to check and destroy.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // The stride is in bytes and may be larger than four times the width, so rows are found through
  // it.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int32_t x = 0; x < image.width; ++x) row[x] = image.At(x, y);
  }
  // Cairo has to be told that the pixels were changed behind its back, just as the flush had to
  // come before touching them.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Takes over the surface and destroys it whether or not the writing succeeds.
bool WriteSurface(cairo_surface_t* surface, const std::string& path) {
  const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                       cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace

bool ParsePpm(const std::vector<uint8_t>& bytes, RgbImage* out) {
  size_t at = 0;
  std::string field;
  uint32_t width = 0, height = 0, maximum = 0;
  if (!NextField(bytes, &at, &field) || field != "P6") return false;
  if (!NextField(bytes, &at, &field) || !Number(field, &width) || width == 0 || width > kMostSide) return false;
  if (!NextField(bytes, &at, &field) || !Number(field, &height) || height == 0 || height > kMostSide) return false;
  if (!NextField(bytes, &at, &field) || !Number(field, &maximum) || maximum != 255) return false;
  // One blank ends the header.
  ++at;
  const size_t count = size_t(width) * height;
  // If the header ends with the bytes, at is now one past the size. Testing that first keeps the
  // subtraction from wrapping around. A 2 × 2 picture needs 12 bytes here; further bytes are
  // ignored.
  if (at > bytes.size() || bytes.size() - at < count * 3) return false;
  out->width = int32_t(width);
  out->height = int32_t(height);
  out->data.resize(count);
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* p = &bytes[at + 3 * k];
    // The bytes 12 34 56 (hex) become 0x123456.
    out->data[k] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return true;
}

bool ReadPpm(const std::string& path, RgbImage* out) {
  std::vector<uint8_t> bytes;
  return ReadFileBytes(path, &bytes) && ParsePpm(bytes, out);
}

bool ReadPng(const std::string& path, RgbImage* out) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  out->width = cairo_image_surface_get_width(image);
  out->height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  out->data.resize(static_cast<size_t>(out->width) * out->height);
  for (int32_t y = 0; y < out->height; ++y) {
    // Four bytes a pixel match cairo's RGB24 and ARGB32 layouts. Rows are copied one by one
    // because the target has no padding between them; the top byte comes along and is masked off
    // by At.
    std::memcpy(&out->data[static_cast<size_t>(y) * out->width], data + static_cast<size_t>(y) * stride,
                static_cast<size_t>(out->width) * 4);
  }
  cairo_surface_destroy(image);
  return true;
}

bool WritePng(const RgbImage& image, const std::string& path) { return WriteSurface(Surface(image), path); }

RgbImage BoxAverage(const RgbImage& image, int32_t cell) {
  RgbImage reduced;
  if (cell < 1 || cell > image.width || cell > image.height) return reduced;
  // With cell 8, a 100 × 50 picture becomes 12 × 6, leaving out the last 4 columns and 2 rows.
  reduced.width = image.width / cell;
  reduced.height = image.height / cell;
  reduced.data.reserve(static_cast<size_t>(reduced.width) * reduced.height);
  const uint32_t n = static_cast<uint32_t>(cell) * static_cast<uint32_t>(cell);
  for (int32_t cy = 0; cy < reduced.height; ++cy) {
    for (int32_t cx = 0; cx < reduced.width; ++cx) {
      uint64_t r = 0, g = 0, b = 0;
      for (int32_t y = cy * cell; y < (cy + 1) * cell; ++y) {
        for (int32_t x = cx * cell; x < (cx + 1) * cell; ++x) {
          const uint32_t p = image.At(x, y);
          r += p >> 16 & 0xFF;
          g += p >> 8 & 0xFF;
          b += p & 0xFF;
        }
      }
      // Each mean is at most 255, so the shifted channels cannot run into one another. A red sum
      // of 1000 over 64 pixels gives 15.
      reduced.data.push_back(static_cast<uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n)));
    }
  }
  return reduced;
}

namespace {

bool ChannelsDiffer(uint32_t a, uint32_t b, int32_t limit) {
  for (int shift : {0, 8, 16}) {
    // The limit itself still passes: with 48, channels 100 and 148 agree while 100 and 149 differ.
    if (std::abs(static_cast<int32_t>(a >> shift & 0xFF) - static_cast<int32_t>(b >> shift & 0xFF)) > limit) return true;
  }
  return false;
}

bool Touches(const PixelRect& cell, const std::vector<PixelRect>& rects) {
  for (const PixelRect& r : rects) {
    // Rectangles that merely share an edge do not touch: a cell over columns 0 to 7 is clear of a
    // rectangle starting at column 8.
    if (cell.x < r.x + r.width && r.x < cell.x + cell.width && cell.y < r.y + r.height && r.y < cell.y + cell.height)
      return true;
  }
  return false;
}

}  // namespace

CellComparison CompareCells(const RgbImage& ours, const RgbImage& theirs, const CellRule& rule,
                            const std::vector<PixelRect>& masked) {
  CellComparison o;
  if (std::abs(ours.height - theirs.height) > rule.heightSlack) return o;
  const RgbImage a = BoxAverage(ours, rule.cell), b = BoxAverage(theirs, rule.cell);
  // Both pictures are aligned at the top left, and just the cells present in both are visited.
  const int32_t across = std::min(a.width, b.width), down = std::min(a.height, b.height);
  if (across == 0 || down == 0) return o;
  o.compared = true;
  for (int32_t cy = 0; cy < down; ++cy) {
    for (int32_t cx = 0; cx < across; ++cx) {
      // Masks are given in pixels of the full picture, so the cell is scaled back: with cell 8,
      // cell (2, 1) starts at pixel (16, 8).
      if (Touches(PixelRect{cx * rule.cell, cy * rule.cell, rule.cell, rule.cell}, masked)) {
        ++o.masked;
        continue;
      }
      ++o.cells;
      o.differing += ChannelsDiffer(a.At(cx, cy), b.At(cx, cy), rule.channelLimit);
    }
  }
  return o;
}

bool WriteSideBySide(const RgbImage& ours, const RgbImage& theirs, const std::string& path) {
  RgbImage both;
  both.width = ours.width + kGap + theirs.width;
  both.height = std::max(ours.height, theirs.height);
  // The grey fill comes first, so the gap and the area below the shorter picture need no drawing
  // of their own. Widths 100 and 90 give 198 columns, with theirs starting at column 108.
  both.data.assign(static_cast<size_t>(both.width) * both.height, kGapGrey);
  for (int32_t y = 0; y < both.height; ++y) {
    uint32_t* row = &both.data[static_cast<size_t>(y) * both.width];
    for (int32_t x = 0; x < ours.width && y < ours.height; ++x) row[x] = ours.At(x, y);
    for (int32_t x = 0; x < theirs.width && y < theirs.height; ++x) row[ours.width + kGap + x] = theirs.At(x, y);
  }
  return WritePng(both, path);
}

}  // namespace officina::test
