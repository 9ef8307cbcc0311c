// A small scene drawn by the pixel-buffer canvas with a real outline font, compared with the same
// scene made directly with cairo and FreeType. Shapes must match exactly; text may differ at its
// edges, because the canvas draws from 4-bit coverage and the reference from FreeType's 8-bit
// coverage: each channel of a text pixel may differ by at most kTextTolerance.
#include <cairo.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/canvas/CanvasExports.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/core/VString.h"
#include "platform/fonts/DFontManagerOrla.h"
#include "testsupport/TestSupport.h"

namespace {

// Renders one scene twice and checks the two pixel by pixel. The fixture paints the reference on a
// white ARGB32 surface in SetUp, so it is ready before a test body starts. Each test then fills
// its own canvas pixels with white, sets the font, replays the scene through ICanvas and hands the
// pixels to Compare. The tests differ in where those pixels live: in the canvas's own image or in
// a buffer the test supplies. Both drawing routines must keep the same coordinates, colours and
// order, so a change to one needs the same change in the other.
constexpr int kW = 160, kH = 80;
// One step of 4-bit coverage is 255 / 15 = 17 levels of an 8-bit channel, so 24 admits an error of
// one step plus rounding but not of two steps (34).
constexpr int kTextTolerance = 24;
constexpr int kPoints = 24;
constexpr int kTextX = 40, kTextBaseline = 58;
const char* const kFontSources[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};

// Returns the first path that exists, or an empty string, on which SetUp skips the test.
std::string SourceFont() {
  for (const char* path : kFontSources) {
    struct stat info {};
    if (stat(path, &info) == 0) return path;
  }
  return std::string();
}

// The shapes of the scene, as the canvas draws them (pen and brush defaults, no clip narrowing).
void DrawShapesWithCairo(cairo_t* cr) {
  // Drops any path left by cairo_fill_preserve, which would otherwise join the clip area.
  // cairo_clip consumes the rectangle, so the next shape starts from an empty path.
  auto clip = [cr] {
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, kW, kH);
    cairo_clip(cr);
  };
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  clip();
  cairo_rectangle(cr, 8, 8, 50, 24);
  cairo_set_source_rgb(cr, 200 / 255.0, 30 / 255.0, 30 / 255.0);
  cairo_fill_preserve(cr);
  cairo_new_path(cr);
  clip();
  // The canvas is asked for y = 70; a line of width 1 centred on 70.5 covers exactly row 70, from
  // 70.0 to 71.0.
  cairo_move_to(cr, 4, 70.5);
  cairo_line_to(cr, 150, 70.5);
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgb(cr, 0, 0, 150 / 255.0);
  cairo_stroke(cr);
  // The sloping line is smoothed, unlike the other shapes. It reuses the width and colour set for
  // the flat line.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  clip();
  cairo_move_to(cr, 4, 4);
  cairo_line_to(cr, 150, 40);
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_save(cr);
  clip();
  // Maps the unit circle onto the oval's box: centre (125, 21) and radii 25 and 15 span x 100 to
  // 150 and y 6 to 36.
  cairo_translate(cr, 100 + 50 * 0.5, 6 + 30 * 0.5);
  cairo_scale(cr, 25, 15);
  cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
  cairo_set_source_rgb(cr, 30 / 255.0, 160 / 255.0, 30 / 255.0);
  cairo_fill_preserve(cr);
  // The path is not part of the saved state, so the ellipse survives while the scaling goes.
  // Stroking before this would stretch the pen to 25 by 15. The colour is restored too, so it has
  // to be set again.
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 30 / 255.0, 160 / 255.0, 30 / 255.0);
  cairo_stroke(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

// "Hello" in black from FreeType's own coverage, each glyph painted as a cairo mask.
bool DrawTextWithFreeType(cairo_t* cr, const std::string& fontPath) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so this asks for 24 pixels per em.
  bool ok = FT_New_Face(library, fontPath.c_str(), 0, &face) == 0 &&
            FT_Set_Char_Size(face, kPoints * 64, kPoints * 64, 72, 72) == 0;
  int penX = kTextX;
  for (const char* c = "Hello"; ok && *c != '\0'; ++c) {
    ok = FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_DEFAULT | FT_LOAD_RENDER) == 0;
    if (!ok) break;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.width > 0 && bitmap.rows > 0) {
      cairo_surface_t* mask = cairo_image_surface_create(
          CAIRO_FORMAT_A8, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
      unsigned char* data = cairo_image_surface_get_data(mask);
      const int stride = cairo_image_surface_get_stride(mask);
      // Rows are copied one at a time because cairo pads A8 rows to a multiple of 4 bytes: a glyph
      // 13 pixels wide gets a stride of 16, which need not equal FreeType's pitch.
      for (unsigned y = 0; y < bitmap.rows; ++y)
        std::memcpy(data + y * stride, bitmap.buffer + y * bitmap.pitch, bitmap.width);
      cairo_surface_mark_dirty(mask);
      cairo_set_source_rgb(cr, 0, 0, 0);
      // bitmap_top counts upwards from the baseline while cairo's y grows downwards, hence the
      // subtraction: a top of 18 puts the first row at 58 - 18 = 40.
      cairo_mask_surface(cr, mask, penX + face->glyph->bitmap_left,
                         kTextBaseline - face->glyph->bitmap_top);
      cairo_surface_destroy(mask);
    }
    // The advance is in 1/64 pixel; adding 32 rounds to the nearest whole pixel, so 870 (13.6
    // pixels) moves the pen by 14.
    penX += static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

// The order matters because the shapes overlap: the sloping line crosses the box and is itself
// partly covered by the ellipse. A failed ASSERT leaves only this helper, and the calling test
// carries on.
void DrawSceneOnCanvas(ICanvas* canvas) {
  DRGBValue red{0, 200, 30, 30}, blue{0, 0, 0, 150}, green{0, 30, 160, 30}, black{0, 0, 0, 0};
  DRect box{8, 8, 50, 24}, oval{100, 6, 50, 30};
  canvas->SetForegroundColor(&red);
  ASSERT_EQ(canvas->FillRect(&box, 0), NO_ERROR);
  canvas->SetForegroundColor(&blue);
  ASSERT_EQ(canvas->DrawLine(4, 70, 150, 70), NO_ERROR);
  ASSERT_EQ(canvas->DrawLine(4, 4, 150, 40), NO_ERROR);
  canvas->SetForegroundColor(&green);
  ASSERT_EQ(canvas->FillEllipse(&oval), NO_ERROR);
  canvas->SetForegroundColor(&black);
  VString text;
  text.SetString("Hello", 5, VString::kEncodingWindows1252);
  DPoint at{kTextX, kTextBaseline};
  ASSERT_EQ(canvas->DrawCharsAt(&text, 0, 5, &at), NO_ERROR);
}

// The area where differences are tolerated: columns 38 to 159 and rows 30 to 65, which keeps the
// flat line on row 70 under the exact check.
bool InText(int x, int y) { return x >= kTextX - 2 && x < kW && y >= 30 && y < 66; }

// Both images must hold 32-bit pixels of the same layout and be kW by kH; the strides may differ.
// The first pixel out of bounds ends the comparison, so one fault does not produce thousands of
// messages.
void Compare(const unsigned char* got, unsigned gotStride, cairo_surface_t* reference) {
  cairo_surface_flush(reference);
  const unsigned char* want = cairo_image_surface_get_data(reference);
  const int stride = cairo_image_surface_get_stride(reference);
  int textDiffs = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint32_t a = 0, b = 0;
      std::memcpy(&a, got + y * gotStride + x * 4, 4);
      std::memcpy(&b, want + y * stride + x * 4, 4);
      if (a == b) continue;
      ASSERT_TRUE(InText(x, y)) << "shape pixel " << x << "," << y << std::hex << " " << a << " "
                                << b;
      // Checks all four bytes, alpha included: 0xFF202020 against 0xFF303030 differs by 16 per
      // colour channel and passes.
      for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF),
                  cb = static_cast<int>((b >> shift) & 0xFF);
        ASSERT_LE(std::abs(ca - cb), kTextTolerance) << "text pixel " << x << "," << y;
      }
      ++textDiffs;
    }
  }
  ::testing::Test::RecordProperty("text_pixels_within_tolerance", textDiffs);
}

