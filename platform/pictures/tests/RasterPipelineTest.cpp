// The raster pipeline over a row source of the test's own: the unscaled path, the filter choice, the
// pre-sampling maps, blending, the transparent colour's range, incremental and tiled drawing, and
// destinations that reach past the canvas.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/pictures/RasterPipeline.h"
#include "platform/pictures/tests/PictureTestSupport.h"

namespace officina::picturetest {
namespace {

// Rows computed from a function of (x, y); it logs skips and can fail at a row.
class FunctionRows : public IGraphicData {
 public:
  FunctionRows(unsigned w, unsigned h, std::function<DRGBValue(unsigned, unsigned)> f) : width(w), height(h), pixel(f) {}
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  BrmResult GetNextRow(DRGBValue** row, DRGBValue* transparent) override {
    *row = static_cast<DRGBValue*>(std::malloc(sizeof(DRGBValue) * width));
    if (next == failAt) return graphicsErrUnknownError;
    for (unsigned x = 0; x < width; ++x) {
      (*row)[x] = pixel(x, next);
      if (transparent != nullptr && SameColor((*row)[x], *transparent)) (*row)[x].flag = 255;
    }
    ++next;
    ++delivered;
    return NO_ERROR;
  }
  BrmResult SkipRows(unsigned n) override {
    if (n > 0) skips.push_back(n);
    next += n;
    return NO_ERROR;
  }
  BrmResult GetSize(unsigned* h, unsigned* w, unsigned* extra) override {
    if (h) *h = height;
    if (w) *w = width;
    if (extra) *extra = 0;
    return NO_ERROR;
  }
  unsigned width, height;
  std::function<DRGBValue(unsigned, unsigned)> pixel;
  unsigned next = 0, delivered = 0, failAt = ~0u;
  int refs = 1;
  std::vector<unsigned> skips;
};

DRGBValue Grey(uint8_t v) { return DRGBValue{0, v, v, v}; }
DRGBValue Distinct(unsigned x, unsigned y) { return DRGBValue{0, uint8_t(x), uint8_t(y), uint8_t(x * 3 + y)}; }

BrmResult Render(TestCanvas* canvas, IGraphicData* rows, DRect dest, graphicFilter filter = {0, 0},
                 DGraphicParams* custom = nullptr) {
  DGraphicParams params = {};
  DGraphicParams* p = custom != nullptr ? custom : &params;
  p->destRect = &dest;
  return RenderGraphic(p, canvas->get(), rows, &filter);
}


TEST(RasterPipeline, TheOwnSizeIsCopiedUnfilteredStillBlended) {
  TestCanvas canvas(100, 50, DRGBValue{0, 10, 20, 30});
  FunctionRows rows(100, 50, [](unsigned x, unsigned y) {
    DRGBValue v = Distinct(x, y);
    if (x == 7) v.flag = 255;
    if (x == 8) v.flag = 128;
    return v;
  });
  ASSERT_EQ(Render(&canvas, &rows, DRect{0, 0, 100, 50}), NO_ERROR);
  EXPECT_TRUE(Same(canvas.At(3, 4), Distinct(3, 4)));
  EXPECT_TRUE(Same(canvas.At(99, 49), Distinct(99, 49)));
  EXPECT_TRUE(Same(canvas.At(7, 2), (DRGBValue{0, 10, 20, 30})));
  const DRGBValue half = canvas.At(8, 2);
  EXPECT_EQ(half.red, (127 * 8 + 127 + 128 * 10) / 255);
  EXPECT_EQ(half.flag, 0);
  EXPECT_EQ(rows.delivered, 50u);
  EXPECT_EQ(rows.refs, 1);
}

// A uniform grey of 100: the tent filter keeps it at most 100; the cubic filter's weights lose their
// negative lobes and add up to more than one, so it comes out brighter.
TEST(RasterPipeline, TriangleWhenShrinkingCubicWhenEitherSideGrows) {
  struct Case {
    int w, h;
    bool cubic;
  } cases[] = {{50, 25, false}, {200, 100, true}, {300, 25, true}, {100, 50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TestCanvas canvas(c.w, c.h);
    FunctionRows rows(100, 50, [](unsigned, unsigned) { return Grey(100); });
    DGraphicParams params = {};
    params.incremental = c.w == 100;  // the own size through the filters
    DRect dest = {0, 0, c.w, c.h};
    params.destRect = &dest;
    graphicFilter filter = {0, 0};
    do {
      ASSERT_EQ(RenderGraphic(&params, canvas.get(), &rows, &filter), NO_ERROR);
    } while (params.incremental && params.percentDone < 100);
    const DRGBValue mid = canvas.At(c.w / 2, c.h / 2);
    if (c.cubic)
      EXPECT_GT(mid.red, 100);
    else
      EXPECT_LE(mid.red, 100);
    EXPECT_GE(mid.red, 99);
  }
}

TEST(RasterPipeline, AShrinkBelowHalfIsPointSampledToTwiceTheDestination) {
  RasterCrop c = {};
  DRect dest = {0, 0, 100, 10};
  crop_init(&c, 1000, 1000, &dest, nullptr, 0, 0);
  RasterSample s = {};
  ASSERT_EQ(sample_init(&s, &c), NO_ERROR);
  EXPECT_EQ(s.width, 200);
  EXPECT_EQ(s.height, 20);
  EXPECT_EQ(s.flags, kSampleColumns | kSampleRows);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(s.x_map[i], 5 * i);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(s.y_map[i], 50 * i);
  sample_free(&s);
  EXPECT_EQ(s.x_map, nullptr);
  // Drawing skips the rows between the sampled ones, and never asks for more than the height.
  TestCanvas canvas(100, 10);
  FunctionRows rows(1000, 1000, [](unsigned x, unsigned) { return Grey(uint8_t(x % 5 == 0 ? 200 : 0)); });
  ASSERT_EQ(Render(&canvas, &rows, dest), NO_ERROR);
  EXPECT_EQ(rows.delivered, 20u);
  EXPECT_EQ(rows.skips, std::vector<unsigned>(19, 49));
  EXPECT_EQ(canvas.At(50, 5).red, 200);  // only the sampled columns were seen
}

TEST(RasterPipeline, BlendingTable) {
  struct Case {
    DRGBValue pixel, target, expected;
  } cases[] = {
      {{0, 1, 2, 3}, {0, 9, 9, 9}, {0, 1, 2, 3}},
      {{255, 1, 2, 3}, {0, 9, 9, 9}, {0, 9, 9, 9}},
      {{128, 200, 100, 0}, {0, 50, 60, 70}, {0, (127 * 200 + 127 + 128 * 50) / 255, (127 * 100 + 127 + 128 * 60) / 255,
                                             (127 * 0 + 127 + 128 * 70) / 255}},
      // Over a partly transparent canvas pixel the transparencies multiply.
      {{128, 255, 255, 255}, {128, 0, 0, 0}, {64, 127, 127, 127}},
  };
  for (const Case& c : cases) {
    DRGBValue t = c.target;
    BlendRasterPixel(c.pixel, &t);
    EXPECT_TRUE(Same(t, c.expected)) << int(t.flag) << "," << int(t.red) << "," << int(t.green) << "," << int(t.blue);
  }
}

TEST(RasterPipeline, TheTransparentColourReachesNineStepsInEveryChannel) {
  struct Case {
    DRGBValue pixel;
    bool transparent;
  } cases[] = {{{0, 109, 91, 100}, true}, {{0, 110, 100, 100}, false}, {{0, 100, 100, 91}, true},
               {{0, 100, 90, 100}, false}, {{0, 100, 100, 100}, true}};
  for (const Case& c : cases) {
    TestCanvas canvas(1, 1, DRGBValue{0, 1, 2, 3});
    FunctionRows rows(1, 1, [&](unsigned, unsigned) { return c.pixel; });
    DRGBValue transparent = {0, 100, 100, 100};
    DRect dest = {0, 0, 1, 1};
    DGraphicParams params = {};
    params.destRect = &dest;
    params.transparentColor = &transparent;
    graphicFilter filter = {0, 0};
    ASSERT_EQ(RenderGraphic(&params, canvas.get(), &rows, &filter), NO_ERROR);
    EXPECT_EQ(Same(canvas.At(0, 0), DRGBValue{0, 1, 2, 3}), c.transparent) << int(c.pixel.red);
  }
  const TransparencyRange edge = MakeTransparencyRange(DRGBValue{0, 3, 250, 128});
  EXPECT_EQ(edge.bounds[0], 0);
  EXPECT_EQ(edge.bounds[3], 255);
}

TEST(RasterPipeline, IncrementalDrawingOneRowPerCallAndCancel) {
  TestCanvas canvas(20, 10);
  FunctionRows rows(5, 5, [](unsigned, unsigned) { return Grey(40); });
  test::MemoryStream stream(std::vector<uint8_t>(16, 0));
  DRect dest = {0, 0, 20, 10};
  DGraphicParams params = {};
  params.stream = &stream;
  params.destRect = &dest;
  params.incremental = 1;
  graphicFilter filter = {0, 0};
  for (unsigned call = 1; call <= 10; ++call) {
    ASSERT_EQ(RenderGraphic(&params, canvas.get(), call == 1 ? &rows : nullptr, call == 1 ? &filter : nullptr),
              NO_ERROR);
    EXPECT_EQ(params.percentDone, call * 10);
    EXPECT_EQ(params.state == nullptr, call == 10);
    EXPECT_EQ(params.inProgress, 1);
  }
  EXPECT_GE(canvas.At(10, 9).red, 40);  // enlarged with the cubic filter
  EXPECT_EQ(rows.refs, 1);
  // A further call draws nothing.
  ASSERT_EQ(RenderGraphic(&params, canvas.get(), nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(params.percentDone, 100u);
  // Cancelled after three rows: the state goes, the references with it.
  TestCanvas other(20, 10);
  DGraphicParams again = {};
  again.stream = &stream;
  again.destRect = &dest;
  again.incremental = 1;
  for (int call = 0; call < 3; ++call) ASSERT_EQ(RenderGraphic(&again, other.get(), &rows, &filter), NO_ERROR);
  EXPECT_EQ(rows.refs, 2);
  again.cancel = 1;
  EXPECT_EQ(RenderGraphic(&again, other.get(), nullptr, nullptr), NO_ERROR);
  EXPECT_EQ(again.percentDone, 100u);
  EXPECT_EQ(again.state, nullptr);
  EXPECT_EQ(rows.refs, 1);
  EXPECT_EQ(stream.refs, 1);
}

TEST(RasterPipeline, AFailingRowEndsTheDrawingAndFreesItsState) {
  TestCanvas canvas(10, 10);
  FunctionRows rows(10, 20, [](unsigned, unsigned) { return Grey(1); });
  rows.failAt = 3;
  DRect dest = {0, 0, 10, 10};
  DGraphicParams params = {};
  params.destRect = &dest;
  params.incremental = 1;
  graphicFilter filter = {0, 0};
  BrmResult result = NO_ERROR;
  for (int call = 0; call < 10 && result == NO_ERROR && params.percentDone < 100; ++call)
    result = RenderGraphic(&params, canvas.get(), &rows, &filter);
  EXPECT_EQ(result, graphicsErrUnknownError);
  EXPECT_EQ(params.percentDone, 100u);
  EXPECT_EQ(params.state, nullptr);
  EXPECT_EQ(rows.refs, 1);
}

TEST(RasterPipeline, TilingDrawsOnceAndCopies) {
  TestCanvas canvas(64, 48);
  FunctionRows rows(16, 16, Distinct);
  DGraphicParams params = {};
  params.mode = 1;
  ASSERT_EQ(Render(&canvas, &rows, DRect{4, 2, 40, 20}, {0, 0}, &params), NO_ERROR);
  EXPECT_EQ(rows.delivered, 16u);
  const int cells[][2] = {{4, 2}, {20, 2}, {36, 2}, {4, 18}, {20, 18}, {36, 18}};
  for (const auto& cell : cells)
    for (int probe : {0, 7, 15}) {
      EXPECT_TRUE(Same(canvas.At(cell[0] + probe, cell[1] + probe), Distinct(probe, probe)))
          << cell[0] << "," << cell[1] << " +" << probe;
    }
  EXPECT_TRUE(Same(canvas.At(52, 2), (DRGBValue{0, 255, 255, 255})));
  // A rectangle reaching far above and left of the canvas tiles the canvas, aligned to its cells.
  TestCanvas scrolled(40, 40);
  FunctionRows again(16, 16, Distinct);
  DGraphicParams tiled = {};
  tiled.mode = 1;
  ASSERT_EQ(Render(&scrolled, &again, DRect{-16 * 100000 - 5, -16 * 100000 - 3, 2000000000, 2000000000}, {0, 0},
                   &tiled),
            NO_ERROR);
  EXPECT_TRUE(Same(scrolled.At(11, 13), Distinct(0, 0)));
  EXPECT_TRUE(Same(scrolled.At(27 + 4, 13 + 2), Distinct(4, 2)));
  EXPECT_TRUE(Same(scrolled.At(0, 0), Distinct(5, 3)));
  EXPECT_TRUE(Same(scrolled.At(39, 39), Distinct(12, 10)));
}

TEST(RasterPipeline, DestinationsReachingPastTheCanvas) {
  // Ten columns cut off at the left; the canvas pixels behind the visible columns are blended with.
  TestCanvas left(20, 1, DRGBValue{0, 0, 0, 200});
  FunctionRows rows(30, 1, [](unsigned x, unsigned) { return DRGBValue{128, uint8_t(x), 0, 0}; });
  ASSERT_EQ(Render(&left, &rows, DRect{-10, 0, 30, 1}), NO_ERROR);
  EXPECT_EQ(left.At(0, 0).red, (127 * 10 + 127) / 255);
  EXPECT_EQ(left.At(0, 0).blue, (127 + 128 * 200) / 255);
  EXPECT_EQ(left.At(19, 0).red, (127 * 29 + 127) / 255);
  // Entirely beside the canvas: nothing drawn.
  TestCanvas canvas(10, 10);
  FunctionRows small(4, 4, [](unsigned, unsigned) { return Grey(0); });
  EXPECT_EQ(Render(&canvas, &small, DRect{-5, 0, 5, 10}), graphicsErrOutOfBounds);
  EXPECT_EQ(Render(&canvas, &small, DRect{10, 0, 5, 10}), graphicsErrOutOfBounds);
  EXPECT_EQ(canvas.At(0, 0).red, 255);
  // Rows above and below the canvas are passed over.
  EXPECT_EQ(Render(&canvas, &small, DRect{0, -7, 10, 30}), NO_ERROR);
  EXPECT_EQ(canvas.At(5, 5).red, 0);
  // Rows off the canvas are passed over undecoded, and reading stops after the last visible one.
  FunctionRows tall(10, 100, [](unsigned, unsigned y) { return Grey(uint8_t(y)); });
  ASSERT_EQ(Render(&canvas, &tall, DRect{0, -50, 10, 100}), NO_ERROR);
  EXPECT_EQ(tall.delivered, 10u);
  EXPECT_EQ(tall.skips, std::vector<unsigned>{50});
  EXPECT_EQ(canvas.At(3, 0).red, 50);
  FunctionRows enlarged(10, 100, [](unsigned, unsigned y) { return Grey(uint8_t(y)); });
  ASSERT_EQ(Render(&canvas, &enlarged, DRect{0, -100, 10, 200}), NO_ERROR);
  EXPECT_LE(enlarged.delivered, 10u);  // five rows for ten visible ones, and the filter's reach
  EXPECT_NEAR(canvas.At(3, 0).red, 50, 2);
  // A destination two billion pixels wide costs what the canvas costs.
  TestCanvas wide(50, 4);
  FunctionRows uniform(4, 4, [](unsigned, unsigned) { return Grey(77); });
  ASSERT_EQ(Render(&wide, &uniform, DRect{-1000000000, 0, 2000000000, 4}), NO_ERROR);
  EXPECT_GE(wide.At(25, 2).red, 77);
  // Turned by 180 degrees and reaching past both sides.
  FunctionRows ramp(40, 1, [](unsigned x, unsigned) { return DRGBValue{0, uint8_t(x), 0, 0}; });
  TestCanvas turned(20, 1);
  ASSERT_EQ(Render(&turned, &ramp, DRect{-10, 0, 40, 1}, {1, 0}), NO_ERROR);
  EXPECT_EQ(turned.At(0, 0).red, 29);
  EXPECT_EQ(turned.At(19, 0).red, 10);
  // An empty destination draws nothing and reports done.
  DGraphicParams params = {};
  EXPECT_EQ(Render(&canvas, &small, DRect{0, 0, 0, 5}, {0, 0}, &params), NO_ERROR);
  EXPECT_EQ(params.percentDone, 100u);
}

TEST(RasterPipeline, ASourcePartIsCroppedBeforeScaling) {
  TestCanvas canvas(4, 4);
  FunctionRows rows(10, 10, Distinct);
  DRect part = {3, 5, 4, 4};
  DGraphicParams params = {};
  params.sourceRect = &part;
  ASSERT_EQ(Render(&canvas, &rows, DRect{0, 0, 4, 4}, {0, 0}, &params), NO_ERROR);
  EXPECT_TRUE(Same(canvas.At(0, 0), Distinct(3, 5)));
  EXPECT_TRUE(Same(canvas.At(3, 3), Distinct(6, 8)));
  EXPECT_EQ(rows.skips, std::vector<unsigned>{5});
  RasterCrop c = {};
  DRect beyond = {8, 8, 10, 10};
  crop_init(&c, 10, 10, &part, &beyond, 0, 0);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 2);
}

}  // namespace
}  // namespace officina::picturetest
