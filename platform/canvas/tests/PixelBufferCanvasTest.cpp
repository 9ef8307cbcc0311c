// The pixel-buffer canvas: its own image and a caller's buffer, scan lines,
// copies and glyphs, checked byte by byte in memory.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/canvas/CanvasExports.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/canvas/tests/FakeFonts.h"

using officina::canvastest::FakeFontManager;

namespace {

// Draws through the cairo pixel-buffer canvas and reads the resulting words straight from memory.
// Make builds a canvas on the shared font manager and records it, and TearDown releases those and
// checks that their references to the manager came back. An image canvas has its own pixels at
// once, while a buffer canvas can draw only between SetBuffer and EndDrawing. Tests reach pixels
// through GetImageData or through the vector they lent, stepping from row to row by the stride in
// bytes.
uint32_t Word32(const unsigned char* data, unsigned stride, int x, int y) {
  uint32_t w = 0;
  std::memcpy(&w, data + y * stride + x * 4, 4);
  return w;
}

uint16_t Word16(const unsigned char* data, unsigned stride, int x, int y) {
  uint16_t w = 0;
  // memcpy reads the word without needing an aligned pointer; the stride is in bytes, so only x is
  // scaled by the pixel size.
  std::memcpy(&w, data + y * stride + x * 2, 2);
  return w;
}

class PixelCanvas : public ::testing::Test {
 protected:
  DCanvasOrlaCairo* Make(CanvasType type, int w, int h, unsigned short depth) {
    auto* canvas = new DCanvasOrlaCairo();
    EXPECT_EQ(canvas->InitCanvas(type, DRect{0, 0, w, h}, depth, &fonts), NO_ERROR);
    made.push_back(canvas);
    return canvas;
  }
  void TearDown() override {
    for (auto* c : made) c->ReleaseCanvas();
    // Back to the owner's single reference: each canvas took one when it was initialised and has
    // to return it when released.
    EXPECT_EQ(fonts.refs, 1);
  }
  FakeFontManager fonts;
  std::vector<DCanvasOrlaCairo*> made;
};

TEST_F(PixelCanvas, InitialisationByDepthAndType) {
  // Made by hand, since Make expects success. A canvas whose initialisation failed still has to be
  // released by its creator.
  auto* bad = new DCanvasOrlaCairo();
  EXPECT_EQ(bad->InitCanvas(kCanvasTypeImage, DRect{0, 0, 5, 5}, 24, &fonts),
            generalErrUnknownError);
  bad->ReleaseCanvas();
  auto* negative = new DCanvasOrlaCairo();
  EXPECT_EQ(negative->InitCanvas(kCanvasTypeImage, DRect{0, 0, -5, 5}, 32, &fonts),
            generalErrMemoryError);
  negative->ReleaseCanvas();
  auto* empty = Make(kCanvasTypeImage, 0, 0, 32);
  DRect any{0, 0, 10, 10};
  // A canvas without pixels accepts a fill as nothing to do, but a scan line needs memory to write
  // to and fails.
  EXPECT_EQ(empty->FillRect(&any, 0), NO_ERROR);
  DRGBValue row[4] = {};
  EXPECT_EQ(empty->SetHorizontalScanLine(0, 0, 4, row), generalErrUnknownError);  // no pixel memory
  auto* sixteen = Make(kCanvasTypeImage, 7, 3, 16);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  ASSERT_EQ(sixteen->GetImageData(&data, &stride), NO_ERROR);
  EXPECT_EQ(cairo_image_surface_get_format(sixteen->GetCairoSurface()), CAIRO_FORMAT_RGB16_565);
  // Seven pixels of two bytes; cairo may pad the row beyond that.
  EXPECT_GE(stride, 14u);
  auto* buffered = Make(kCanvasTypeBuffer, 50, 40, 32);
  EXPECT_EQ(buffered->GetCairoSurface(), nullptr);
  ASSERT_NE(buffered->GetGlyphSurface(), nullptr);
  // The surface for composing glyphs is 100 wide whatever the canvas size, here 50.
  EXPECT_EQ(cairo_image_surface_get_width(buffered->GetGlyphSurface()), 100);
  EXPECT_EQ(buffered->GetImageData(&data, &stride), generalErrUnknownError);
  // The pointer still held the 16-bit canvas's pixels from the call above, so a failing call has
  // to clear it.
  EXPECT_EQ(data, nullptr);
  // The owner's reference plus one for each of the three live canvases; the two failed ones have
  // already given theirs back.
  EXPECT_EQ(fonts.refs, 4);
}

TEST_F(PixelCanvas, DrawingNeedsABoundBuffer) {
  auto* canvas = Make(kCanvasTypeBuffer, 20, 10, 32);
  DPoint a{0, 0}, b{5, 5};
  DRect r{0, 0, 5, 5};
  DRGBValue row[4] = {};
  unsigned count = 4;
  EXPECT_EQ(canvas->DrawLine(&a, &b), generalErrNoOffscreenBuffer);
  EXPECT_EQ(canvas->FillRect(&r, 0), generalErrNoOffscreenBuffer);
  // Before a first buffer the scan line answers differently from the other calls; after EndDrawing
  // it answers generalErrNoOffscreenBuffer as they do.
  EXPECT_EQ(canvas->SetHorizontalScanLine(0, 0, 4, row), generalErrInvalidParameter);
  EXPECT_EQ(canvas->DrawUCharAt('A', &a), generalErrNoOffscreenBuffer);
  std::vector<uint32_t> pixels(20 * 10, 0xFFFFFFFFu);
  EXPECT_EQ(canvas->SetBuffer(pixels.data(), static_cast<PixelFormat>(1), 20, 10),
            generalErrInvalidParameter);
  // A refused format must leave the canvas unbound, not half set up.
  EXPECT_EQ(canvas->GetCairoSurface(), nullptr);
  ASSERT_EQ(BrmCanvasSetBuffer(canvas, pixels.data(), kPixelFormatARGB32, 20, 10), NO_ERROR);
  EXPECT_EQ(canvas->FillRect(&r, 0), NO_ERROR);
  // Without a colour set, the fill is opaque black.
  EXPECT_EQ(pixels[0], 0xFF000000u);
  ASSERT_EQ(BrmCanvasEndDrawing(canvas), NO_ERROR);
  EXPECT_EQ(canvas->FillRect(&r, 0), generalErrNoOffscreenBuffer);
  EXPECT_EQ(canvas->SetHorizontalScanLine(0, 0, 4, row), generalErrNoOffscreenBuffer);
  EXPECT_EQ(canvas->GetHorizontalScanLine(0, 0, &count, row), generalErrNoOffscreenBuffer);
  DRect from{0, 0, 2, 2};
  EXPECT_EQ(canvas->CopyRect(nullptr, &from, &b), generalErrNoOffscreenBuffer);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  // The address and stride of the lent buffer can still be asked for after drawing has ended; only
  // drawing is refused.
  ASSERT_EQ(BrmCanvasGetImageData(canvas, &data, &stride), NO_ERROR);
  EXPECT_EQ(data, reinterpret_cast<unsigned char*>(pixels.data()));
  // Twenty pixels of four bytes, without padding.
  EXPECT_EQ(stride, 80u);
  EXPECT_EQ(BrmCanvasGetImageData(nullptr, &data, &stride), generalErrNULLPointer);
  EXPECT_EQ(BrmCanvasSetBuffer(nullptr, pixels.data(), kPixelFormatARGB32, 1, 1),
            generalErrNULLPointer);
  EXPECT_EQ(BrmCanvasEndDrawing(nullptr), generalErrNULLPointer);
  EXPECT_EQ(canvas->GetImageData(nullptr, &stride), generalErrInvalidParameter);
}

TEST_F(PixelCanvas, SecondBufferReplacesTheFirst) {
  auto* canvas = Make(kCanvasTypeBuffer, 8, 8, 32);
  std::vector<uint32_t> first(64, 0), second(64, 0);
  ASSERT_EQ(canvas->SetBuffer(first.data(), kPixelFormatARGB32, 8, 8), NO_ERROR);
  ASSERT_EQ(canvas->SetBuffer(second.data(), kPixelFormatARGB32, 8, 8), NO_ERROR);
  DRect all{0, 0, 8, 8};
  canvas->FillRect(&all, 0);
  // Element 9 is column 1 of row 1, inside the fill. It stays 0 in the first buffer because the
  // second SetBuffer took its place without EndDrawing in between.
  EXPECT_EQ(first[9], 0u);
  EXPECT_EQ(second[9], 0xFF000000u);
}

TEST_F(PixelCanvas, ScanLinesThirtyTwoBit) {
  auto* canvas = Make(kCanvasTypeImage, 9, 4, 32);
  DRGBValue values[5] = {
      {0, 1, 2, 3}, {10, 4, 5, 6}, {0, 7, 8, 9}, {0, 9, 9, 9}, {255, 10, 11, 12}};
  DRGBValue mask{0, 9, 9, 9};
  // Five values from column 6 of a canvas 9 wide: columns 6, 7 and 8 take the first three, the
  // others fall outside.
  ASSERT_EQ(canvas->SetHorizontalScanLine(2, 6, 5, values, &mask), NO_ERROR);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  canvas->GetImageData(&data, &stride);
  EXPECT_EQ(Word32(data, stride, 6, 2), 0xFF010203u);
  // The flag is transparency, so the alpha stored is 255 - 10 = 245, or 0xF5. A flag of 0 gives an
  // opaque pixel.
  EXPECT_EQ(Word32(data, stride, 7, 2), 0xF5040506u);
  EXPECT_EQ(Word32(data, stride, 8, 2), 0xFF070809u);
  // Columns 9 and 10 lie beyond the canvas: nothing written past the row.
  EXPECT_EQ(Word32(data, stride, 0, 3), 0u);
  DRGBValue back[5];
  // A pattern no pixel here contains, so elements the read leaves alone can be recognised.
  std::memset(back, 0xAB, sizeof(back));
  unsigned count = 5;
  ASSERT_EQ(canvas->GetHorizontalScanLine(2, 6, &count, back), NO_ERROR);
  // The count stays at the number asked for, although only three columns were there to read.
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(back[1].flag, 10);
  EXPECT_EQ(back[1].blue, 6);
  EXPECT_EQ(back[3].flag, 0xAB);  // clipped columns are not written
  // A scan line starting left of the clip writes each element into its own
  // column.
  DRect clip{3, 0, 2, 4};
  // Leaves columns 3 and 4. The run starts at column 1, so its third and fourth elements land
  // there; clipping must skip the values along with the columns.
  canvas->SetClipRect(&clip);
  DRGBValue run[6] = {{0, 1, 1, 1}, {0, 2, 2, 2}, {0, 3, 3, 3},
                      {0, 4, 4, 4}, {0, 5, 5, 5}, {0, 6, 6, 6}};
  canvas->SetHorizontalScanLine(0, 1, 6, run);
  EXPECT_EQ(Word32(data, stride, 2, 0), 0u);
  EXPECT_EQ(Word32(data, stride, 3, 0), 0xFF030303u);
  EXPECT_EQ(Word32(data, stride, 4, 0), 0xFF040404u);
  EXPECT_EQ(Word32(data, stride, 5, 0), 0u);
  // Row at the canvas's height: nothing.
  EXPECT_EQ(canvas->SetHorizontalScanLine(4, 0, 9, run), NO_ERROR);
}

TEST_F(PixelCanvas, ScanLinesSixteenBitOddWidthUseTheStride) {
  auto* canvas = Make(kCanvasTypeImage, 5, 3, 16);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  canvas->GetImageData(&data, &stride);
  ASSERT_EQ(stride, 12u);  // 10 bytes of pixels padded to 12
  DRGBValue row[5] = {
      {0, 255, 255, 255}, {0, 0xF8, 0, 0}, {0, 0, 0xFC, 0}, {0, 0, 0, 0xF8}, {0, 0x12, 0x34, 0x56}};
  // More than one row is needed: stepping by 10 bytes instead of 12 would look right in row 0 and
  // shift the rows after it.
  for (unsigned y = 0; y < 3; ++y) ASSERT_EQ(canvas->SetHorizontalScanLine(y, 0, 5, row), NO_ERROR);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(Word16(data, stride, 0, y), 0xFFFF);
    EXPECT_EQ(Word16(data, stride, 1, y), 0xF800);
    EXPECT_EQ(Word16(data, stride, 2, y), 0x07E0);
    EXPECT_EQ(Word16(data, stride, 3, y), 0x001F);
    // Five, six and five bits are kept: 0x12 loses its low bits to become 0x10, 0x34 keeps all of
    // its own, 0x56 becomes 0x0A. The word is 0x11AA.
    EXPECT_EQ(Word16(data, stride, 4, y), ((0x10) << 8) | ((0x34) << 3) | (0x56 >> 3));
  }
  DRGBValue back[5];
  unsigned count = 5;
  canvas->GetHorizontalScanLine(1, 0, &count, back);
  EXPECT_EQ(back[1].red, 0xF8);
  EXPECT_EQ(back[1].green, 0x00);
  EXPECT_EQ(back[2].red,
            0x07);  // red is read unmasked: the high green bits show through
  EXPECT_EQ(back[2].green, 0xFC);
  EXPECT_EQ(back[3].blue, 0xF8);
  // A 16-bit pixel has no alpha, so it reads back as opaque.
  EXPECT_EQ(back[0].flag, 0);
}

