/*
 * Finds a glyph's ink bitmap by face, size and character, or has the caller's callback render it
 * and crops the result. The entries form a ring whose head is the most recently used and whose
 * head->previous is the next to recycle. On a miss the lookup empties that last entry, renders,
 * lets TakeInk copy the ink's box out of the callback's surface, and moves the entry to the front,
 * so used entries stay together ahead of the free ones. A bitmap handed out still belongs to the
 * cache and loses its coverage once its entry is recycled.
 */
#include "cellarium-engine/glyph/GlyphCache.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Moves an entry to the front of the ring.
void MoveToFront(brm_glyph_cache_t* cache, brm_glyph_bitmap_t* entry) {
  if (cache->head == entry) return;
  entry->previous->next = entry->next;
  entry->next->previous = entry->previous;
  brm_glyph_bitmap_t* head = cache->head;
  entry->next = head;
  entry->previous = head->previous;
  head->previous->next = entry;
  head->previous = entry;
  cache->head = entry;
}

// Leaves the key fields as they are, since used 0 already hides them from the lookup. Freeing null
// coverage does nothing, so a fresh or inkless entry may pass through.
void Empty(brm_glyph_bitmap_t* entry) {
  std::free(entry->coverage);
  entry->coverage = nullptr;
  entry->used = 0;
  entry->rows = entry->width = 0;
  entry->left = entry->right = entry->top = 0;
}

bool IsInk(const brmbit_t& s, uint32_t row, uint32_t column) {
  const uint8_t* line = static_cast<const uint8_t*>(s.pixels) + size_t{row} * s.stride;
  if (s.format == kBrmBitFormat565) return reinterpret_cast<const uint16_t*>(line)[column] != 0xFFFF;
  // The alpha byte is masked off, so 0x00FFFFFF and 0xFFFFFFFF both count as white.
  return (reinterpret_cast<const uint32_t*>(line)[column] & 0x00FFFFFFu) != 0x00FFFFFFu;
}

uint8_t CoverageOf(const brmbit_t& s, uint32_t row, uint32_t column) {
  const uint8_t* line = static_cast<const uint8_t*>(s.pixels) + size_t{row} * s.stride;
  if (s.format == kBrmBitFormat8888) return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(line)[column]);
  // Five bits of red are widened to eight: 31 becomes 255, 8 becomes 64, and 3, whose low bit is
  // set, becomes 31.
  const uint32_t red = reinterpret_cast<const uint16_t*>(line)[column] >> 11;
  return static_cast<uint8_t>((red & 1) != 0 ? red << 3 | 7 : red << 3);
}

// Takes the ink of the callback's surface into the entry. The scan band (rows around the baseline,
// columns up to twice the advance) is cut to the surface, which may be smaller than asked.
BrmResult TakeInk(const brmbit_t& s, uint32_t size, int32_t advance, brm_glyph_bitmap_t* entry) {
  const int64_t middle = s.height / 2;
  // With height 20 and size 10 the band is rows 0 to 19. Signed 64-bit arithmetic keeps middle -
  // size from wrapping when the surface is shorter than that.
  const uint32_t row_from = static_cast<uint32_t>(std::max<int64_t>(middle - size, 0));
  const uint32_t row_to = static_cast<uint32_t>(std::min<int64_t>(middle + size, s.height));
  const uint32_t column_to = static_cast<uint32_t>(std::min<int64_t>(2 * int64_t{std::max(advance, 0)}, brmbit_width(s)));
  uint32_t top = UINT32_MAX, bottom = 0, left = UINT32_MAX, right = 0;
  if (s.pixels != nullptr) {
    for (uint32_t row = row_from; row < row_to; ++row) {
      for (uint32_t column = 0; column < column_to; ++column) {
        if (!IsInk(s, row, column)) continue;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
      }
    }
  }
  if (top == UINT32_MAX) return NO_ERROR;  // a space: the key and empty metrics
  const uint32_t rows = bottom - top + 1, width = right - left + 1;
  auto* coverage = static_cast<uint8_t*>(std::malloc(size_t{rows} * width));
  if (coverage == nullptr) return generalErrMemoryError;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t k = 0; k < width; ++k) coverage[size_t{r} * width + k] = CoverageOf(s, top + r, left + k);
  }
  entry->coverage = coverage;
  entry->rows = rows;
  entry->width = width;
  entry->left = static_cast<int32_t>(left);
  // Negative when ink overhangs the advance. Ink in columns 1 to 3 with advance 5 gives left 1,
  // width 3 and right 1, which add up to the advance again.
  entry->right = advance - static_cast<int32_t>(right) - 1;
  entry->top = static_cast<int32_t>(middle - top);
  return NO_ERROR;
}

}  // namespace