class SceneTest : public ::testing::Test {
 protected:
  // A skip or failed ASSERT returns early but TearDown still runs, which is why the pointers start
  // as null and are tested there.
  void SetUp() override {
    const std::string source = SourceFont();
    if (source.empty()) GTEST_SKIP() << "no DejaVu or Liberation font installed";
    folder = officina::test::MakeTempDir();
    ASSERT_FALSE(folder.empty());
    fontPath = folder + "/SceneSans.ttf";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(source, &bytes));
    ASSERT_TRUE(officina::test::WriteFileBytes(fontPath, bytes));
    // Set before the manager is created and removed in TearDown, so the setting does not reach
    // other tests in the process.
    setenv("OFFICINA_FALLBACK_FONT_DIR", folder.c_str(), 1);
    manager = new DFontManagerOrla();
    ASSERT_EQ(manager->Init(), NO_ERROR);
    reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_surface_flush(reference);
    // Bytes of 0xFF make every pixel opaque white, the background both tests use. Writing behind
    // cairo's back needs the flush before and the dirty mark after.
    std::memset(cairo_image_surface_get_data(reference), 0xFF,
                static_cast<size_t>(cairo_image_surface_get_stride(reference)) * kH);
    cairo_surface_mark_dirty(reference);
    cairo_t* cr = cairo_create(reference);
    DrawShapesWithCairo(cr);
    ASSERT_TRUE(DrawTextWithFreeType(cr, fontPath));
    cairo_destroy(cr);
  }
  void TearDown() override {
    if (reference != nullptr) cairo_surface_destroy(reference);
    if (manager != nullptr) manager->ReleaseFontManager();
    unsetenv("OFFICINA_FALLBACK_FONT_DIR");
  }
  void SetSceneFont(ICanvas* canvas) {
    DFontSpec spec{nullptr,
                   IBrmFontManager::kCharSetLatin,
                   IBrmFontManager::kFontKindSansSerif,
                   kPoints,
                   false,
                   false,
                   1.0f};
    ASSERT_EQ(canvas->SetFont(spec, nullptr), NO_ERROR);
  }
  std::string folder;
  std::string fontPath;
  DFontManagerOrla* manager = nullptr;
  cairo_surface_t* reference = nullptr;
};

