/*
 * Fills, inverts and reads pixels and draws glyphs on in-memory surfaces in 16-bit 565 or 32-bit
 * 8888 format. The two fills reduce their rectangle to the surface with Cut, and glyph drawing
 * works out its own limits from the surface and an optional clip. After that the row helpers
 * address pixels without further checks. Glyph coverage is inverted: 0 paints the full colour and
 * 255 leaves the background.
 */
#include "cellarium-engine/glyph/BrmBitmap.h"

#include <algorithm>

#include "cellarium-engine/glyph/GlyphCache.h"

namespace {

constexpr DRGBValue kOutside{255, 255, 255, 255};

// The stride is in bytes, so the row is found on a byte pointer before the cast. The row must
// already be known to lie on the surface.
uint16_t* Row16(const brmbit_t* s, uint32_t row) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + size_t{row} * s->stride);
}

uint32_t* Row32(const brmbit_t* s, uint32_t row) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t{row} * s->stride);
}

bool Usable(const brmbit_t* s) {
  return s != nullptr && s->pixels != nullptr && (s->format == kBrmBitFormat565 || s->format == kBrmBitFormat8888);
}

// A channel of n bits widened to 8: shifted to the top, the freed bits copying its lowest bit.
uint8_t Widen(uint32_t value, uint32_t bits) {
  // With 5 bits, 31 becomes 248 | 7 = 255, while 30 becomes 240 and its freed bits stay 0.
  const uint32_t shifted = value << (8 - bits);
  return static_cast<uint8_t>((value & 1) != 0 ? shifted | ((1u << (8 - bits)) - 1) : shifted);
}

uint16_t Pack565(const DRGBValue& c) {
  return static_cast<uint16_t>((c.red >> 3) << 11 | (c.green >> 2) << 5 | (c.blue >> 3));
}

// The rectangle cut to the surface; false when nothing is left.
bool Cut(const brmbit_t* s, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* x1, uint32_t* y1,
         uint32_t* x2, uint32_t* y2) {
  if (!Usable(s) || width <= 0 || height <= 0) return false;
  // Sums are taken in 64 bits because x + width can exceed 32. With x = -5 and width = 8 the
  // columns 0 to 2 remain; the right and bottom edges are exclusive.
  const int64_t right = std::min<int64_t>(int64_t{x} + width, brmbit_width(*s));
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, s->height);
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  if (left >= right || top >= bottom) return false;
  *x1 = static_cast<uint32_t>(left);
  *y1 = static_cast<uint32_t>(top);
  *x2 = static_cast<uint32_t>(right);
  *y2 = static_cast<uint32_t>(bottom);
  return true;
}

// Here e is the weight of the old value: 0 gives the colour, 255 the old value. Adding 127 rounds
// to the nearest step.
uint32_t Blend8(uint32_t colour, uint32_t old, uint32_t e) { return (colour * (255 - e) + old * e + 127) / 255; }

}  // namespace

// The width is derived from the stride, so any padding at the end of a row counts as pixels. An
// unknown format has width 0.
uint32_t brmbit_width(const brmbit_t& surface) {
  if (surface.format == kBrmBitFormat565) return surface.stride / 2;
  if (surface.format == kBrmBitFormat8888) return surface.stride / 4;
  return 0;
}

void brmbit_fill_solid(brmbit_t* surface, int32_t x, int32_t y, int32_t width, int32_t height, DRGBValue colour) {
  uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!Cut(surface, x, y, width, height, &x1, &y1, &x2, &y2)) return;
  for (uint32_t row = y1; row < y2; ++row) {
    if (surface->format == kBrmBitFormat565) {
      std::fill(Row16(surface, row) + x1, Row16(surface, row) + x2, Pack565(colour));
    } else {
      // The stored top byte is always 0xFF; the alpha of the colour passed in has no effect.
      const uint32_t word = 0xFF000000u | uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
      std::fill(Row32(surface, row) + x1, Row32(surface, row) + x2, word);
    }
  }
}

void brmbit_fill_xor(brmbit_t* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
  uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!Cut(surface, x, y, width, height, &x1, &y1, &x2, &y2)) return;
  for (uint32_t row = y1; row < y2; ++row) {
    for (uint32_t column = x1; column < x2; ++column) {
      if (surface->format == kBrmBitFormat565) {
        Row16(surface, row)[column] ^= 0xFFFF;
      } else {
        // The top byte is spared, so a pixel keeps its alpha. Inverting the same rectangle twice
        // restores it.
        Row32(surface, row)[column] ^= 0x00FFFFFF;
      }
    }
  }
}

