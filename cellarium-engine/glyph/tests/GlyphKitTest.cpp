// The exported glyph kit: 5-6-5 and 32-bit surfaces, fills, pixels and blends; the 500-entry
// glyph cache with its recycling and space glyphs; glyph drawing through a canvas.
#include <gtest/gtest.h>

#include <vector>

#include "cellarium-engine/glyph/GlyphCache.h"
#include "testsupport/TextRecordingCanvas.h"

namespace {

// Owns the pixel storage that bit.pixels points into. Storage is counted in 16-bit words, so a
// 32-bit pixel takes two. Copying a Surface would leave the copy's bit pointing at the first one's
// words, so pass it by reference or pointer.
struct Surface {
  Surface(uint32_t format, uint32_t width, uint32_t height, uint32_t fill)
      : words(size_t{width} * height * (format == kBrmBitFormat565 ? 1 : 2), 0) {
    bit.format = format;
    bit.pixels = words.data();
    bit.height = height;
    bit.stride = width * (format == kBrmBitFormat565 ? 2 : 4);
    if (format == kBrmBitFormat565) {
      std::fill(reinterpret_cast<uint16_t*>(words.data()),
                reinterpret_cast<uint16_t*>(words.data()) + size_t{width} * height, static_cast<uint16_t>(fill));
    } else {
      std::fill(reinterpret_cast<uint32_t*>(words.data()),
                reinterpret_cast<uint32_t*>(words.data()) + size_t{width} * height, fill);
    }
  }
  uint16_t At16(uint32_t x, uint32_t y) const {
    return reinterpret_cast<const uint16_t*>(words.data())[y * (bit.stride / 2) + x];
  }
  uint32_t At32(uint32_t x, uint32_t y) const {
    return reinterpret_cast<const uint32_t*>(words.data())[y * (bit.stride / 4) + x];
  }
  std::vector<uint16_t> words;
  brmbit_t bit{};
};

// Packs a pixel as 0xAARRGGBB with flag on top, so that a whole pixel, including the 255
// brmbit_get_pixel puts in flag, compares as one number.
uint32_t Word(DRGBValue c) {
  return uint32_t{c.flag} << 24 | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

// Colours lose the low bits of their channels when stored and are widened to eight bits when read
// back. For {24, 12, 8}: 24 / 8 = 3, 12 / 4 = 3 and 8 / 8 = 1, packed as 3 << 11 | 3 << 5 | 1 =
// 0x1861.
TEST(GlyphKit, FiveSixFiveValues) {
  struct Case {
    DRGBValue colour;
    uint16_t packed;
    uint32_t read_back;
  };
  const Case cases[] = {
      {{0, 255, 0, 0}, 0xF800, 0xFFFF0000},
      {{0, 0, 255, 0}, 0x07E0, 0xFF00FF00},
      {{0, 0, 0, 255}, 0x001F, 0xFF0000FF},
      {{0, 16, 8, 0}, 0x1040, 0xFF100800},  // red 2 (low bit 0): 16; green 2: 8
      {{0, 24, 12, 8}, 0x1861, 0xFF1F0F0F},  // red 3, green 3, blue 1: low bits set to ones
  };
  for (const Case& c : cases) {
    Surface s(kBrmBitFormat565, 4, 3, 0);
    // Covers columns 1 and 2 of row 1, so columns 0 and 3 beside them must keep their 0.
    brmbit_fill_solid(&s.bit, 1, 1, 2, 1, c.colour);
    EXPECT_EQ(c.packed, s.At16(1, 1));
    EXPECT_EQ(0, s.At16(0, 1));
    EXPECT_EQ(0, s.At16(3, 1));
    EXPECT_EQ(c.read_back, Word(brmbit_get_pixel(&s.bit, 2, 1)));
  }
}

TEST(GlyphKit, FillsAreCutToTheSurface) {
  for (const uint32_t format : {kBrmBitFormat565, kBrmBitFormat8888}) {
    Surface s(format, 4, 4, 0);
    // The far edge stays at origin plus extent: -2 + 4 = 2 and -3 + 5 = 2, so columns and rows 0
    // and 1 turn white rather than a block of 4 by 5.
    brmbit_fill_solid(&s.bit, -2, -3, 4, 5, DRGBValue{0, 255, 255, 255});  // negative origins start at 0
    brmbit_fill_solid(&s.bit, 3, 3, 100, 100, DRGBValue{0, 255, 255, 255});
    const uint32_t white = 0xFFFFFFFF, black = 0xFF000000;
    const uint32_t expected[4][4] = {{white, white, black, black},
                                     {white, white, black, black},
                                     {black, black, black, black},
                                     {black, black, black, white}};
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(expected[y][x], Word(brmbit_get_pixel(&s.bit, x, y))) << x << "," << y;
    }
    EXPECT_EQ(0xFFFFFFFFu, Word(brmbit_get_pixel(&s.bit, -1, 0)));
    EXPECT_EQ(0xFFFFFFFFu, Word(brmbit_get_pixel(&s.bit, 4, 0)));
    EXPECT_EQ(0xFFFFFFFFu, Word(brmbit_get_pixel(&s.bit, 0, 4)));
    const std::vector<uint16_t> before = s.words;
    // Cut to columns 0 and 1 of rows 1 to 3. The second call must hit the same pixels to bring the
    // words back.
    brmbit_fill_xor(&s.bit, -1, 1, 3, 10);
    EXPECT_NE(before, s.words);
    brmbit_fill_xor(&s.bit, -1, 1, 3, 10);
    EXPECT_EQ(before, s.words) << "inverting twice restores";
  }
  // Unknown format with null pixels: the format has to be tested before a pixel is touched.
  brmbit_t odd{7, nullptr, 4, 16};
  brmbit_fill_solid(&odd, 0, 0, 4, 4, DRGBValue{});
  EXPECT_EQ(0xFFFFFFFFu, Word(brmbit_get_pixel(&odd, 0, 0)));
}

// Renders every glyph as a 3x2 block of ink (value 0x40 in 32-bit) at the pen, except spaces; the
// surface holds exactly the band the cache scans.
struct Renderer {
  uint32_t format = kBrmBitFormat8888;
  int renders = 0;
  int releases = 0;
  int32_t advance = 5;
  Surface* current = nullptr;
  // Keeps the rendered surfaces alive as long as the Renderer, since Release merely counts.
  std::vector<std::unique_ptr<Surface>> made;