TEST_F(SceneTest, OwnImageMatchesTheReference) {
  auto* canvas = new DCanvasOrlaCairo();
  ASSERT_EQ(canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, kW, kH}, 32, manager), NO_ERROR);
  unsigned char* data = nullptr;
  unsigned stride = 0;
  ASSERT_EQ(BrmCanvasGetImageData(canvas, &data, &stride), NO_ERROR);
  std::memset(data, 0xFF, static_cast<size_t>(stride) * kH);
  // The memset bypassed cairo, which must be told before it draws on the surface again.
  cairo_surface_mark_dirty(canvas->GetCairoSurface());
  SetSceneFont(canvas);
  DrawSceneOnCanvas(canvas);
  ASSERT_EQ(BrmCanvasGetImageData(canvas, &data, &stride), NO_ERROR);
  Compare(data, stride, reference);
  // For a person to look at, next to the other test output.
  const std::string png = folder.substr(0, folder.rfind('/')) + "/canvas_scene.png";
  // EXPECT lets a failed write still reach ReleaseCanvas. The picture goes beside the temporary
  // folder, not inside it.
  EXPECT_EQ(cairo_surface_write_to_png(canvas->GetCairoSurface(), png.c_str()),
            CAIRO_STATUS_SUCCESS);
  std::cout << "scene written to " << png << "\n";
  canvas->ReleaseCanvas();
}

TEST_F(SceneTest, CallersBufferMatchesTheReference) {
  auto* canvas = new DCanvasOrlaCairo();
  ASSERT_EQ(canvas->InitCanvas(kCanvasTypeBuffer, DRect{0, 0, kW, kH}, 32, manager), NO_ERROR);
  // The rows are packed without padding, so the stride given to Compare is 160 * 4 = 640 bytes.
  // The vector outlives the canvas's use of it, as the canvas is released before the test returns.
  std::vector<uint32_t> pixels(kW * kH, 0xFFFFFFFFu);
  ASSERT_EQ(BrmCanvasSetBuffer(canvas, pixels.data(), kPixelFormatARGB32, kW, kH), NO_ERROR);
  SetSceneFont(canvas);
  DrawSceneOnCanvas(canvas);
  ASSERT_EQ(BrmCanvasEndDrawing(canvas), NO_ERROR);
  Compare(reinterpret_cast<const unsigned char*>(pixels.data()), kW * 4, reference);
  canvas->ReleaseCanvas();
}

}  // namespace
