// A cache of the ink bitmaps of 500 glyphs, kept most recently used first in a ring and recycled
// least recently used first. A caller's callback renders a glyph black on white; the cache keeps
// the coverage of its ink's bounding box.
#pragma once

#include <cstdint>

#include "cellarium-engine/glyph/BrmBitmap.h"
#include "platform/core/ResultCodes.h"

class ICanvas;
class IBrmFontManager;

constexpr uint32_t kGlyphCacheEntries = 500;

struct brm_glyph_bitmap_t {
  brm_glyph_bitmap_t* next;      // towards less recently used
  brm_glyph_bitmap_t* previous;
  uint32_t character;
  uint32_t face;
  uint32_t size;
  uint8_t used;  // 0 marks a free entry
  uint32_t rows;
  uint32_t width;
  int32_t left;   // columns from the pen to the first ink column
  int32_t right;  // columns from after the last ink column to the advance
  int32_t top;    // rows from the first ink row down to the baseline
  uint8_t* coverage;  // rows x width bytes: 0 full ink, 255 none; null without ink
};

// Renders a glyph black on white into a surface of the callback's own, pen at column 0 and the
// baseline at row height / 2, and reports its advance in pixels.
typedef BrmResult (*brm_glyph_render_fn)(void* context, brmbit_t** surface, uint32_t face, uint32_t size,
                                         uint32_t character, int32_t* advance);
// Called once after each successful render, when the cache is done with the surface.
typedef void (*brm_glyph_release_fn)(void* context);

struct brm_glyph_cache_t {
  brm_glyph_bitmap_t* head;
  brm_glyph_bitmap_t* entries;  // kGlyphCacheEntries, linked into the ring
  brm_glyph_render_fn render;
  brm_glyph_release_fn release;
  void* context;
};

extern "C" {
BrmResult brm_glyph_cache_init(brm_glyph_cache_t** out, brm_glyph_render_fn render, void* context,
                               brm_glyph_release_fn release);
BrmResult brm_glyph_cache_get_bitmap(brm_glyph_cache_t* cache, uint32_t face, uint32_t size, uint32_t character,
                                     brm_glyph_bitmap_t** out);
void brm_glyph_cache_destroy(brm_glyph_cache_t** cache);
// Draws or measures one character of a built-in face through the canvas, in the device font that
// stands for the face.
BrmResult brm_glyph_render(ICanvas* canvas, IBrmFontManager* fonts, int32_t x, int32_t y, uint32_t character,
                           uint32_t face, uint32_t size, int32_t* advance, bool measure_only);
}