DRGBValue brmbit_get_pixel(const brmbit_t* surface, int32_t x, int32_t y) {
  // Negative coordinates are rejected before the casts, which would turn them into large unsigned
  // values.
  if (!Usable(surface) || x < 0 || y < 0 || static_cast<uint32_t>(x) >= brmbit_width(*surface) ||
      static_cast<uint32_t>(y) >= surface->height) {
    return kOutside;
  }
  if (surface->format == kBrmBitFormat565) {
    const uint16_t p = Row16(surface, y)[x];
    return DRGBValue{255, Widen(p >> 11, 5), Widen((p >> 5) & 0x3F, 6), Widen(p & 0x1F, 5)};
  }
  const uint32_t p = Row32(surface, y)[x];
  return DRGBValue{255, static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

void brmbit_draw_glyph(brmbit_t* surface, int32_t x, int32_t y, const DRect* clip, const brm_glyph_bitmap_t* glyph,
                       DRGBValue colour, int32_t* advance, bool measure_only) {
  if (glyph == nullptr) return;
  // The advance is set before the early return, so a caller can measure without a surface or
  // coverage data.
  if (advance != nullptr) *advance = glyph->left + static_cast<int32_t>(glyph->width) + glyph->right;
  if (measure_only || !Usable(surface) || glyph->coverage == nullptr) return;
  const int64_t surface_width = brmbit_width(*surface);
  int64_t row_from = 0, row_to = surface->height, column_from = 0, column_to = surface_width;
  if (clip != nullptr) {
    row_from = std::max<int64_t>(clip->y, 0);
    // A clip that ends above the surface, or has a negative height, gives an empty range instead
    // of a negative limit.
    row_to = std::min<int64_t>(std::max<int64_t>(int64_t{clip->y} + clip->height, 0), surface->height);
    column_from = std::max<int64_t>(clip->x, 0);
    column_to = std::min<int64_t>(std::max<int64_t>(int64_t{clip->x} + clip->width, 0), surface_width);
  }
  // The glyph's top counts rows upward from y: with y = 20 and top = 12 drawing starts at row 8.
  const int64_t first_row = int64_t{y} - glyph->top;
  const int64_t first_column = int64_t{x} + glyph->left;
  for (uint32_t r = 0; r < glyph->rows; ++r) {
    const int64_t row = first_row + r;
    if (row < row_from || row >= row_to) continue;
    const uint8_t* coverage = glyph->coverage + size_t{r} * glyph->width;
    for (uint32_t k = 0; k < glyph->width; ++k) {
      const int64_t column = first_column + k;
      const uint32_t e = coverage[k];
      if (column < column_from || column >= column_to || e == 255) continue;
      if (surface->format == kBrmBitFormat8888) {
        uint32_t& p = Row32(surface, static_cast<uint32_t>(row))[column];
        const uint32_t red = Blend8(colour.red, (p >> 16) & 0xFF, e);
        const uint32_t green = Blend8(colour.green, (p >> 8) & 0xFF, e);
        const uint32_t blue = Blend8(colour.blue, p & 0xFF, e);
        p = 0xFF000000u | red << 16 | green << 8 | blue;
      } else {
        uint16_t& p = Row16(surface, static_cast<uint32_t>(row))[column];
        // Blends and reduces to 5 or 6 bits in one division. The old 5-bit value is scaled by 8
        // and the sum divided by 255 * 8 = 2040; green uses 4 and 1020. Full red on any background
        // gives (65025 + 127) / 2040 = 31, so the result cannot spill into the next channel.
        const uint32_t red = (colour.red * (255 - e) + 8 * (p >> 11) * e + 127) / 2040;
        const uint32_t green = (colour.green * (255 - e) + 4 * ((p >> 5) & 0x3F) * e + 127) / 1020;
        const uint32_t blue = (colour.blue * (255 - e) + 8 * (p & 0x1F) * e + 127) / 2040;
        p = static_cast<uint16_t>(red << 11 | green << 5 | blue);
      }
    }
  }
}
