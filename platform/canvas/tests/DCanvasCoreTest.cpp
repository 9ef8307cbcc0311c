/*
 * Checks the behaviour shared by canvases: scaling, clipping, saved state, default shape drawing,
 * pixel and scan-line work, and copying a graphic to a file. Most tests set state on a 200 by 100
 * recording canvas, call a drawing method and compare the logged text, which shows the coordinates
 * after scaling and clipping, or look at the recorded pixels. Logs accumulate within a test, so
 * they are cleared between steps that compare the whole text. The last part feeds an in-memory
 * stream to the file-writing method.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/canvas/CanvasClip.h"
#include "testsupport/RecordingCanvas.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

using officina::canvastest::RecordingCanvas;

namespace {

// Each test gets a fresh canvas without a font manager. The canvas is reference counted, so
// TearDown releases it instead of deleting it.
class CanvasCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = new RecordingCanvas();
    ASSERT_EQ(canvas->Init(kCanvasTypeImage, DRect{0, 0, 200, 100}, nullptr), NO_ERROR);
  }
  void TearDown() override { canvas->ReleaseCanvas(); }
  RecordingCanvas* canvas = nullptr;
};

bool SameRect(const DRect& a, const DRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(CanvasCoreTest, FreshCanvasHasTheDefaults) {
  DRect clip{};
  ASSERT_EQ(canvas->GetClipRect(&clip), NO_ERROR);
  EXPECT_TRUE(SameRect(clip, DRect{0, 0, 200, 100}));
  DRatio ratio{};
  canvas->GetScaling(&ratio);
  EXPECT_EQ(ratio.numerator, 1);
  EXPECT_EQ(ratio.denominator, 1);
  CanvasTextAnchorPoint anchor{};
  canvas->GetTextAnchorPoint(&anchor);
  EXPECT_EQ(anchor, kTextAnchorBaseline);
  // The outputs start with values other than the defaults where it matters, so a getter that wrote
  // nothing would be noticed.
  unsigned short penStyle = 0, brushStyle = 0, hatch = 9;
  unsigned width = 0, height = 0;
  canvas->GetPen(&penStyle, &width, &height);
  EXPECT_EQ(penStyle, 1);
  EXPECT_EQ(width, 1u);
  EXPECT_EQ(height, 1u);
  canvas->GetBrush(&brushStyle, &hatch);
  EXPECT_EQ(brushStyle, 1);
  EXPECT_EQ(hatch, 0);
  DRGBValue fg{1, 1, 1, 1}, bg{1, 1, 1, 1};
  canvas->GetForegroundColor(&fg);
  canvas->GetBackgroundColor(&bg);
  // The components are unsigned bytes, so the sum is zero only if each of them is.
  EXPECT_EQ(fg.red + fg.green + fg.blue + fg.flag, 0);
  EXPECT_EQ(bg.red + bg.green + bg.blue + bg.flag, 0);
  short depth = 0;
  canvas->GetBitDepth(&depth);
  EXPECT_EQ(depth, 32);
  CanvasType type{};
  canvas->GetCanvasType(&type);
  EXPECT_EQ(type, kCanvasTypeImage);
}

// 3/2 gives 1, 5/2 gives 2 and -3/2 gives -1; rounding down would have made the last one -2.
TEST_F(CanvasCoreTest, ScalingTruncatesTowardZero) {
  ASSERT_EQ(canvas->SetScaling(DRatio{1, 2}), NO_ERROR);
  ASSERT_EQ(canvas->DrawLine(3, 3, -3, 5), NO_ERROR);
  EXPECT_EQ(canvas->Joined(), "Line(1,1)(-1,2);");
}

// The scale is applied when the clip is set and is not undone when it is read: 101 by 51 at one
// half is kept and returned as 50 by 25.
TEST_F(CanvasCoreTest, ClipIsStoredInDevicePixels) {
  canvas->SetScaling(DRatio{1, 2});
  DRect clip{0, 0, 101, 51};
  canvas->SetClipRect(&clip);
  DRect got{};
  canvas->GetClipRect(&got);
  EXPECT_TRUE(SameRect(got, DRect{0, 0, 50, 25}));
}

// A refused ratio leaves the earlier one in force, so later scaling never divides by this zero.
TEST_F(CanvasCoreTest, ZeroDenominatorIsRefused) {
  EXPECT_EQ(canvas->SetScaling(DRatio{1, 0}), generalErrInvalidParameter);
  DRatio ratio{};
  canvas->GetScaling(&ratio);
  EXPECT_EQ(ratio.denominator, 1);
}

// Results outside the int range are held at its ends. INT_MAX / 2 * 1000 becomes INT_MAX and its
// negative counterpart INT_MIN, while the sizes 3 and 5 still scale normally.
TEST_F(CanvasCoreTest, ScaledCoordinatesDoNotWrap) {
  canvas->SetScaling(DRatio{1000, 1});
  DRect r{INT_MAX / 2, -INT_MAX / 2, 3, 5};
  canvas->DrawRect(&r, 0);
  EXPECT_EQ(canvas->log.back(),
            "Rect{" + std::to_string(INT_MAX) + "," + std::to_string(INT_MIN) + ",3000,5000}0");
  // The negative denominator swaps the ends: INT_MIN * INT_MAX / -1 is a huge positive number and
  // stops at INT_MAX, while 2 * INT_MAX / -1 stops at INT_MIN.
  canvas->SetScaling(DRatio{INT_MAX, -1});
  canvas->DrawLine(INT_MIN, 2, 0, 0);
  EXPECT_EQ(canvas->log.back(),
            "Line(" + std::to_string(INT_MAX) + "," + std::to_string(INT_MIN) + ")(0,0)");
}

// A clip that still covers the whole canvas follows a change of canvas size. Once narrowed, it is
// the caller's choice and stays put, here 10,10,20,20 inside the new 50 by 50 canvas.
TEST_F(CanvasCoreTest, CanvasSizeCarriesAnUnnarrowedClip) {
  DRect bigger{0, 0, 300, 150};
  canvas->SetCanvasSize(&bigger);
  DRect clip{};
  canvas->GetClipRect(&clip);
  EXPECT_TRUE(SameRect(clip, bigger));
  DRect narrow{10, 10, 20, 20};
  canvas->SetClipRect(&narrow);
  DRect smaller{0, 0, 50, 50};
  canvas->SetCanvasSize(&smaller);
  canvas->GetClipRect(&clip);
  EXPECT_TRUE(SameRect(clip, narrow));
}

TEST_F(CanvasCoreTest, FillRectRules) {
  DRect empty{5, 5, 0, 10};
  EXPECT_EQ(canvas->FillRect(&empty, 0), NO_ERROR);
  EXPECT_TRUE(canvas->log.empty());
  canvas->SetScaling(DRatio{1, 4});
  // 2 * 1/4 truncates to 0, but a rectangle that had an area before scaling is still drawn at
  // least one pixel wide and high. Only one that was empty from the start is skipped.
  DRect small{0, 0, 2, 2};
  canvas->FillRect(&small, 3);
  EXPECT_EQ(canvas->Joined(), "FillRect{0,0,1,1}3;");
}

// Filling drops a point equal to the one before it, so five points become three; outlining passes
// all five on unchanged. The digit after the name in the log is the fill mode.
TEST_F(CanvasCoreTest, FillPolygonDropsRepeatedPoints) {
  DPoint pts[] = {{0, 0}, {0, 0}, {5, 0}, {5, 0}, {5, 5}};
  canvas->FillPolygon(5, pts, kFillModeWinding);
  EXPECT_EQ(canvas->Joined(), "FillPolygon1:(0,0)(5,0)(5,5);");
  canvas->log.clear();
  canvas->DrawPolygon(5, pts);
  EXPECT_EQ(canvas->Joined(), "Polygon:(0,0)(0,0)(5,0)(5,0)(5,5);");
  canvas->log.clear();
  // Equal only after scaling: dropped as well.
  canvas->SetScaling(DRatio{1, 2});
  DPoint near[] = {{4, 4}, {5, 5}, {8, 8}};
  canvas->FillPolygon(3, near, kFillModeAlternate);
  EXPECT_EQ(canvas->Joined(), "FillPolygon0:(2,2)(4,4);");
}

// The default draws n points as n - 1 separate lines, so one point or none draws nothing and still
// needs no special handling by the caller.
TEST_F(CanvasCoreTest, PolyLineDefaultDrawsSegments) {
  DPoint pts[] = {{0, 0}, {10, 0}, {10, 10}};
  canvas->DrawPolyLine(3, pts);
  EXPECT_EQ(canvas->Joined(), "Line(0,0)(10,0);Line(10,0)(10,10);");
  canvas->log.clear();
  canvas->DrawPolyLine(1, pts);
  canvas->DrawPolyLine(0, pts);
  EXPECT_TRUE(canvas->log.empty());
  EXPECT_EQ(canvas->DrawPolyLine(2, nullptr), generalErrInvalidParameter);
}

TEST_F(CanvasCoreTest, BezierDefaultIsTwentyPoints) {
  DPoint p0{0, 0}, p1{0, 0}, p2{100, 0}, p3{100, 0};
  canvas->DrawCubicBezierCurve(&p0, &p1, &p2, &p3);
  // These are x = 100 * (3t^2 - 2t^3) at t = 0, 0.05 and so on up to 0.9, rounded to the nearest
  // pixel: t = 0.05 gives 0.725, hence 1, and t = 0.45 gives 42.525, hence 43. The twentieth point
  // is the end point itself, so the step from 97 to 100 skips t = 0.95.
  const int xs[] = {0, 1, 3, 6, 10, 16, 22, 28, 35, 43, 50, 57, 65, 72, 78, 84, 90, 94, 97, 100};
  ASSERT_EQ(canvas->log.size(), 19u);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(canvas->log[i],
              "Line(" + std::to_string(xs[i]) + ",0)(" + std::to_string(xs[i + 1]) + ",0)");
  }
}

TEST_F(CanvasCoreTest, BezierNegativeValuesRoundTowardZero) {
  DPoint p0{0, 0}, p1{0, -3}, p2{0, -3}, p3{0, 0};
  canvas->DrawCubicBezierCurve(&p0, &p1, &p2, &p3);
  ASSERT_EQ(canvas->log.size(), 19u);
  // At t = 0.5 the curve is at y = -2.25: toward zero gives -2.
  EXPECT_EQ(canvas->log[9], "Line(0,-2)(0,-2)");
}

// The ratio 2 doubles positions, sizes and the points that bound an arc, but angles pass through
// unscaled.
TEST_F(CanvasCoreTest, ShapesAreScaledAndForwarded) {
  canvas->SetScaling(DRatio{2, 1});
  DRect r{1, 2, 3, 4};
  DPoint a{1, 1}, b{-1, 2};
  canvas->DrawEllipse(&r);
  canvas->FillEllipse(&r);
  canvas->DrawArc(&r, &a, &b);
  canvas->DrawArc(&r, 0.5, 1.5);
  canvas->DrawPie(&r, &a, &b);
  canvas->FillPie(&r, &a, &b);
  canvas->DrawPie(&r, 1.0, 2.0);
  canvas->FillPie(&r, 1.0, 2.0);
  canvas->DrawChord(&r, &a, &b);
  canvas->FillChord(&r, &a, &b);
  canvas->DrawRect(&r, 7);
  EXPECT_EQ(canvas->Joined(),
            "Ellipse{2,4,6,8};FillEllipse{2,4,6,8};Arc{2,4,6,8}(2,2)(-2,4);"
            "ArcA{2,4,6,8}0.500,1.500;Pie{2,4,6,8}(2,2)(-2,4);FillPie{2,4,6,8}("
            "2,2)(-2,4);"
            "PieA{2,4,6,8}1.000,2.000;FillPieA{2,4,6,8}1.000,2.000;Chord{2,4,6,"
            "8}(2,2)(-2,4);"
            "FillChord{2,4,6,8}(2,2)(-2,4);Rect{2,4,6,8}7;");
  EXPECT_EQ(canvas->DrawArc(&r, nullptr, &b), generalErrInvalidParameter);
  EXPECT_EQ(canvas->DrawEllipse(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(canvas->DrawLine(nullptr, &a), generalErrInvalidParameter);
}

TEST_F(CanvasCoreTest, PixelsWithOpacity) {
  DRGBValue red{0, 255, 0, 0}, blue{0, 0, 0, 255};
  canvas->SetForegroundColor(&blue);
  canvas->DrawPixel(3, 4);
  canvas->SetForegroundColor(&red);
  // Opacity 0 leaves the pixel untouched, so it does not even count as written, and 255 stores the
  // foreground colour as it is.
  canvas->DrawPixel(5, 4, 0);
  EXPECT_FALSE(canvas->Written(5, 4));
  canvas->DrawPixel(6, 4, 255);
  EXPECT_EQ(canvas->Pixel(6, 4).red, 255);
  // Red over blue at 128 of 255: red is 255 * 128 / 255 = 128 and blue is 255 * 127 / 255 = 127.
  canvas->DrawPixel(3, 4, 128);
  const DRGBValue blended = canvas->Pixel(3, 4);
  EXPECT_EQ(blended.red, 128);
  EXPECT_EQ(blended.green, 0);
  EXPECT_EQ(blended.blue, 127);
  // Blending must not leave the mixed colour behind as the foreground.
  DRGBValue fg{};
  canvas->GetForegroundColor(&fg);
  EXPECT_EQ(fg.red, 255);
  EXPECT_EQ(fg.blue, 0);
  DRGBValue out{9, 9, 9, 9};
  canvas->BlendColors(&red, 128, &blue, &out);
  EXPECT_EQ(out.flag, 0);
  EXPECT_EQ(out.red, 128);
  EXPECT_EQ(out.blue, 127);
}

// One push covers colour, scaling, pen and clip together, and one pop brings them all back. The
// stack is then empty, so a further pop reports that there is no item.
TEST_F(CanvasCoreTest, StateStackRestores) {
  DRGBValue red{0, 255, 0, 0}, green{0, 0, 255, 0};
  canvas->SetForegroundColor(&red);
  ASSERT_EQ(canvas->PushState(), NO_ERROR);
  canvas->SetForegroundColor(&green);
  canvas->SetScaling(DRatio{3, 7});
  unsigned short style = 0;
  canvas->SetPen(&style, 4, 5);
  DRect clip{1, 2, 3, 4};
  canvas->SetClipRect(&clip);
  ASSERT_EQ(canvas->PopState(), NO_ERROR);
  DRGBValue fg{};
  canvas->GetForegroundColor(&fg);
  EXPECT_EQ(fg.red, 255);
  EXPECT_EQ(fg.green, 0);
  DRatio ratio{};
  canvas->GetScaling(&ratio);
  EXPECT_EQ(ratio.numerator, 1);
  unsigned width = 0;
  canvas->GetPen(&style, &width, nullptr);
  EXPECT_EQ(style, 1);
  EXPECT_EQ(width, 1u);
  DRect got{};
  canvas->GetClipRect(&got);
  EXPECT_TRUE(SameRect(got, DRect{0, 0, 200, 100}));
  EXPECT_EQ(canvas->PopState(), generalErrItemNotFound);
}

TEST_F(CanvasCoreTest, ClipHelpers) {
  DRect bound{0, 0, 200, 100};
  DPoint a{-10, 5}, b{300, 5};
  // The ends are pulled onto the bounds at x = 0 and x = 200; the right edge itself counts as
  // inside.
  EXPECT_EQ(DCanvasCore::ClipLine(&a, &b, &bound), 1);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(b.x, 200);
  DPoint c{-10, 5}, d{-1, 5};
  EXPECT_EQ(DCanvasCore::ClipLine(&c, &d, &bound), 0);
  DRect corner{190, 90, 20, 20};
  EXPECT_EQ(DCanvasCore::ClipRect(&corner, &bound), 1);
  EXPECT_TRUE(SameRect(corner, DRect{190, 90, 10, 10}));
  DRect left{-30, 0, 20, 10};
  EXPECT_EQ(DCanvasCore::ClipRect(&left, &bound), 0);
  // A rectangle that merely touches the edge at x = 200 is still reported as meeting the bounds,
  // with its width cut to 0. Callers that need an area must check the size as well as the result.
  DRect edge{200, 0, 5, 5};
  EXPECT_EQ(DCanvasCore::ClipRect(&edge, &bound), 1);
  EXPECT_EQ(edge.width, 0);
  DPoint inside{200, 100}, outside{201, 0};
  EXPECT_EQ(DCanvasCore::ClipPoint(&inside, &bound), 1);
  EXPECT_EQ(DCanvasCore::ClipPoint(&outside, &bound), 0);
  DRect clip{10, 10, 20, 20};
  canvas->SetClipRect(&clip);
  DRect r{0, 0, 100, 100};
  // The member version takes the canvas's current clip as the bounds.
  EXPECT_EQ(canvas->ClipRect(&r), 1);
  EXPECT_TRUE(SameRect(r, clip));
}

// The rectangle gives the centre (60,45) and radii 50 and 25. Angle 0 is the rightmost point
// (110,45); a quarter turn adds the radius to y and gives (60,70), so angles grow clockwise on a
// canvas whose y runs downwards.
TEST_F(CanvasCoreTest, EllipsePoints) {
  DRect r{10, 20, 100, 50};
  DPoint p{}, q{};
  DCanvasCore::GetArcPoints(&r, 0.0, 3.14159265358979 / 2, &p, &q);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 45);
  EXPECT_EQ(q.x, 60);
  EXPECT_EQ(q.y, 70);
}

TEST_F(CanvasCoreTest, StubsAreNotImplemented) {
  unsigned w = 0;
  DPoint p{0, 0};
  EXPECT_EQ(canvas->DrawGlyph(1, &p, &w), generalErrNotImplemented);
  EXPECT_EQ(canvas->GetGlyphPixWidth(1, &w), generalErrNotImplemented);
  EXPECT_EQ(canvas->SetFontAndAttributes(1, 2, true, false), generalErrNotImplemented);
  EXPECT_EQ(canvas->NativeDrawUChar(1, &p), generalErrNotImplemented);
  EXPECT_EQ(canvas->NativeGetUCharPixWidth(1, &w), generalErrNotImplemented);
  EXPECT_EQ(canvas->SetUseGlyphCache(true), generalErrNotImplemented);
}

TEST_F(CanvasCoreTest, ScanLinesThroughPixels) {
  DRGBValue row[4] = {{0, 1, 2, 3}, {0, 9, 9, 9}, {0, 4, 5, 6}, {0, 7, 8, 9}};
  DRGBValue mask{0, 9, 9, 9};
  // Pixels equal to the mask colour are skipped, which leaves column 11 unwritten.
  ASSERT_EQ(canvas->SetHorizontalScanLine(3, 10, 4, row, &mask), NO_ERROR);
  EXPECT_TRUE(canvas->Written(10, 3));
  EXPECT_FALSE(canvas->Written(11, 3));
  EXPECT_EQ(canvas->Pixel(13, 3).blue, 9);
  DRGBValue fg{};
  canvas->GetForegroundColor(&fg);
  // The default row write goes through the foreground colour and does not restore it, so the last
  // pixel's colour remains set.
  EXPECT_EQ(fg.red, 7);
  DRGBValue back[4] = {};
  unsigned count = 4;
  ASSERT_EQ(canvas->GetHorizontalScanLine(3, 10, &count, back), NO_ERROR);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(back[2].green, 5);
  // A failing read stops and counts the failed pixel.
  count = 4;
  // Columns 198 and 199 are read and column 200 fails, which makes the count 3.
  EXPECT_EQ(canvas->GetHorizontalScanLine(3, 198, &count, back), generalErrIndexOutOfRange);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(canvas->SetHorizontalScanLine(0, 0, 1, nullptr), generalErrInvalidParameter);
}

// The source rows 0 to 3 overlap the target rows 1 to 4. Copying from the top down without a
// buffer would overwrite row 1 before it was read and spread the value 10 through every row;
// instead row y must end with the old value of row y - 1. A null source means the canvas itself.
TEST_F(CanvasCoreTest, CopyRectOverlappingDownwards) {
  for (int y = 0; y < 5; ++y) {
    DRGBValue c{0, static_cast<uint8_t>(10 + y), 0, 0};
    canvas->SetForegroundColor(&c);
    for (int x = 0; x < 4; ++x) canvas->DrawPixel(x, y);
  }
  DRect from{0, 0, 4, 4};
  DPoint to{0, 1};
  ASSERT_EQ(canvas->CopyRect(nullptr, &from, &to), NO_ERROR);
  EXPECT_EQ(canvas->Pixel(0, 0).red, 10);
  for (int y = 1; y < 5; ++y) EXPECT_EQ(canvas->Pixel(2, y).red, 10 + y - 1) << y;
}

TEST_F(CanvasCoreTest, CopyRectClampsEverySide) {
  RecordingCanvas* small = new RecordingCanvas();
  DRGBValue key{0, 1, 1, 1};
  ASSERT_EQ(small->InitWithTransparency(DRect{0, 0, 4, 3}, key), NO_ERROR);
  DRGBValue c{0, 50, 60, 70};
  small->SetForegroundColor(&c);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) small->DrawPixel(x, y);
  small->SetForegroundColor(&key);
  small->DrawPixel(1, 1);
  // Beyond the source on every side: only the source's pixels are read.
  DRect from{-2, -1, 10, 10};
  DPoint to{196, 98};
  ASSERT_EQ(canvas->CopyRect(small, &from, &to), NO_ERROR);
  EXPECT_TRUE(canvas->Written(198, 99));
  EXPECT_TRUE(canvas->Written(199, 99));
  EXPECT_FALSE(canvas->Written(197, 99));
  DPoint home{0, 0};
  DRect all{0, 0, 4, 3};
  canvas->CopyRect(small, &all, &home);
  EXPECT_EQ(canvas->Pixel(0, 0).red, 50);
  // The source pixel at (1,1) has the transparency colour and is therefore not copied.
  EXPECT_FALSE(canvas->Written(1, 1));
  small->ReleaseCanvas();
}

// The added reference keeps the canvas usable after one release; TearDown gives up the last one.
TEST_F(CanvasCoreTest, ReferenceCounting) {
  canvas->AddRefCanvas();
  EXPECT_EQ(canvas->ReleaseCanvas(), NO_ERROR);
  DRect r{};
  EXPECT_EQ(canvas->GetCanvasSize(&r), NO_ERROR);
}

// Before Init, drawing and state calls answer with a code instead of acting, and releasing the
// canvas still works.
TEST(CanvasCoreUninitialised, DrawingAnswersInvalidParameter) {
  RecordingCanvas* bare = new RecordingCanvas();
  DPoint a{0, 0};
  DRect r{0, 0, 1, 1};
  EXPECT_EQ(bare->DrawLine(&a, &a), generalErrInvalidParameter);
  EXPECT_EQ(bare->FillRect(&r, 0), generalErrInvalidParameter);
  EXPECT_EQ(bare->SetScaling(DRatio{1, 1}), generalErrInvalidParameter);
  EXPECT_EQ(bare->PushState(), generalErrInvalidParameter);
  IBrmFontManager** none = nullptr;
  EXPECT_EQ(bare->InitCanvasCore(kCanvasTypeImage, r, 32, none, nullptr),
            generalErrInvalidParameter);
  bare->ReleaseCanvas();
}

// The clipping rectangle set for a scope comes back when the scope ends, at Restore once only, and a
// second Set keeps the first rectangle kept.
TEST_F(CanvasCoreTest, AScopedClipComesBackWhenTheScopeEnds) {
  DRect whole{};
  ASSERT_EQ(canvas->GetClipRect(&whole), NO_ERROR);
  DRect now{};
  {
    CanvasClip clip(canvas);
    ASSERT_EQ(clip.Set(DRect{10, 10, 20, 20}), NO_ERROR);
    ASSERT_EQ(canvas->GetClipRect(&now), NO_ERROR);
    EXPECT_TRUE(SameRect(now, DRect{10, 10, 20, 20}));
    ASSERT_EQ(clip.Set(DRect{12, 12, 5, 5}), NO_ERROR);
    EXPECT_TRUE(SameRect(clip.Previous(), whole));
  }
  ASSERT_EQ(canvas->GetClipRect(&now), NO_ERROR);
  EXPECT_TRUE(SameRect(now, whole));
}

TEST_F(CanvasCoreTest, AScopedClipRestoresOnce) {
  DRect whole{};
  ASSERT_EQ(canvas->GetClipRect(&whole), NO_ERROR);
  DRect later{5, 5, 5, 5};
  DRect now{};
  {
    CanvasClip clip(canvas);
    // Nothing has been kept yet, so this does nothing and succeeds.
    EXPECT_EQ(clip.Restore(), NO_ERROR);
    ASSERT_EQ(clip.Set(DRect{1, 2, 3, 4}), NO_ERROR);
    ASSERT_EQ(clip.Restore(), NO_ERROR);
    ASSERT_EQ(canvas->GetClipRect(&now), NO_ERROR);
    EXPECT_TRUE(SameRect(now, whole));
    // What is set after the restore stays when the scope ends.
    ASSERT_EQ(canvas->SetClipRect(&later), NO_ERROR);
  }
  ASSERT_EQ(canvas->GetClipRect(&now), NO_ERROR);
  EXPECT_TRUE(SameRect(now, later));
}

// With no canvas there is never a kept rectangle, so Restore has nothing to do and succeeds even
// though Set is refused.
TEST(CanvasClip, NoCanvasIsAnInvalidParameter) {
  CanvasClip clip(nullptr);
  EXPECT_EQ(clip.Set(DRect{0, 0, 1, 1}), generalErrInvalidParameter);
  EXPECT_EQ(clip.Restore(), NO_ERROR);
}

}  // namespace

namespace {

// A stream over bytes in memory; with stall set it reports success but delivers nothing.
class BytesStream : public IBrmStream {
 public:
  explicit BytesStream(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  // The counts are fixed because the streams live on the test's stack and must not be deleted by a
  // release.
  unsigned AddRefStream() override { return 1; }
  unsigned ReleaseStream() override { return 1; }
  BrmResult Read(unsigned n, void* data, unsigned* count) override {
    // Delivers at most what is left, so reading at the end succeeds with a count of 0. The
    // position must not lie beyond the size, or the unsigned subtraction would wrap.
    unsigned take = stall ? 0 : std::min<unsigned>(n, static_cast<unsigned>(bytes.size()) - at);
    std::memcpy(data, bytes.data() + at, take);
    at += take;
    *count = take;
    return NO_ERROR;
  }
  BrmResult Write(unsigned, const void*, unsigned*) override { return streamErrReadOnly; }
  BrmResult Seek(unsigned offset, SeekMode) override {
    at = offset;
    return NO_ERROR;
  }
  BrmResult Tell(unsigned* position) override {
    *position = at;
    return NO_ERROR;
  }
  BrmResult GetSize(unsigned* size) override {
    *size = static_cast<unsigned>(bytes.size());
    return NO_ERROR;
  }
  BrmResult SetSize(unsigned) override { return streamErrReadOnly; }
  BrmResult Copy(IBrmStream*) override { return streamErrReadOnly; }
  std::vector<uint8_t> bytes;
  unsigned at = 0;
  bool stall = false;
};

TEST_F(CanvasCoreTest, GraphicWrittenOutToAFile) {
  std::vector<uint8_t> bytes(700);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  BytesStream stream(bytes);
  const std::string folder = officina::test::MakeTempDir();
  const std::string path = folder + "/picture.bin";
  // The file starts out longer than the graphic, 2000 bytes against 700, so the comparison also
  // shows that no old bytes remain after the new ones.
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(2000, 1)));
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(canvas->WriteGraphicOutToFile(&stream, &file), NO_ERROR);
  std::vector<uint8_t> back;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &back));
  EXPECT_EQ(back, bytes);
  // A file that does not exist yet is created.
  VFile fresh;
  ASSERT_EQ(fresh.Init((folder + "/new.bin").c_str()), NO_ERROR);
  // Rewinds the stream so that the second copy starts from the first byte again.
  stream.at = 0;
  ASSERT_EQ(canvas->WriteGraphicOutToFile(&stream, &fresh), NO_ERROR);
  ASSERT_TRUE(officina::test::ReadFileBytes(folder + "/new.bin", &back));
  EXPECT_EQ(back, bytes);
  BytesStream stalled(bytes);
  stalled.stall = true;
  // A read that succeeds with no bytes must end the copy with an error; waiting for the remaining
  // bytes would never finish.
  EXPECT_EQ(canvas->WriteGraphicOutToFile(&stalled, &file), streamErrBeyondData);
  EXPECT_EQ(canvas->WriteGraphicOutToFile(nullptr, &file), generalErrInvalidParameter);
}

}  // namespace