  static BrmResult Render(void* context, brmbit_t** out, uint32_t, uint32_t size, uint32_t character,
                          int32_t* advance) {
    auto* r = static_cast<Renderer*>(context);
    ++r->renders;
    *advance = r->advance;
    // Twice the advance by twice the size, with the baseline in the middle: advance 5 and size 10
    // give 10 by 20 pixels.
    const uint32_t width = 2 * r->advance, height = 2 * size;
    r->made.push_back(std::make_unique<Surface>(r->format, width, height,
                                                r->format == kBrmBitFormat565 ? 0xFFFF : 0xFFFFFFFF));
    Surface& s = *r->made.back();
    if (character != ' ') {
      // Ink fills the two rows above the baseline, 8 and 9 for size 10. For sizes 0 and 1 the
      // unsigned start wraps past the end, the loop does not run and the glyph has no ink.
      for (uint32_t y = height / 2 - 2; y < height / 2; ++y) {
        for (uint32_t x = 1; x < 4; ++x) {
          if (r->format == kBrmBitFormat565) {
            // Red 8 of 31, which the cache widens to 8 << 3 = 0x40, the same coverage as the
            // 32-bit ink gives.
            reinterpret_cast<uint16_t*>(s.words.data())[y * width + x] = 0x4000;
          } else {
            reinterpret_cast<uint32_t*>(s.words.data())[y * width + x] = 0xFF404040;
          }
        }
      }
    }
    *out = &s.bit;
    return NO_ERROR;
  }
  static void Release(void* context) { ++static_cast<Renderer*>(context)->releases; }
};

// Fills the ring to exactly 500 entries to show which one is given up next. For size 10 the
// baseline is row 10 and the ink starts at row 8, hence top 2; the space gets an entry without
// coverage but is cached like the rest.
TEST(GlyphCache, InkBoxSpacesAndRecycling) {
  Renderer renderer;
  brm_glyph_cache_t* cache = nullptr;
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_init(&cache, Renderer::Render, &renderer, Renderer::Release));
  brm_glyph_bitmap_t* glyph = nullptr;
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, 'A', &glyph));
  EXPECT_EQ(2u, glyph->rows);
  EXPECT_EQ(3u, glyph->width);
  EXPECT_EQ(1, glyph->left);
  EXPECT_EQ(1, glyph->right);  // advance 5 - last ink column 3 - 1
  EXPECT_EQ(2, glyph->top);
  EXPECT_EQ(0x40, glyph->coverage[0]);
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, ' ', &glyph));
  EXPECT_EQ(nullptr, glyph->coverage);
  EXPECT_EQ(0u, glyph->rows);
  int32_t advance = 0;
  Surface target(kBrmBitFormat8888, 8, 8, 0xFFFFFFFF);
  const std::vector<uint16_t> before = target.words;
  brmbit_draw_glyph(&target.bit, 0, 4, nullptr, glyph, DRGBValue{0, 0, 0, 0}, &advance, false);
  EXPECT_EQ(0, advance) << "a space draws nothing and advances by left + width + right";
  EXPECT_EQ(before, target.words);
  EXPECT_EQ(2, renderer.renders);
  EXPECT_EQ(2, renderer.releases);
  // 498 more glyphs fill the cache; 'A' looked up again stays, the space (now oldest) goes.
  for (uint32_t c = 0; c < 498; ++c) ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, 0x100 + c, &glyph));
  // Without this lookup 'A' would be the oldest entry. The hit renders nothing, so the count stays
  // at 2 + 498 = 500.
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, 'A', &glyph));
  EXPECT_EQ(500, renderer.renders);
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, 0x5000, &glyph));  // the 501st
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, 'A', &glyph));
  EXPECT_EQ(501, renderer.renders) << "'A' was used recently and stays";
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, ' ', &glyph));
  EXPECT_EQ(502, renderer.renders) << "the space was the least recently used and was recycled";
  brm_glyph_cache_destroy(&cache);
  EXPECT_EQ(nullptr, cache);
  brm_glyph_cache_destroy(&cache);
}

