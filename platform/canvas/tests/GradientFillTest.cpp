// The software gradient checked pixel by pixel against weights computed
// straight from the formulas of each ramp, one pixel at a time (not by the
// fill's own loops).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/canvas/GradientFill.h"
#include "testsupport/RecordingCanvas.h"

using officina::canvastest::RecordingCanvas;

namespace {

// Recomputes the colour a gradient should give each pixel and compares it with what FillGradient
// wrote to a recording canvas. A test calls Make for a fresh canvas, builds a request with Info,
// fills, then hands Check a function from row and column to colour, or to nothing where the pixel
// must stay unwritten. Linear and corner ramps go through W and Blend, diagonal ones through Ramp
// and Diagonal. FillGradient writes the clamped area back into the request, so Check sees the area
// really painted.
const DRGBValue kA{0, 200, 10, 30};
const DRGBValue kB{0, 20, 250, 90};

// Mixes weight parts of b with 255 - weight parts of a; adding 127 rounds to nearest. Red from 200
// to 20 at weight 63 is (1260 + 38400 + 127) / 255 = 156. The flag comes from a alone.
DRGBValue Blend(DRGBValue a, DRGBValue b, long long weight) {
  auto ch = [weight](int x, int y) {
    return static_cast<uint8_t>(
        std::min<long long>(255, (y * weight + x * (255 - weight) + 127) / 255));
  };
  return DRGBValue{a.flag, ch(a.red, b.red), ch(a.green, b.green), ch(a.blue, b.blue)};
}

// Weight of the n-th pixel in a run through the whole area. For 2 x 2 it gives 0, 63, 127, 191:
// the last pixel stays short of 255, so the second colour is approached but not reached.
long long W(long long n, long long w, long long h) { return n * 255 / (w * h); }

// Gives a at t = 0 and b at t = n, cutting off fractions; n must not be 0.
long long Ramp(long long a, long long b, long long t, long long n) {
  return (a * n + (b - a) * t) / n;
}

DRGBValue Diagonal(DRGBValue c1, DRGBValue c2, long long tc, long long nc, long long tr,
                   long long nr) {
  // Averages the column ramp and the row ramp. Red from 20 to 200 at column 15 of 31 is 107, at
  // row 8 of 17 it is 104, and (107 + 104) >> 1 is 105.
  auto ch = [&](int a, int b) {
    long long v = (Ramp(a, b, tc, nc) + Ramp(a, b, tr, nr)) >> 1;
    return static_cast<uint8_t>(std::clamp<long long>(v, 0, 255));
  };
  return DRGBValue{0, ch(c1.red, c2.red), ch(c1.green, c2.green), ch(c1.blue, c2.blue)};
}

using Expect = std::function<std::optional<DRGBValue>(int i, int j)>;

class GradientTest : public ::testing::Test {
 protected:
  void Make(int w, int h) {
    // Releasing the previous canvas first lets one test call Make several times; TearDown then has
    // only the last one to release.
    if (canvas != nullptr) canvas->ReleaseCanvas();
    canvas = new RecordingCanvas();
    ASSERT_EQ(canvas->Init(kCanvasTypeImage, DRect{0, 0, w, h}, nullptr), NO_ERROR);
  }
  void TearDown() override {
    if (canvas != nullptr) canvas->ReleaseCanvas();
  }
  DGradientInfo Info(DRect area, int style, int angle, int p1 = 0, int p2 = 0) {
    DGradientInfo info{};
    info.size = sizeof(info);
    info.area = area;
    info.style = style;
    info.angle = angle;
    info.firstColor = kA;
    info.secondColor = kB;
    info.firstPercentage = static_cast<uint16_t>(p1);
    info.secondPercentage = static_cast<uint16_t>(p2);
    return info;
  }
  // expect(i, j) for row offset i and column offset j inside area; nothing
  // outside it.
  void Check(const DRect& area, const Expect& expect) {
    DRect size{};
    canvas->GetCanvasSize(&size);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const bool inside =
            x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
        std::optional<DRGBValue> want;
        if (inside) want = expect(y - area.y, x - area.x);
        // Compared for pixels outside the area too, so a stray write fails just like a missed
        // pixel. Only then is the colour read, as an unwritten pixel has none to compare.
        ASSERT_EQ(canvas->Written(x, y), want.has_value()) << "x " << x << " y " << y;
        if (!want) continue;
        const DRGBValue got = canvas->Pixel(x, y);
        ASSERT_EQ(got.flag, want->flag) << x << "," << y;
        ASSERT_EQ(got.red, want->red) << x << "," << y;
        ASSERT_EQ(got.green, want->green) << x << "," << y;
        ASSERT_EQ(got.blue, want->blue) << x << "," << y;
      }
    }
  }
  RecordingCanvas* canvas = nullptr;
};

