// Pixel surfaces that a caller describes (16-bit 5-6-5 or 32-bit 0xAARRGGBB rows) and the
// operations of the exported glyph kit on them: solid and inverting fills, reading a pixel, and
// blending a cached glyph's coverage in a colour.
#pragma once

#include <cstdint>

#include "platform/core/RGBValue.h"
#include "platform/core/Rect.h"

constexpr uint32_t kBrmBitFormat565 = 1;
constexpr uint32_t kBrmBitFormat8888 = 2;

struct brmbit_t {
  uint32_t format;  // 1 or 2; every operation ignores other formats
  void* pixels;     // first row
  uint32_t height;  // rows
  uint32_t stride;  // bytes a row; the width is stride / 2 or stride / 4 pixels
};

struct brm_glyph_bitmap_t;

extern "C" {
// Rectangles are cut to the surface; a negative origin starts at 0.
void brmbit_fill_solid(brmbit_t* surface, int32_t x, int32_t y, int32_t width, int32_t height, DRGBValue colour);
void brmbit_fill_xor(brmbit_t* surface, int32_t x, int32_t y, int32_t width, int32_t height);
// {255, red, green, blue}; 0xFFFFFFFF (all 255) outside the surface or for another format.
DRGBValue brmbit_get_pixel(const brmbit_t* surface, int32_t x, int32_t y);
// Blends the glyph with its pen at (x, y) on the baseline; advance gets left + width + right.
void brmbit_draw_glyph(brmbit_t* surface, int32_t x, int32_t y, const DRect* clip, const brm_glyph_bitmap_t* glyph,
                       DRGBValue colour, int32_t* advance, bool measure_only);
}

// The width of a surface in pixels, 0 for an unknown format.
uint32_t brmbit_width(const brmbit_t& surface);
