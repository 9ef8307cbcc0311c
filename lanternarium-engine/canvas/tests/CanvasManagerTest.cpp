/*
 * Checks the canvas manager against real canvases and fonts by reading back the pixels it writes.
 * Each test but the last builds a CanvasFixture, which makes a font manager, runs Init on a
 * guarded buffer and keeps the result for the test to assert before going on. The drawing tests
 * then switch the drawing-active flag and compare single pixels, while the others check numbers
 * worked out from zoom, dpi and view size. The font tests need the Liberation faces installed at
 * the path the fixture sets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lanternarium-engine/canvas/DOrlaCanvasManager.h"
#include "platform/core/IBrmClassFactory.h"
#include "platform/fonts/DFontManagerOrla.h"

namespace lanternarium {
namespace {

// A canvas manager over a buffer, with the Liberation faces the other engine tests use, with a canary band of kBand pixels on each side.
class CanvasFixture {
 public:
  static constexpr int kBand = 16;
  // Differs from the 0xFF bytes Init fills with, so a fill that runs past the buffer shows up in
  // the bands.
  static constexpr uint32_t kCanary = 0x5A5A5A5A;

  // One allocation holds band, pixels and band in a row: 64 x 48 takes 3072 + 32 = 3104 words. The
  // manager is given only the middle part.
  CanvasFixture(int width, int height) : width(width), height(height), pixels(width * height + 2 * kBand, kCanary) {
    factory = BrmLinuxClassFactory();
    void* made = nullptr;
    factory->GetInstance(kClassIdFontManager, &made);
    fonts = static_cast<IBrmFontManager*>(made);
    fonts->Init();
    static_cast<DFontManagerOrla*>(fonts)->SetFontPath("/usr/share/fonts/truetype/liberation");
    // Stored and not asserted, because the ASSERT macros return from the function and cannot be
    // used in a constructor.
    initResult = manager.Init(Buffer(), kPixelFormatARGB32, width, height, fonts);
  }
  // Drops the canvases first, while the fixture still holds its font manager and factory. The
  // manager's own references go later, when the member is destroyed after this body.
  ~CanvasFixture() {
    manager.ReleaseCanvasObjects();
    if (fonts != nullptr) fonts->ReleaseFontManager();
    if (factory != nullptr) factory->Release();
  }
  uint32_t* Buffer() { return pixels.data() + kBand; }
  // Masks off the top byte, so the tests compare red, green and blue only.
  uint32_t At(int x, int y) { return Buffer()[y * width + x] & 0xFFFFFF; }
  // Catches writes before the first pixel or after the last one. A write that spills from one row
  // into the next stays inside the buffer and is not seen here.
  bool CanariesIntact() const {
    for (int i = 0; i < kBand; ++i) {
      if (pixels[i] != kCanary || pixels[pixels.size() - 1 - i] != kCanary) return false;
    }
    return true;
  }

  int width;
  int height;
  std::vector<uint32_t> pixels;
  ILinuxClassFactory* factory = nullptr;
  IBrmFontManager* fonts = nullptr;
  // Without a resource manager no icon has a path, so icon calls take the placeholder route.
  // Declared after the pixels, so it is destroyed before the memory its canvas is bound to.
  DOrlaCanvasManager manager{nullptr};
  BrmResult initResult = NO_ERROR;
};

TEST(PresentationCanvasManager, ZoomFitsTheReferenceSlideToTheBuffer) {
  struct Case {
    int width, height;
    uint32_t zoom;
    int slideWidth, slideHeight;
  };
  // One case for each limiting side. At 800 x 480 the height limits: 480 x 1000 / 480 = 1000. At
  // 480 x 800 the width limits: 480 x 1000 / 640 = 750, and the slide is 750 x 640 / 1000 = 480 by
  // 360.
  const std::vector<Case> cases = {{800, 480, 1000, 640, 480}, {480, 800, 750, 480, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CanvasFixture f(c.width, c.height);
    ASSERT_EQ(NO_ERROR, f.initResult);
    ASSERT_EQ(NO_ERROR, f.manager.SetZoom(0));
    EXPECT_EQ(c.zoom, f.manager.GetZoom());
    int w = 0, h = 0;
    // The 1 x 1 rectangle shows that the argument is ignored; the expected sizes come from the
    // zoom set above.
    ASSERT_EQ(NO_ERROR, f.manager.GetSlideSize(DRect{0, 0, 1, 1}, &w, &h));
    EXPECT_EQ(c.slideWidth, w);
    EXPECT_EQ(c.slideHeight, h);
  }
  int w = 0, h = 0;
  // 600 x 4 / 3 = 800 is just under 802, so the height decides and 2 pixels of width are left
  // over.
  ASSERT_EQ(NO_ERROR, DOrlaCanvasManager::CalcSlideSize(DRect{0, 0, 802, 600}, &w, &h));
  EXPECT_EQ(800, w);
  EXPECT_EQ(600, h);
  EXPECT_EQ(generalErrInvalidParameter, DOrlaCanvasManager::CalcSlideSize(DRect{0, 0, 8, 6}, nullptr, &h));
}

TEST(PresentationCanvasManager, WindowZeroIsDrawnOnlyWhileDrawingIsActive) {
  CanvasFixture f(64, 48);
  ASSERT_EQ(NO_ERROR, f.initResult);
  EXPECT_EQ(0xFFFFFFu, f.At(5, 5));  // filled white by Init
  f.manager.SetForeColor(DRGBValue{0, 255, 0, 0});
  // The calls up to the next pixel check return NO_ERROR although nothing is drawn, so callers
  // cannot tell a dropped call by its result.
  EXPECT_EQ(NO_ERROR, f.manager.DrawFullRect(kDrawWindowOnscreen, DRect{0, 0, 64, 48}));
  EXPECT_EQ(NO_ERROR, f.manager.DrawLine(kDrawWindowOnscreen, DPoint{0, 0}, DPoint{60, 40}));
  EXPECT_EQ(NO_ERROR, f.manager.EraseRect(kDrawWindowOnscreen, DRect{0, 0, 64, 48}));
  EXPECT_EQ(NO_ERROR, f.manager.DrawIcon(kDrawWindowOnscreen, DOrlaResourceManager::kIconNote, DPoint{0, 0}));
  EXPECT_EQ(0xFFFFFFu, f.At(5, 5));
  // Window 1 is always drawn on; copying it to window 0 waits for a render.
  EXPECT_EQ(NO_ERROR, f.manager.DrawFullRect(kDrawWindowOffscreen, DRect{0, 0, 64, 48}));
  EXPECT_EQ(NO_ERROR, f.manager.CopyRect(kDrawWindowOffscreen, kDrawWindowOnscreen, DRect{0, 0, 64, 48}, DPoint{0, 0}));
  EXPECT_EQ(0xFFFFFFu, f.At(5, 5));
  f.manager.SetDrawingActive(true);
  EXPECT_EQ(NO_ERROR, f.manager.CopyRect(kDrawWindowOffscreen, kDrawWindowOnscreen, DRect{0, 0, 64, 48}, DPoint{0, 0}));
  // Red arrives from window 1, which also shows that the dropped calls above did not stop the
  // offscreen fill.
  EXPECT_EQ(0xFF0000u, f.At(5, 5));
  // The far corner proves that the copy covers the full 64 x 48 area.
  EXPECT_EQ(0xFF0000u, f.At(63, 47));
  EXPECT_TRUE(f.CanariesIntact());
}

// No resource manager: the icon has no file and is drawn as the 20 x 20 placeholder square.
TEST(PresentationCanvasManager, AMissingIconIsTheTwentyPixelSquare) {
  CanvasFixture f(64, 48);
  ASSERT_EQ(NO_ERROR, f.initResult);
  // Needed because DrawIcon on window 0 would otherwise return NO_ERROR and leave the buffer
  // white.
  f.manager.SetDrawingActive(true);
  ASSERT_EQ(NO_ERROR, f.manager.DrawIcon(kDrawWindowOnscreen, DOrlaResourceManager::kIconNote, DPoint{10, 10}));
  // The square starts at 10 and is 20 wide, so it covers 10 to 29 on both axes. Pixels 9 and 30
  // lie just outside and have to stay white.
  EXPECT_EQ(0x646464u, f.At(10, 10));
  EXPECT_EQ(0x646464u, f.At(29, 29));
  EXPECT_EQ(0xFFFFFFu, f.At(30, 30));
  EXPECT_EQ(0xFFFFFFu, f.At(9, 9));
  int w = 0, h = 0;
  EXPECT_EQ(NO_ERROR, f.manager.GetIconDimensions(DOrlaResourceManager::kIconNote, &w, &h));
  EXPECT_EQ(20, w);
  EXPECT_EQ(20, h);
  EXPECT_TRUE(f.CanariesIntact());
}

TEST(PresentationCanvasManager, BadBuffersAreRefusedBeforeAnythingIsWritten) {
  CanvasFixture f(8, 8);
  ASSERT_EQ(NO_ERROR, f.initResult);
  // Sixteen words would hold a 4 x 4 image, so each call below is refused for its one bad argument
  // and not for the buffer.
  std::vector<uint32_t> untouched(16, 0x12345678);
  EXPECT_EQ(generalErrInvalidParameter, f.manager.Init(untouched.data(), kPixelFormatARGB32, 0, 4, f.fonts));
  EXPECT_EQ(generalErrInvalidParameter, f.manager.Init(untouched.data(), kPixelFormatARGB32, 4, -1, f.fonts));
  // The pixel count is 2^32, which would wrap to 0 in 32-bit arithmetic and pass as small; the
  // 64-bit product is what gets it refused.
  EXPECT_EQ(generalErrInvalidParameter, f.manager.Init(untouched.data(), kPixelFormatARGB32, 0x10000, 0x10000, f.fonts));
  // The size is valid here, so only the check on the font manager stands between this call and the
  // white fill.
  EXPECT_EQ(generalErrInvalidParameter, f.manager.Init(untouched.data(), kPixelFormatARGB32, 4, 4, nullptr));
  for (uint32_t pixel : untouched) EXPECT_EQ(0x12345678u, pixel);
}

TEST(PresentationCanvasManager, FontSizeFollowsDpiAndZoom) {
  CanvasFixture f(800, 600);
  ASSERT_EQ(NO_ERROR, f.initResult);
  // dpi x ((zoom x size) / 1000) / 72: 10 points at zoom 1000 and 144 dpi are 20 pixels.
  ASSERT_EQ(NO_ERROR, f.manager.SetDpi(144));
  ASSERT_EQ(NO_ERROR, f.manager.SetZoom(1000));
  ASSERT_EQ(NO_ERROR, f.manager.SetFontInfo(IBrmFontManager::kFontKindSerif, IBrmFontManager::kCharSetLatin, 10, 0));
  int big = 0;
  ASSERT_EQ(NO_ERROR, f.manager.GetFontHeight(&big, nullptr));
  // Half the dpi at twice the zoom gives the same 20 pixels: 2000 x 10 / 1000 = 20, then 72 x 20 /
  // 72 = 20. SetFontInfo has to be called again because changing dpi or zoom does not alter the
  // font already set.
  ASSERT_EQ(NO_ERROR, f.manager.SetDpi(72));
  ASSERT_EQ(NO_ERROR, f.manager.SetZoom(2000));
  ASSERT_EQ(NO_ERROR, f.manager.SetFontInfo(IBrmFontManager::kFontKindSerif, IBrmFontManager::kCharSetLatin, 10, 0));
  int same = 0;
  ASSERT_EQ(NO_ERROR, f.manager.GetFontHeight(&same, nullptr));
  EXPECT_EQ(big, same);
  // 72 x 10 / 72 gives 10 pixels. Heights are only compared with each other, since their exact
  // values depend on the face.
  ASSERT_EQ(NO_ERROR, f.manager.SetZoom(1000));
  ASSERT_EQ(NO_ERROR, f.manager.SetFontInfo(IBrmFontManager::kFontKindSerif, IBrmFontManager::kCharSetLatin, 10, 0));
  int small = 0;
  ASSERT_EQ(NO_ERROR, f.manager.GetFontHeight(&small, nullptr));
  EXPECT_LT(small, big);
}

TEST(PresentationCanvasManager, ResolutionMetricsFollowTheReferenceFont) {
  CanvasFixture f(800, 480);
  ASSERT_EQ(NO_ERROR, f.initResult);
  ASSERT_EQ(NO_ERROR, f.manager.LoadDisplayOptions(800, 480));
  const CanvasMetrics& m = f.manager.Metrics();
  // These two come from the font, so the expectations below are written in terms of them. Both are
  // divisors further down, and ASSERT stops the test before a zero could be divided by.
  ASSERT_GT(m.lineHeight, 0);
  ASSERT_GT(m.wWidth, 0);
  EXPECT_EQ(m.lineHeight, m.pageOverlap);
  EXPECT_EQ(1, m.minimumHeightUnit);
  EXPECT_EQ(m.wWidth / 3, m.thirdOfW);
  EXPECT_EQ(4 * m.wWidth, m.fourW);
  EXPECT_EQ(480 / m.lineHeight < 20 ? 2 : 1, m.lineSpacingFactor);
  // The product is divided once at the end and the inner quotient truncates first, so the
  // expression has to keep this grouping to match.
  EXPECT_EQ(8640 * ((800 - 2) / m.wWidth) / (800 * 45), m.lineWidthScale);
  // 8640 / 800 is 10.8, truncated to 10; the per-inch values follow as 1440 / 10 = 144 and half of
  // that, 72.
  EXPECT_EQ(10, m.twipsPerPixel);
  EXPECT_EQ(144, m.pixelsPerInch);
  EXPECT_EQ(72, m.pixelsPerHalfInch);
  EXPECT_EQ(800, m.viewWidth);
}

// The slide sorter's 1 x 1 buffer and a view wider than 8640 pixels used to give 0 twips per pixel and
// divide by zero; every divisor and the two per-inch metrics stay at least 1.
TEST(PresentationCanvasManager, ResolutionMetricsNeverDivideByZero) {
  CanvasFixture f(1, 1);
  ASSERT_EQ(NO_ERROR, f.initResult);
  struct Case {
    int width, height;
  };
  // Covers a single pixel, an empty view, a view wider than the document and a negative width.
  // LoadDisplayOptions accepts them all, so the metrics have to hold without an error return.
  for (const Case& c : std::vector<Case>{{1, 1}, {0, 0}, {9000, 10}, {-5, 3}}) {
    SCOPED_TRACE(c.width);
    ASSERT_EQ(NO_ERROR, f.manager.LoadDisplayOptions(c.width, c.height));
    const CanvasMetrics& m = f.manager.Metrics();
    EXPECT_GE(m.twipsPerPixel, 1);
    EXPECT_GE(m.pixelsPerInch, 1);
    EXPECT_GE(m.pixelsPerHalfInch, 1);
  }
  // 8640 / 9000 truncates to 0 and is raised to 1, which makes the per-inch value 1440 / 1 = 1440.
  ASSERT_EQ(NO_ERROR, f.manager.LoadDisplayOptions(9000, 10));
  EXPECT_EQ(1, f.manager.Metrics().twipsPerPixel);
  EXPECT_EQ(1440, f.manager.Metrics().pixelsPerInch);
}

TEST(PresentationCanvasManager, DecorativeBulletsOfMissingFacesBecomeDeviceBullets) {
  CanvasFixture f(8, 8);
  ASSERT_EQ(NO_ERROR, f.initResult);
  struct Case {
    const char* font;
    uint16_t bullet;
    bool converted;
    uint8_t result;
  };
  // The test machine has neither Wingdings nor a face named "Symbol Missing Face".
  const std::vector<Case> cases = {{"Wingdings", 0xA7, true, 0xA4},
                                   {"Symbol Missing Face", 0xA7, true, 0x95},
                                   {"wingdings", 0xA7, false, 0},
                                   {"Liberation Serif", 0xA7, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    VString font, bullet;
    ASSERT_EQ(NO_ERROR, font.Copy(c.font, VString::kEncodingUTF8));
    ASSERT_EQ(NO_ERROR, bullet.Concat(c.bullet, VString::kEncodingUTF16LE));
    ASSERT_EQ(NO_ERROR, f.manager.ConvertBulletCharacter(&bullet, font));
    ASSERT_EQ(1u, bullet.GetNumChars());
    if (c.converted) {
      char out[4] = {};
      // A converted bullet is compared as its single Windows-1252 byte; an unconverted one is
      // compared as the UTF-16 unit that went in.
      ASSERT_EQ(NO_ERROR, bullet.GetString(out, sizeof(out), VString::kEncodingWindows1252));
      EXPECT_EQ(c.result, static_cast<uint8_t>(out[0]));
    } else {
      EXPECT_EQ(c.bullet, bullet.GetUCharAt(0));
    }
  }
  VString lower;
  ASSERT_EQ(NO_ERROR, lower.Copy("wingdings", VString::kEncodingUTF8));
  // Asks the name check directly, so a wrong match is caught there and not only through the
  // bullet's text.
  EXPECT_FALSE(DOrlaCanvasManager::IsDecorativeFont(lower));
}

TEST(PresentationCanvasManager, CopyCanvasToCopiesTheBuffersPixels) {
  CanvasFixture f(16, 8);
  ASSERT_EQ(NO_ERROR, f.initResult);
  f.manager.SetDrawingActive(true);
  f.manager.SetForeColor(DRGBValue{0, 0, 0, 255});
  ASSERT_EQ(NO_ERROR, f.manager.DrawFullRect(kDrawWindowOnscreen, DRect{4, 2, 4, 4}));
  // One word more than the 128 pixels; it has to keep its value, which shows that the copy stops
  // at stride times height.
  std::vector<uint32_t> copy(16 * 8 + 1, 0x77777777);
  ASSERT_EQ(NO_ERROR, f.manager.CopyCanvasTo(copy.data()));
  for (int i = 0; i < 16 * 8; ++i) EXPECT_EQ(f.Buffer()[i], copy[i]) << i;
  // Pixel (5, 3) lies inside the blue rectangle, which spans x 4 to 7 and y 2 to 5, so the
  // comparison above is not just white against white.
  EXPECT_EQ(0x0000FFu, copy[3 * 16 + 5] & 0xFFFFFF);
  EXPECT_EQ(0x77777777u, copy.back()) << "nothing past the buffer's size";
  EXPECT_EQ(generalErrInvalidParameter, f.manager.CopyCanvasTo(nullptr));
}

TEST(PresentationCanvasManager, ZoomEnableGivesThePreviousValue) {
  // Init is not called, so this also runs the destructor on a manager that has no canvases, font
  // manager or factory.
  DOrlaCanvasManager manager(nullptr);
  // Zoom starts enabled; the second call returns the false stored by this one.
  EXPECT_TRUE(manager.SetZoomEnable(false));
  EXPECT_FALSE(manager.SetZoomEnable(true));
}

}  // namespace
}  // namespace lanternarium