TEST(GradientBlend, BlendComposite) {
  const uint32_t black = GradientColorWord(DRGBValue{7, 0, 0, 0});
  const uint32_t white = GradientColorWord(DRGBValue{3, 255, 255, 255});
  DRGBValue mid = GradientWordColor(BlendComposite(black, white, 128));
  EXPECT_EQ(mid.red, 128);
  EXPECT_EQ(mid.green, 128);
  EXPECT_EQ(mid.blue, 128);
  // The flag is taken from the first colour at each weight tried, even at 255, where the channels
  // are wholly the second's.
  EXPECT_EQ(mid.flag, 7);
  DRGBValue zero = GradientWordColor(BlendComposite(black, white, 0));
  EXPECT_EQ(zero.red, 0);
  EXPECT_EQ(zero.flag, 7);
  DRGBValue full = GradientWordColor(BlendComposite(black, white, 255));
  EXPECT_EQ(full.red, 255);
  EXPECT_EQ(full.flag, 7);
}

TEST_F(GradientTest, LinearVerticalTwoByTwo) {
  Make(10, 10);
  DGradientInfo info = Info(DRect{0, 0, 2, 2}, 0, 0);
  ASSERT_EQ(canvas->FillGradient(&info), NO_ERROR);
  // The weight runs on from one row into the next, so the second row starts at 127 and not at 0
  // again.
  const long long weights[] = {0, 63, 127, 191};
  Check(info.area, [&](int i, int j) { return Blend(kA, kB, weights[i * 2 + j]); });
}

TEST_F(GradientTest, LinearHorizontalTwoByTwo) {
  Make(10, 10);
  DGradientInfo info = Info(DRect{0, 0, 2, 2}, 0, 2700);
  ASSERT_EQ(canvas->FillGradient(&info), NO_ERROR);
  // Here the run goes down each column first: the pixel below the start has 63, the one to its
  // right 127. The colours change places as well, starting from the second.
  const long long weights[2][2] = {{0, 127}, {63, 191}};
  Check(info.area, [&](int i, int j) { return Blend(kB, kA, weights[i][j]); });
}

TEST_F(GradientTest, LinearRampsOnLargerAreas) {
  Make(60, 40);
  DGradientInfo info = Info(DRect{3, 4, 37, 23}, 0, 0);
  canvas->FillGradient(&info);
  // An offset, uneven size catches swapped sides and a ramp counted from the canvas's corner. The
  // last pixel is number 850 of 851 and has weight 254.
  Check(info.area, [](int i, int j) { return Blend(kA, kB, W(i * 37 + j, 37, 23)); });
  Make(60, 40);
  info = Info(DRect{3, 4, 37, 23}, 0, 2700);
  canvas->FillGradient(&info);
  Check(info.area, [](int i, int j) { return Blend(kB, kA, W(j * 23 + i, 37, 23)); });
}

TEST_F(GradientTest, Diagonals) {
  Make(50, 40);
  DGradientInfo info = Info(DRect{2, 3, 31, 17}, 0, 2250);
  canvas->FillGradient(&info);
  Check(info.area, [](int i, int j) { return Diagonal(kB, kA, j, 31, i, 17); });
  Make(50, 40);
  info = Info(DRect{2, 3, 31, 17}, 0, 3150);
  canvas->FillGradient(&info);
  // From the bottom-left: every row is filled, the top one included.
  Check(info.area, [](int i, int j) { return Diagonal(kB, kA, j, 31, 16 - i, 17); });
}

TEST_F(GradientTest, MirroredVerticalSplitsAtThePercentage) {
  Make(10, 30);
  // 50 percent of 10 rows puts the split at row 5. Each side is a ramp of its own over 4 x 5
  // pixels: the upper ends at weight 242, the lower starts again at 0 with the colours swapped.
  DGradientInfo info = Info(DRect{0, 10, 4, 10}, 1, 0, 0, 50);
  canvas->FillGradient(&info);
  Check(info.area, [](int i, int j) {
    if (i < 5) return Blend(kB, kA, W(i * 4 + j, 4, 5));
    return Blend(kA, kB, W((i - 5) * 4 + j, 4, 5));
  });
}