TEST_F(PixelCanvas, SmallerBufferIsNotOverrun) {
  // The canvas claims 100 x 100 but the buffer bound next has 10 x 6 pixels, so each call below
  // has to be limited by the buffer and not by the canvas.
  auto* canvas = Make(kCanvasTypeBuffer, 100, 100, 32);
  std::vector<uint32_t> pixels(10 * 6, 0u);
  ASSERT_EQ(canvas->SetBuffer(pixels.data(), kPixelFormatARGB32, 10, 6), NO_ERROR);
  std::vector<DRGBValue> row(100, DRGBValue{0, 1, 2, 3});
  EXPECT_EQ(canvas->SetHorizontalScanLine(3, 0, 100, row.data()), NO_ERROR);
  // Row 50 is inside the canvas but below the buffer: it is skipped and still counts as success.
  EXPECT_EQ(canvas->SetHorizontalScanLine(50, 0, 100, row.data()), NO_ERROR);
  unsigned count = 100;
  EXPECT_EQ(canvas->GetHorizontalScanLine(5, 0, &count, row.data()), NO_ERROR);
  // The last column of row 3 is filled, so the limit does not cut one pixel too early.
  EXPECT_EQ(pixels[3 * 10 + 9], 0xFF010203u);
  DRect from{0, 0, 100, 100};
  DPoint to{4, 2};
  EXPECT_EQ(canvas->CopyRect(nullptr, &from, &to), NO_ERROR);
  DGradientInfo info{};
  info.area = DRect{0, 0, 100, 100};
  info.style = 5;
  info.firstPercentage = 0;
  EXPECT_EQ(canvas->FillGradient(&info), NO_ERROR);
  // The glyph's box starts at row 20 - 3 = 17, below the 6 rows of the buffer, and must be dropped
  // as a whole.
  fonts.font.glyphWidth = 30;
  fonts.font.glyphHeight = 30;
  canvas->SetFont(DFontSpec{nullptr, IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindNone,
                            12, false, false, 1.0f},
                  nullptr);
  DPoint origin{5, 20};
  EXPECT_EQ(canvas->DrawUCharAt('W', &origin), NO_ERROR);
  // A glyph that paints nothing still has to return its map.
  EXPECT_EQ(fonts.font.mapsOut, 0);
}