// Face, size and character are compared separately. Three renders for three lookups show that none
// found another's entry.
TEST(GlyphCache, WholeKeysDoNotCollide) {
  Renderer renderer;
  brm_glyph_cache_t* cache = nullptr;
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_init(&cache, Renderer::Render, &renderer, Renderer::Release));
  brm_glyph_bitmap_t* glyph = nullptr;
  // A packed key of character | face << 16 | size << 20 makes these three equal.
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 0, 4096, 'A', &glyph));
  // In 32 bits 4096 << 20 is 2^32 and drops to 0, so a packed key could not tell this size from
  // the one before.
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 0, 0, 'A', &glyph));
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 1, 0, 0x10041, &glyph));
  EXPECT_EQ(3, renderer.renders);
  brm_glyph_cache_destroy(&cache);
}

TEST(GlyphCache, SurfacesOfOtherFormatsAndSmallSurfaces) {
  Renderer renderer;
  renderer.format = 3;
  brm_glyph_cache_t* cache = nullptr;
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_init(&cache, Renderer::Render, &renderer, Renderer::Release));
  brm_glyph_bitmap_t* glyph = nullptr;
  EXPECT_EQ(generalErrNotImplemented, brm_glyph_cache_get_bitmap(cache, 4, 10, 'A', &glyph));
  // A refused surface is still released, because the render itself succeeded, and its entry stays
  // free for the next lookup.
  EXPECT_EQ(1, renderer.releases);
  // An advance that claims more columns than the surface has: the scan stays inside the surface.
  renderer.format = kBrmBitFormat565;
  renderer.advance = 5;
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 1, 'B', &glyph));  // size 1: rows 0 to 1
  // Size 1 makes a surface of two rows in which Renderer draws no ink, so the lookup succeeds with
  // null coverage.
  EXPECT_EQ(nullptr, glyph->coverage);
  EXPECT_EQ(generalErrUnknownError, brm_glyph_cache_get_bitmap(nullptr, 4, 10, 'A', &glyph));
  brm_glyph_cache_destroy(&cache);
}