TEST_F(GradientTest, MirroredHorizontal) {
  Make(30, 10);
  // Sideways the first percentage places the split: 30 percent of 20 columns is 6, leaving 14 for
  // the other side.
  DGradientInfo info = Info(DRect{1, 1, 20, 6}, 1, 2700, 30, 0);
  canvas->FillGradient(&info);
  Check(info.area, [](int i, int j) {
    if (j < 6) return Blend(kB, kA, W(j * 6 + i, 6, 6));
    return Blend(kA, kB, W((j - 6) * 6 + i, 14, 6));
  });
}

TEST_F(GradientTest, MirroredDiagonalSidesMeet) {
  for (int angle : {2250, 3150}) {
    Make(30, 20);
    const int w = 13, h = 7;
    DGradientInfo info = Info(DRect{2, 2, w, h}, 1, angle);
    canvas->FillGradient(&info);
    Check(info.area, [&](int i, int j) {
      // The column where the dividing diagonal crosses row i: with 13 x 7, row 3 gives 39 / 7 = 5.
      // At 2250 the left side then has 8 columns and the right one 5, counted from the right edge.
      const int q = w * i / h;
      if (angle == 2250) {
        const int n = w - q;
        if (j < n) return Diagonal(kB, kA, j, n + 1, i, h);
        const int m = q + 1, jj = w - j;
        return Diagonal(kB, kA, jj, m, h - 1 - i, h);
      }
      const int m = w + 1 - q;
      if (j >= q) return Diagonal(kB, kA, w - j, m, i, h);
      return Diagonal(kB, kA, j, q + 1, h - 1 - i, h);
    });
  }
}

// The colour of one corner gradient pixel: the columns pass wins where both
// paint.
std::optional<DRGBValue> CornerPixel(int i, int j, int w, int h, bool top, bool left,
                                     DRGBValue focus, DRGBValue other) {
  // Columns pass.
  bool cols;
  // The columns pass numbers pixels down each column and then on to the next one away from the
  // corner's side. In 17 x 9, column 2 and row 1 is number 19, weight 31.
  long long colWeight;
  if (left) {
    // Rows painted grow with the distance from the side, but at least 1. In 17 x 9, column 8 has a
    // reach of 4: rows 0 to 4 from the top, or rows 5 to 8 from the bottom.
    const int reach = std::max(1, j * h / w);
    cols = top ? i <= reach : i >= h - reach;
    colWeight = W(i + static_cast<long long>(j) * h, w, h);
  } else {
    const int t = (w - 1 - j) * h / w;
    // The right side differs from the left: a top corner paints one row further, and rows 0 to 2
    // where t is 0.
    cols = top ? (i <= t + 1 || (t == 0 && i <= 2)) : i >= h - std::max(1, t);
    colWeight = W(i + static_cast<long long>(w - 1 - j) * h, w, h);
  }
  if (left) {
    // The painted columns run from the first painted one to the right edge.
    for (int k = 0; k < j && !cols; ++k) {
      const int reach = std::max(1, k * h / w);
      if (top ? i <= reach : i >= h - reach) cols = true;
    }
  } else {
    for (int k = j + 1; k < w && !cols; ++k) {
      const int t = (w - 1 - k) * h / w;
      if (top ? (i <= t + 1 || (t == 0 && i <= 2)) : i >= h - std::max(1, t)) cols = true;
    }
  }
  if (cols) return Blend(focus, other, colWeight);
  const int q = w * i / h;
  const int base = top ? q : w - q;
  // Columns the rows pass paints in row i: one past the diagonal, two in a row where base is 0,
  // and no more than the width, which matters for the 1 x 5 case.
  const int n = std::min(w, base == 0 ? 2 : base + 1);
  // Position inside the painted run. For a right corner the run ends at the right edge, so with w
  // = 17 and n = 8 column 9 is its start.
  const int k = left ? j : j - (w - n);
  if (k < 0 || k >= n) return std::nullopt;
  const long long rowWeight = W(static_cast<long long>(i) * w + k, w, h);
  return top ? Blend(focus, other, rowWeight) : Blend(other, focus, rowWeight);
}