TEST_F(PixelCanvas, CopyWithinOneCanvasMovesWithoutSmearing) {
  for (unsigned short depth : {32, 16}) {
    auto* canvas = Make(kCanvasTypeImage, 7, 6, depth);
    for (unsigned y = 0; y < 6; ++y) {
      // Red tells the row and green the column. Multiples of 8 and 4 survive 16-bit storage, and
      // green stays at 24 or less, so none of its bits show up in the red read back.
      std::vector<DRGBValue> row(7);
      for (unsigned x = 0; x < 7; ++x)
        row[x] = DRGBValue{0, static_cast<uint8_t>(8 * y), static_cast<uint8_t>(4 * x), 0};
      canvas->SetHorizontalScanLine(y, 0, 7, row.data());
    }
    auto read = [&](int x, int y) {
      DRGBValue v{};
      unsigned count = 1;
      canvas->GetHorizontalScanLine(static_cast<unsigned>(y), static_cast<unsigned>(x), &count, &v);
      return v;
    };
    // One row down, the whole width: one move.
    DRect all{0, 0, 7, 5};
    DPoint down{0, 1};
    ASSERT_EQ(canvas->CopyRect(canvas, &all, &down), NO_ERROR);
    // Rows overlap their own target. Copied from the top down, row 0 would end up in all of them;
    // each row must instead hold what was above it.
    for (int y = 1; y < 6; ++y) EXPECT_EQ(read(3, y).red, 8 * (y - 1)) << depth;
    EXPECT_EQ(read(3, 0).red, 0);
    // A block moved up and left, overlapping itself, clamped at every side.
    DRect block{2, 2, 10, 10};
    DPoint upLeft{1, 1};
    // The source is cut to columns 2 to 6 and rows 2 to 5, so columns 1 to 5 and rows 1 to 4 are
    // written. A null source means the canvas itself.
    ASSERT_EQ(canvas->CopyRect(nullptr, &block, &upLeft), NO_ERROR);
    EXPECT_EQ(read(1, 1).green, 4 * 2);
    EXPECT_EQ(read(5, 4).green, 4 * 6);
    EXPECT_EQ(read(6, 4).green, 4 * 6);  // the last column is not overwritten
    DRect negative{-3, -3, 4, 4};
    DPoint origin{0, 0};
    EXPECT_EQ(canvas->CopyRect(nullptr, &negative, &origin), NO_ERROR);
    DRect far{0, 0, 3, 3};
    DPoint outside{7, 6};
    // The target starts just past the last column and row, so nothing is left to copy, which is
    // not an error.
    EXPECT_EQ(canvas->CopyRect(nullptr, &far, &outside), NO_ERROR);
  }
}