// Two coverage bytes are set by hand in the cached entry to get known blends. Coverage weighs the
// pixel already there, so 128 keeps about half of the white and 0 replaces it.
TEST(GlyphDraw, BlendsAndClips) {
  Renderer renderer;
  brm_glyph_cache_t* cache = nullptr;
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_init(&cache, Renderer::Render, &renderer, Renderer::Release));
  brm_glyph_bitmap_t* glyph = nullptr;
  ASSERT_EQ(NO_ERROR, brm_glyph_cache_get_bitmap(cache, 4, 10, 'A', &glyph));
  glyph->coverage[0] = 128;
  glyph->coverage[1] = 0;
  Surface s32(kBrmBitFormat8888, 8, 8, 0xFFFFFFFF);
  int32_t advance = 0;
  // Pen (2, 4) with left 1 and top 2 puts the first coverage byte at column 2 + 1 = 3, row 4 - 2 =
  // 2, and the second at column 4. The advance is 1 + 3 + 1 = 5.
  brmbit_draw_glyph(&s32.bit, 2, 4, nullptr, glyph, DRGBValue{0, 0, 0, 0}, &advance, false);
  EXPECT_EQ(5, advance);
  EXPECT_EQ(0xFF808080u, s32.At32(3, 2)) << "(128 x 255 + 127) / 255 = 128";
  EXPECT_EQ(0xFF000000u, s32.At32(4, 2)) << "coverage 0 writes the colour";
  EXPECT_EQ(0xFFFFFFFFu, s32.At32(2, 2));
  Surface s16(kBrmBitFormat565, 8, 8, 0xFFFF);
  brmbit_draw_glyph(&s16.bit, 2, 4, nullptr, glyph, DRGBValue{0, 0, 0, 0}, &advance, false);
  // Red and blue: (8 x 31 x 128 + 127) / 2040 = 15; green: (4 x 63 x 128 + 127) / 1020 = 31.
  EXPECT_EQ(static_cast<uint16_t>(15 << 11 | 31 << 5 | 15), s16.At16(3, 2));
  Surface clipped(kBrmBitFormat8888, 8, 8, 0xFFFFFFFF);
  const DRect clip{4, 0, 100, 3};
  brmbit_draw_glyph(&clipped.bit, 2, 4, &clip, glyph, DRGBValue{0, 0, 0, 0}, &advance, false);
  EXPECT_EQ(0xFFFFFFFFu, clipped.At32(3, 2)) << "left of the clip";
  EXPECT_EQ(0xFF000000u, clipped.At32(4, 2));
  EXPECT_EQ(0xFFFFFFFFu, clipped.At32(4, 3)) << "below the clip";
  Surface edge(kBrmBitFormat8888, 8, 8, 0xFFFFFFFF);
  // The ink box starts at column -2 + 1 = -1 and row 1 - 2 = -1, so the byte at row 1, column 1 of
  // the glyph lands on pixel (0, 0). Black at coverage 0x40 over white leaves 0x40.
  brmbit_draw_glyph(&edge.bit, -2, 1, nullptr, glyph, DRGBValue{0, 0, 0, 0}, &advance, false);  // above and left
  EXPECT_EQ(0xFF404040u, edge.At32(0, 0)) << "glyph row 1, column 1: the first row and column are cut";
  brm_glyph_cache_destroy(&cache);
}

TEST(GlyphRender, DeviceFontsOfTheFaces) {
  struct Case {
    uint32_t face;
    const char* font;
  };
  // Faces 0 to 3 run through the four styles of one group, 5 and 11 sample the other two groups,
  // and 40 takes the fallback font without a style.
  const Case cases[] = {{0, "Font(Thorndale MT,2,240,--,1)"},  {1, "Font(Thorndale MT,2,240,b-,1)"},
                        {2, "Font(Thorndale MT,2,240,bi,1)"},  {3, "Font(Thorndale MT,2,240,-i,1)"},
                        {5, "Font(Albany MT,3,240,b-,1)"},     {11, "Font(Cumberland MT,1,240,-i,1)"},
                        {12, "Font(YingyDingSpecial,4,240,--,1)"}, {13, "Font(Symbol AT,4,240,--,1)"},
                        {40, "Font(Albany MT,3,240,--,1)"}};
  for (const Case& c : cases) {
    auto* canvas = new officina::canvastest::TextRecordingCanvas();
    ASSERT_EQ(NO_ERROR, canvas->Init(kCanvasTypeImage, DRect{0, 0, 10, 10}, nullptr));
    officina::canvastest::ScriptFontManager fonts;
    canvas->log.clear();
    int32_t advance = 0;
    ASSERT_EQ(NO_ERROR, brm_glyph_render(canvas, &fonts, 3, 4, 'x', c.face, 240, &advance, false));
    EXPECT_EQ((std::vector<std::string>{c.font, "Char120(3,4)"}), canvas->log);
    EXPECT_EQ(7, advance);  // 12 pixels x 6 / 10
    canvas->log.clear();
    ASSERT_EQ(NO_ERROR, brm_glyph_render(canvas, &fonts, 3, 4, 'x', c.face, 240, &advance, true));
    // The one entry left is the font being set, which measuring needs too.
    EXPECT_EQ(1u, canvas->log.size()) << "measuring draws nothing";
    canvas->ReleaseCanvas();
  }
}

}  // namespace