TEST_F(GradientTest, RectangularCorners) {
  struct Case {
    int p1, p2, angle;
    bool top, left;
    DRGBValue focus, other;
  };
  // The percentages choose the corner, 0 or 100 for left or right and for top or bottom. The angle
  // chooses which colour sits there: the second for 0 and 2250, the first for 2700 and 3150.
  const Case cases[] = {
      {0, 0, 0, true, true, kB, kA},          {100, 0, 3150, true, false, kA, kB},
      {0, 100, 2250, false, true, kB, kA},    {0, 100, 3150, false, true, kA, kB},
      {100, 100, 2700, false, false, kA, kB},
  };
  for (const Case& c : cases) {
    for (auto size : {std::pair{17, 9}, std::pair{6, 14}, std::pair{1, 5}}) {
      const int w = size.first, h = size.second;
      Make(30, 20);
      DGradientInfo info = Info(DRect{3, 2, w, h}, 5, c.angle, c.p1, c.p2);
      canvas->FillGradient(&info);
      SCOPED_TRACE(testing::Message() << c.p1 << "/" << c.p2 << " " << w << "x" << h);
      Check(info.area,
            [&](int i, int j) { return CornerPixel(i, j, w, h, c.top, c.left, c.focus, c.other); });
    }
  }
}

TEST_F(GradientTest, RectangularCentre) {
  Make(40, 30);
  const int w = 21, h = 13;
  DGradientInfo info = Info(DRect{4, 5, w, h}, 5, 3150, 30, 70);
  canvas->FillGradient(&info);
  // Odd sizes give the spare column and row to the right and bottom quadrants: 21 x 13 splits into
  // 10 and 11 columns, 6 and 7 rows.
  const int hw = w / 2, hh = h / 2;
  Check(info.area, [&](int i, int j) {
    const bool right = j >= hw, bottom = i >= hh;
    const int qw = right ? w - hw : hw, qh = bottom ? h - hh : hh;
    const int qi = bottom ? i - hh : i, qj = right ? j - hw : j;
    // Each quadrant is a corner gradient around its corner at the centre.
    return CornerPixel(qi, qj, qw, qh, bottom, right, kA, kB);
  });
}

TEST_F(GradientTest, NothingForUnknownRequests) {
  Make(20, 20);
  for (auto [style, angle, p1, p2] : {std::tuple{0, 900, 0, 0}, std::tuple{2, 0, 0, 0},
                                      std::tuple{5, 0, 0, 50}, std::tuple{5, 0, 100, 30}}) {
    // Each of these is answered with NO_ERROR and paints nothing. For style 5 that includes one
    // percentage at an end and the other in between, unlike the 30 and 70 of the centre test.
    DGradientInfo info = Info(DRect{0, 0, 10, 10}, style, angle, p1, p2);
    EXPECT_EQ(canvas->FillGradient(&info), NO_ERROR);
  }
  DGradientInfo empty = Info(DRect{0, 0, 0, 10}, 0, 0);
  canvas->FillGradient(&empty);
  for (bool w : canvas->written) ASSERT_FALSE(w);
  EXPECT_EQ(canvas->FillGradient(nullptr), generalErrInvalidParameter);
}

TEST_F(GradientTest, AreaIsClampedAndWrittenBack) {
  Make(50, 50);
  // From column 5 of 50 only 45 columns remain, and the ramp is spread over those 45, not over the
  // 100 asked for.
  DGradientInfo info = Info(DRect{5, 5, 100, 100}, 0, 0);
  canvas->FillGradient(&info);
  EXPECT_EQ(info.area.x, 5);
  EXPECT_EQ(info.area.y, 5);
  EXPECT_EQ(info.area.width, 45);
  EXPECT_EQ(info.area.height, 45);
  Check(info.area, [](int i, int j) { return Blend(kA, kB, W(i * 45 + j, 45, 45)); });
}

TEST_F(GradientTest, HugeAreasDoNotWrapOrOverrun) {
  Make(8, 8);
  // The far edge lies at 100000000, well past the canvas, so the area becomes the whole 8 x 8. The
  // requested width times height would not fit in 32 bits.
  DGradientInfo info = Info(DRect{-2000000000, -2000000000, 2100000000, 2100000000}, 0, 0);
  canvas->FillGradient(&info);
  EXPECT_EQ(info.area.x, 0);
  EXPECT_EQ(info.area.width, 8);
  Check(info.area, [](int i, int j) { return Blend(kA, kB, W(i * 8 + j, 8, 8)); });
  // Without a request ProcessGradient has nothing to do and succeeds, whereas FillGradient rejects
  // a null one.
  EXPECT_EQ(ProcessGradient(canvas, nullptr), NO_ERROR);
}

}  // namespace