TEST_F(PixelCanvas, CopyBetweenCanvasesComposites) {
  auto* source = Make(kCanvasTypeImage, 4, 4, 32);
  auto* target = Make(kCanvasTypeImage, 6, 6, 32);
  DRGBValue red{0, 255, 0, 0};
  source->SetForegroundColor(&red);
  DRect all{0, 0, 4, 4};
  source->FillRect(&all, 0);
  DRect part{1, 1, 3, 3};
  DPoint to{4, 4};
  // Three by three pixels are asked for, but from (4, 4) only two by two fit in the 6 x 6 target.
  ASSERT_EQ(target->CopyRect(source, &part, &to), NO_ERROR);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  target->GetImageData(&data, &stride);
  EXPECT_EQ(Word32(data, stride, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(Word32(data, stride, 5, 5), 0xFFFF0000u);
  // The column left of the target keeps its initial transparent black.
  EXPECT_EQ(Word32(data, stride, 3, 4), 0u);
  EXPECT_EQ(target->CopyRect(source, nullptr, &to), generalErrInvalidParameter);
}

TEST_F(PixelCanvas, GlyphBlendsIntoItsOwnImage) {
  auto* canvas = Make(kCanvasTypeImage, 20, 12, 32);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  canvas->GetImageData(&data, &stride);
  std::memset(data, 0xFF, stride * 12);
  // The bytes were changed directly, and cairo has to be told before it uses the surface again.
  cairo_surface_mark_dirty(canvas->GetCairoSurface());
  DPoint origin{4, 8};
  // No font has been set yet, so both drawing and measuring must fail instead of using a null
  // font.
  EXPECT_EQ(canvas->DrawUCharAt('A', &origin), fontErrNoActiveFont);
  unsigned width = 0;
  EXPECT_EQ(canvas->GetUCharPixWidth('A', &width), fontErrNoActiveFont);
  canvas->SetFont(DFontSpec{nullptr, IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindNone,
                            12, false, false, 1.0f},
                  nullptr);
  fonts.font.sample = 15;
  ASSERT_EQ(canvas->DrawUCharAt('A', &origin), NO_ERROR);
  // Box (5, 5) to (8, 9): left 1, top 3, 3 x 4.
  EXPECT_EQ(Word32(data, stride, 5, 5), 0xFF0F0F0Fu);
  // A sample of 15 counts as 15 * 16 = 240. Black over white leaves 255 - 240 = 15, so each
  // channel is 0x0F while alpha stays full. The white pixels checked next lie just outside the
  // box.
  EXPECT_EQ(Word32(data, stride, 7, 8), 0xFF0F0F0Fu);
  EXPECT_EQ(Word32(data, stride, 8, 8), 0xFFFFFFFFu);
  EXPECT_EQ(Word32(data, stride, 5, 9), 0xFFFFFFFFu);
  EXPECT_EQ(Word32(data, stride, 4, 5), 0xFFFFFFFFu);
  // Over a transparent pixel the alpha becomes the coverage.
  DRGBValue clear{255, 0, 0, 0};
  canvas->SetHorizontalScanLine(1, 0, 1, &clear);
  fonts.font.sample = 8;
  // With left 1 and top 3 the box starts at (0, 1), on the pixel just cleared. Sample 8 gives
  // coverage 128, and white scaled by it is 128 in each channel.
  DPoint corner{-1, 4};
  DRGBValue white{0, 255, 255, 255};
  canvas->SetForegroundColor(&white);
  canvas->DrawUCharAt('A', &corner);
  EXPECT_EQ(Word32(data, stride, 0, 1), (128u << 24) | (128u << 16) | (128u << 8) | 128u);
  // Outside the clip: nothing, and the map goes back.
  DRect clip{15, 0, 5, 12};
  canvas->SetClipRect(&clip);
  // The whole image is compared, so a write anywhere would be noticed.
  const std::vector<unsigned char> before(data, data + stride * 12);
  ASSERT_EQ(canvas->DrawUCharAt('A', &origin), NO_ERROR);
  EXPECT_EQ(std::vector<unsigned char>(data, data + stride * 12), before);
  EXPECT_EQ(fonts.font.mapsOut, 0);
}

TEST_F(PixelCanvas, GlyphWidths) {
  auto* canvas = Make(kCanvasTypeImage, 10, 10, 32);
  canvas->SetScaling(DRatio{1, 2});
  canvas->SetFont(DFontSpec{nullptr, IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindNone,
                            12, false, false, 1.0f},
                  nullptr);
  unsigned width = 99;
  // A whole advance of 0 makes the fixed-point one count. It has 16 fraction bits: 0x68000 is 6.5
  // and rounds up to 7, while 0x67FFF is just below and gives 6.
  fonts.font.advance = 0;
  fonts.font.advanceFixed = 0x68000;  // 6.5
  ASSERT_EQ(canvas->GetUCharPixWidth('A', &width), NO_ERROR);
  EXPECT_EQ(width, 7u);
  // 12 points are 240 twips, halved by the 1 to 2 scaling before the font is sized.
  EXPECT_EQ(fonts.font.sizeTwips, 120);
  fonts.font.advanceFixed = 0x67FFF;
  canvas->GetUCharPixWidth('A', &width);
  EXPECT_EQ(width, 6u);
  // A whole advance other than 0 wins over the fixed one, which is still set to almost 6.5.
  fonts.font.advance = 9;
  canvas->GetUCharPixWidth('A', &width);
  EXPECT_EQ(width, 9u);
  // Without a map there is no advance: the call succeeds and sets the width to 0, replacing the
  // earlier 9.
  fonts.font.noGlyph = true;
  canvas->GetUCharPixWidth('A', &width);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(canvas->GetUCharPixWidth('A', nullptr), generalErrInvalidParameter);
  // Set before SetFont, so the font chosen next is set up under the new flag.
  canvas->SetScaleFontFlag(true);
  canvas->SetFont(DFontSpec{nullptr, IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindNone,
                            12, false, false, 1.0f},
                  nullptr);
  DFontSpec out{};
  canvas->GetCurrentFontPropertiesInTwips(&out, nullptr, nullptr, nullptr, nullptr);
  // The size reported is the 12 points asked for, in twips, and not the 120 of the scaled font
  // above.
  EXPECT_EQ(out.size, 240);
}

TEST_F(PixelCanvas, GlyphComposedInTheScratchSurfaceOfABufferCanvas) {
  auto* canvas = Make(kCanvasTypeBuffer, 150, 150, 32);
  std::vector<uint32_t> pixels(150 * 150, 0xFFFFFFFFu);
  ASSERT_EQ(canvas->SetBuffer(pixels.data(), kPixelFormatARGB32, 150, 150), NO_ERROR);
  canvas->SetFont(DFontSpec{nullptr, IBrmFontManager::kCharSetLatin, IBrmFontManager::kFontKindNone,
                            12, false, false, 1.0f},
                  nullptr);
  // Larger than the 100 x 100 glyph surface in both directions, so the cut shows at both edges.
  fonts.font.glyphWidth = 120;
  fonts.font.glyphHeight = 110;
  // With no left or top offset the box starts exactly at the origin, (10, 20), which keeps the
  // edges checked below easy to place.
  fonts.font.glyphLeft = 0;
  fonts.font.glyphTop = 0;
  fonts.font.sample = 15;
  DPoint origin{10, 20};
  ASSERT_EQ(canvas->DrawUCharAt('M', &origin), NO_ERROR);
  // Black at coverage 240 over white: 255 * (1 - 240/255) = 15, composited by
  // cairo.
  const uint32_t inked = pixels[25 * 150 + 15];
  EXPECT_EQ(inked >> 24, 0xFFu);
  // One step of tolerance, because the rounding in this path is cairo's.
  EXPECT_NEAR(static_cast<int>(inked & 0xFF), 15, 1);
  // Cut to its top-left 100 x 100 pixels.
  EXPECT_NE(pixels[(20 + 99) * 150 + 10 + 99], 0xFFFFFFFFu);
  // The first row and the first column past the cut are still white, so nothing of the larger
  // glyph spills over.
  EXPECT_EQ(pixels[(20 + 100) * 150 + 10 + 50], 0xFFFFFFFFu);
  EXPECT_EQ(pixels[(20 + 50) * 150 + 10 + 100], 0xFFFFFFFFu);
}

TEST_F(PixelCanvas, StubsAndPicturesAnswerNotImplemented) {
  auto* canvas = Make(kCanvasTypeImage, 4, 4, 32);
  unsigned w = 0;
  DPoint p{0, 0};
  EXPECT_EQ(canvas->DrawGlyph(1, &p, &w), generalErrNotImplemented);
  EXPECT_EQ(canvas->SetUseGlyphCache(false), generalErrNotImplemented);
  DRGBValue out{7, 7, 7, 7};
  EXPECT_EQ(canvas->GetPixel(0, 0, &out), NO_ERROR);
  // GetPixel reports success without filling in the colour, so a caller has to set its own value
  // beforehand.
  EXPECT_EQ(out.flag, 7);
}

}  // namespace