BrmResult brm_glyph_cache_init(brm_glyph_cache_t** out, brm_glyph_render_fn render, void* context,
                               brm_glyph_release_fn release) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  auto* cache = static_cast<brm_glyph_cache_t*>(std::calloc(1, sizeof(brm_glyph_cache_t)));
  // Zeroed memory makes the entries free, with null coverage that Empty and destroy can pass to
  // free.
  auto* entries = static_cast<brm_glyph_bitmap_t*>(std::calloc(kGlyphCacheEntries, sizeof(brm_glyph_bitmap_t)));
  if (cache == nullptr || entries == nullptr) {
    std::free(cache);
    std::free(entries);
    return generalErrMemoryError;
  }
  for (uint32_t i = 0; i < kGlyphCacheEntries; ++i) {
    entries[i].next = &entries[(i + 1) % kGlyphCacheEntries];
    // Adding the count before subtracting 1 keeps the unsigned index from wrapping: entry 0 gets
    // (0 + 500 - 1) % 500 = 499.
    entries[i].previous = &entries[(i + kGlyphCacheEntries - 1) % kGlyphCacheEntries];
  }
  cache->head = entries;
  cache->entries = entries;
  cache->render = render;
  cache->release = release;
  cache->context = context;
  *out = cache;
  return NO_ERROR;
}

BrmResult brm_glyph_cache_get_bitmap(brm_glyph_cache_t* cache, uint32_t face, uint32_t size, uint32_t character,
                                     brm_glyph_bitmap_t** out) {
  if (cache == nullptr) return generalErrUnknownError;
  if (out == nullptr) return generalErrNULLPointer;
  brm_glyph_bitmap_t* entry = cache->head;
  for (uint32_t walked = 0; walked < kGlyphCacheEntries && entry->used != 0; ++walked, entry = entry->next) {
    if (entry->character == character && entry->face == face && entry->size == size) {
      MoveToFront(cache, entry);
      *out = entry;
      return NO_ERROR;
    }
  }
  if (cache->render == nullptr) return generalErrNULLPointer;
  // The least recently used entry; free entries wait there.
  entry = cache->head->previous;
  // A later failure leaves this entry free at the end of the ring, so the next miss takes it
  // again; the glyph it held is gone either way.
  Empty(entry);
  brmbit_t* surface = nullptr;
  int32_t advance = 0;
  BrmResult rc = cache->render(cache->context, &surface, face, size, character, &advance);
  // Release is skipped here because it pairs with successful renders; it does run below for a
  // refused surface or a failed TakeInk.
  if (rc != NO_ERROR) return rc;
  if (surface == nullptr || (surface->format != kBrmBitFormat565 && surface->format != kBrmBitFormat8888)) {
    rc = generalErrNotImplemented;
  } else {
    rc = TakeInk(*surface, size, advance, entry);
  }
  if (cache->release != nullptr) cache->release(cache->context);
  if (rc != NO_ERROR) return rc;
  entry->character = character;
  entry->face = face;
  entry->size = size;
  entry->used = 1;
  MoveToFront(cache, entry);
  *out = entry;
  return NO_ERROR;
}

void brm_glyph_cache_destroy(brm_glyph_cache_t** cache) {
  if (cache == nullptr || *cache == nullptr) return;
  for (uint32_t i = 0; i < kGlyphCacheEntries; ++i) std::free((*cache)->entries[i].coverage);
  std::free((*cache)->entries);
  std::free(*cache);
  *cache = nullptr;
}
