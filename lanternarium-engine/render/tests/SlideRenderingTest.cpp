// The slide renderer on scripted slides: the drawing order of slide and master and the background
// cache (pixels on a cairo canvas), what each shape type puts on a recording canvas, colour
// resolution, and placeholders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "lanternarium-engine/render/DPowerPointSlideRenderingCache.h"
#include "lanternarium-engine/render/SlideShapeGeometry.h"
#include "lanternarium-engine/render/tests/support/RecordedSlide.h"
#include "lanternarium-engine/render/tests/support/ScriptedDrawSlide.h"
#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/canvas/tests/FakeFonts.h"
#include "testsupport/TextRecordingCanvas.h"

namespace lanternarium {
namespace {

using officina::canvastest::FakeFontManager;
using officina::canvastest::TextRecordingCanvas;
using test::MakeShape;
using test::ScriptedDrawModel;
using test::ScriptedDrawSlide;
using test::SetProp;

constexpr uint32_t kFilled = 0x100010;
constexpr uint32_t kLined = 0x80008;

ShapeRenderData FilledRect(int16_t left, int16_t top, int16_t right, int16_t bottom, uint32_t colour) {
  ShapeRenderData shape = MakeShape(1, left, top, right, bottom);
  SetProp(&shape, kSlotFillColor, colour);
  SetProp(&shape, kSlotFillBooleans, kFilled);
  SetProp(&shape, kSlotLineBooleans, 0);
  return shape;
}

ShapeRenderData BackgroundShape(uint32_t colour) {
  ShapeRenderData shape = FilledRect(0, 0, 0, 0, colour);
  shape.contentFlags &= static_cast<uint8_t>(~kShapeHasAnchor);
  shape.shapeFlags = kShapeFlagBackground;
  shape.shapeId = 1025;
  return shape;
}

// A cairo canvas over its own pixels.
class PixelTarget {
 public:
  PixelTarget(int w, int h) : canvas(new DCanvasOrlaCairo()) {
    EXPECT_EQ(canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, w, h}, 32, &fonts), NO_ERROR);
  }
  ~PixelTarget() { canvas->ReleaseCanvas(); }
  // 0xRRGGBB of one pixel.
  uint32_t At(int x, int y) {
    unsigned char* data = nullptr;
    unsigned stride = 0;
    if (canvas->GetImageData(&data, &stride) != NO_ERROR || data == nullptr) return 0xDEADBEEF;
    uint32_t word = 0;
    std::memcpy(&word, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
    return word & 0xFFFFFF;
  }
  FakeFontManager fonts;
  DCanvasOrlaCairo* canvas;
};

class SlideOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    master.id = 0x80000001;
    master.masterId = 0;
    master.background.push_back(BackgroundShape(0x0000FF));  // red
    master.shapes.push_back(FilledRect(0, 0, 575, 575, 0x00FF00));  // green square, top left
    slide.masterId = master.id;
    slide.shapes.push_back(FilledRect(2880, 2160, 3455, 2735, 0xFF0000));  // blue square, middle
    other.id = 257;
    other.masterId = master.id;
    model.slides[master.id] = &master;
    model.slides[slide.id] = &slide;
    model.slides[other.id] = &other;
  }
  BrmResult Render(ISlide* s, PixelTarget& target, int w, int h) {
    BrmResult result = rendering.Init(nullptr, &model, s);
    if (result == NO_ERROR) result = rendering.SetTarget(target.canvas, w, h);
    if (result == NO_ERROR) result = rendering.RenderSlideThruTransitions();
    return result;
  }
  ScriptedDrawSlide master, slide, other;
  ScriptedDrawModel model;
  DPowerPointSlideRendering rendering;
};

TEST_F(SlideOrder, MasterBehindSlideAndCachedPerSize) {
  PixelTarget target(640, 480);
  ASSERT_EQ(Render(&slide, target, 640, 480), NO_ERROR);
  EXPECT_EQ(master.backgroundWalks, 1);
  EXPECT_EQ(master.objectWalks, 1);
  EXPECT_EQ(slide.backgroundWalks, 0);
  EXPECT_EQ(slide.objectWalks, 1);
  EXPECT_EQ(target.At(600, 400), 0xFF0000u);  // master background
  EXPECT_EQ(target.At(10, 10), 0x00FF00u);    // master shape
  EXPECT_EQ(target.At(340, 260), 0x0000FFu);  // slide shape
  EXPECT_EQ(master.references, 1);            // the master reference went back

  // The second slide of the master restores the master from the cache.
  PixelTarget second(640, 480);
  ASSERT_EQ(Render(&other, second, 640, 480), NO_ERROR);
  EXPECT_EQ(master.backgroundWalks, 1);
  EXPECT_EQ(master.objectWalks, 1);
  EXPECT_EQ(rendering.GetBackgroundMarker(), 1u);
  EXPECT_EQ(second.At(600, 400), 0xFF0000u);
  EXPECT_EQ(second.At(10, 10), 0x00FF00u);
  EXPECT_EQ(second.At(340, 260), 0xFF0000u);  // nothing of the first slide
  // Over the first slide's own pixels, with no white paper first, the restored master covers them.
  ASSERT_EQ(Render(&other, target, 640, 480), NO_ERROR);
  EXPECT_EQ(rendering.GetBackgroundMarker(), 1u);
  EXPECT_EQ(target.At(340, 260), 0xFF0000u);
  EXPECT_EQ(target.At(10, 10), 0x00FF00u);

  // Another size misses and replaces the entry.
  PixelTarget smaller(320, 240);
  ASSERT_EQ(Render(&other, smaller, 320, 240), NO_ERROR);
  EXPECT_EQ(master.backgroundWalks, 2);
  EXPECT_EQ(smaller.At(5, 5), 0x00FF00u);
  DPowerPointSlideRenderingCache* cache = rendering.GetBackgroundCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetEntryCount(), 1u);
  EXPECT_EQ(cache->FindRenderingIndexInCache(master.id, 640, 480), -1);
  EXPECT_EQ(cache->FindRenderingIndexInCache(master.id, 320, 240), 0);
}

TEST_F(SlideOrder, OwnBackgroundWalksTheMasterOnly) {
  slide.usesMaster = false;
  slide.background.push_back(BackgroundShape(0x00FFFF));  // yellow
  PixelTarget target(640, 480);
  ASSERT_EQ(Render(&slide, target, 640, 480), NO_ERROR);
  EXPECT_EQ(master.parseOnlyWalks, 1);
  EXPECT_EQ(master.objectWalks, 0);
  EXPECT_EQ(slide.backgroundWalks, 1);
  EXPECT_EQ(target.At(10, 10), 0xFFFF00u);
  EXPECT_EQ(target.At(340, 260), 0x0000FFu);
  EXPECT_EQ(rendering.GetBackgroundMarker(), 1025u);
}

TEST_F(SlideOrder, SlidesWithoutDrawingOrMaster) {
  slide.hasDrawing = false;
  PixelTarget target(640, 480);
  ASSERT_EQ(Render(&slide, target, 640, 480), NO_ERROR);
  EXPECT_EQ(slide.objectWalks, 0);
  EXPECT_EQ(target.At(600, 400), 0xFF0000u);  // the master shows
  EXPECT_EQ(target.At(340, 260), 0xFF0000u);

  slide.usesMaster = false;
  PixelTarget blank(640, 480);
  ASSERT_EQ(Render(&slide, blank, 640, 480), NO_ERROR);
  EXPECT_EQ(blank.At(600, 400), 0xFFFFFFu);  // nothing but the paper

  // A master id equal to the slide's own: drawn alone, background then objects.
  ScriptedDrawSlide alone;
  alone.masterId = alone.id;
  alone.background.push_back(BackgroundShape(0x000000));
  model.slides[alone.id] = &alone;
  PixelTarget own(64, 48);
  ASSERT_EQ(Render(&alone, own, 64, 48), NO_ERROR);
  EXPECT_EQ(alone.backgroundWalks, 1);
  EXPECT_EQ(alone.objectWalks, 1);
  EXPECT_EQ(own.At(60, 40), 0x000000u);
}

TEST_F(SlideOrder, ZeroWidthSlideAndMissingMaster) {
  PixelTarget target(64, 48);
  slide.width = 0;
  EXPECT_EQ(Render(&slide, target, 64, 48), generalErrInvalidParameter);
  slide.width = 5760;
  model.slides.erase(master.id);
  EXPECT_EQ(Render(&slide, target, 64, 48), generalErrItemNotFound);
  EXPECT_EQ(rendering.SetTarget(nullptr, 64, 48), generalErrInvalidParameter);
  EXPECT_EQ(rendering.SetTarget(target.canvas, 0, 48), generalErrInvalidParameter);
}

// Shapes on a recording canvas at 1:1 scale (slide 640 units wide, target 640 pixels).
class ShapeDrawing : public test::RecordedSlide {
 protected:
  std::vector<std::string> Draw(ShapeRenderData shape) {
    slide.shapes.assign(1, shape);
    canvas->log.clear();
    EXPECT_EQ(rendering.RenderSlideThruTransitions(), NO_ERROR);
    std::vector<std::string> out;
    // Past the white paper.
    for (size_t i = 1; i < canvas->log.size(); ++i) {
      if (canvas->log[i].rfind("Font(", 0) != 0) out.push_back(canvas->log[i]);
    }
    return out;
  }
};

TEST_F(ShapeDrawing, RectangleFillOutlineAndTypesNotDrawn) {
  ShapeRenderData rect = FilledRect(10, 20, 109, 69, 0x204080);
  SetProp(&rect, kSlotLineBooleans, kLined);
  SetProp(&rect, kSlotLineColor, 0x0000FF);
  EXPECT_EQ(Draw(rect), (std::vector<std::string>{"Fill{10,20,100,50}128/64/32", "Rect{10,20,100,50}0"}));
  // The filled bit without its in-use bit: no fill; the line on without in-use: no outline.
  SetProp(&rect, kSlotFillBooleans, 0x10);
  SetProp(&rect, kSlotLineBooleans, 0x8);
  EXPECT_TRUE(Draw(rect).empty());
  for (uint16_t type : {3, 4, 5, 32, 100, 201}) {
    ShapeRenderData other = FilledRect(10, 20, 109, 69, 0x204080);
    other.shapeType = type;
    EXPECT_TRUE(Draw(other).empty()) << type;
  }
  for (uint16_t type : {2, 109, 202}) {
    ShapeRenderData drawn = FilledRect(10, 20, 109, 69, 0x204080);
    drawn.shapeType = type;
    EXPECT_EQ(Draw(drawn).size(), 1u) << type;
  }
  // An external object without a picture draws nothing.
  ShapeRenderData object = FilledRect(10, 20, 109, 69, 0x204080);
  object.contentFlags2 |= kShapeHasExObjRef;
  EXPECT_TRUE(Draw(object).empty());
}

TEST_F(ShapeDrawing, LinesWithArrowheadsAndFlips) {
  ShapeRenderData line = MakeShape(20, 10, 20, 110, 20);
  SetProp(&line, kSlotLineColor, 0x0000FF);
  std::vector<std::string> log = Draw(line);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Line(10,20)(110,20)");
  line.shapeFlags = kShapeFlagFlipH | kShapeFlagFlipV;
  SetProp(&line, kSlotLineEndArrowhead, 1);
  log = Draw(line);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Line(110,20)(10,20)");
  EXPECT_EQ(log[1].rfind("FillPolygon0:(10,20)", 0), 0u) << log[1];
  SetProp(&line, kSlotLineBooleans, 0);
  EXPECT_EQ(Draw(line).size(), 1u);  // the head without the line
}

TEST_F(ShapeDrawing, TableCellBordersAndTheWiderFill) {
  ShapeRenderData cell = FilledRect(0, 0, 99, 49, 0xFFFFFF);
  cell.shapeFlags = kShapeFlagTableCell;
  SetProp(&cell, kSlotLeftBorder, 12700, 0x0000FF);
  SetProp(&cell, kSlotTopBorder, 0, 0x0000FF);  // width 0: not drawn
  SetProp(&cell, kSlotBottomBorder, 25400, 0x00FF00);
  const std::vector<std::string> log = Draw(cell);
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0], "Fill{0,0,101,50}255/255/255");
  std::string joined;
  for (const auto& l : log) joined += l + ";";
  EXPECT_NE(joined.find("(0,0)(0,50)"), std::string::npos) << joined;
  EXPECT_NE(joined.find("(0,50)(100,50)"), std::string::npos) << joined;
  EXPECT_EQ(joined.find("(0,0)(100,0)"), std::string::npos) << joined;
}

TEST_F(ShapeDrawing, ColoursResolveThroughSchemeAndDerivation) {
  DRGBValue c{};
  ShapeRenderData shape = FilledRect(0, 0, 9, 9, 0x00406080);
  ASSERT_EQ(rendering.GetColor(&shape, 0, 385, &c), NO_ERROR);
  EXPECT_EQ(c.red, 255);  // scheme colour 0 (white)
  ASSERT_EQ(rendering.GetColor(&shape, 0, 387, &c), NO_ERROR);
  EXPECT_EQ(c.red, 0);  // plain black under the fill back colour
  ASSERT_EQ(rendering.GetColor(&shape, 0, 448, &c), NO_ERROR);
  EXPECT_EQ(c.red, 0);  // and under the line colour
  ASSERT_EQ(rendering.GetColor(&shape, 0x08000004, 385, &c), NO_ERROR);
  EXPECT_EQ(c.green, 0xCC);
  ASSERT_EQ(rendering.GetColor(&shape, 0x108001F0, 385, &c), NO_ERROR);
  EXPECT_EQ(c.red, 0x40);
  struct Base {
    uint32_t colour;
    uint8_t red;
  } bases[] = {{0x100000F2, 0xFF}, {0x100000F3, 0x80}, {0x100000F5, 0xFF}, {0x100000F6, 0xFF}, {0x10000010, 0xFF}};
  SetProp(&shape, kSlotLineColor, 0x0000FF);
  for (const Base& b : bases) {
    ASSERT_EQ(rendering.GetColor(&shape, b.colour, 385, &c), NO_ERROR);
    EXPECT_EQ(c.red, b.red) << std::hex << b.colour;
  }
  // 0xF1 takes the line colour only while the line is on.
  SetProp(&shape, kSlotLineColor, 0x000010);
  ASSERT_EQ(rendering.GetColor(&shape, 0x100000F1, 385, &c), NO_ERROR);
  EXPECT_EQ(c.red, 0x80);
  SetProp(&shape, kSlotLineBooleans, 0x8);
  ASSERT_EQ(rendering.GetColor(&shape, 0x100000F1, 385, &c), NO_ERROR);
  EXPECT_EQ(c.red, 0x10);
  // A base that is derived again resolves to black instead of recursing.
  SetProp(&shape, kSlotFillColor, 0x0F0000F0);
  ASSERT_EQ(rendering.GetColor(&shape, 0x100000F0, 385, &c), NO_ERROR);
  EXPECT_EQ(c.red + c.green + c.blue, 0);
}

TEST_F(ShapeDrawing, BackgroundShapesOncePerRendering) {
  slide.background.push_back(BackgroundShape(0x0000FF));
  ShapeRenderData second = BackgroundShape(0x00FF00);
  std::vector<std::string> log = Draw(second);  // a background without anchor among the objects: skipped
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Fill{0,0,641,481}255/0/0");
  second.contentFlags |= kShapeHasAnchor;
  second.anchor = ShapeRect{0, 0, 9, 9};
  log = Draw(second);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "Fill{0,0,10,10}0/255/0");
}

TEST_F(ShapeDrawing, GradientRecordsReachTheCanvas) {
  ShapeRenderData shape = MakeShape(1, 0, 0, 99, 99);
  SetProp(&shape, kSlotFillType, 7);
  SetProp(&shape, kSlotFillColor, 0x0000FF);
  SetProp(&shape, kSlotFillBackColor, 0xFF0000);
  SetProp(&shape, kSlotLineBooleans, 0);
  canvas->log.clear();
  Draw(shape);
  // The software gradient lands in the pixel array: start (back) colour at the top, end at the bottom.
  EXPECT_GE(canvas->Pixel(50, 0).blue, 250);
  EXPECT_LE(canvas->Pixel(50, 0).red, 5);
  EXPECT_GE(canvas->Pixel(50, 99).red, 250);
  EXPECT_LE(canvas->Pixel(50, 99).blue, 5);
}

TEST_F(ShapeDrawing, PlaceholdersDrawTheirBlockOrFallBack) {
  slide.blocks.resize(2);
  slide.blocks[0].text = u"A";
  slide.blocks[1].text = u"B";
  ShapeRenderData holder = MakeShape(1, 0, 0, 199, 99);
  holder.placeholderType = 14;
  holder.placeholderPosition = 1;
  std::vector<std::string> log = Draw(holder);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Char66(", 0), 0u) << log[0];
  holder.placeholderPosition = 5;
  holder.textBlock = 0;
  log = Draw(holder);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Char65(", 0), 0u);
  // Other placeholder types draw nothing; an object placeholder only its own text.
  holder.placeholderType = 11;
  EXPECT_TRUE(Draw(holder).empty());
  holder.placeholderType = 19;
  EXPECT_TRUE(Draw(holder).empty());
  holder.contentFlags2 |= kShapeHasTextAtom;
  EXPECT_EQ(Draw(holder).size(), 1u);
  // A master (negative id) draws no placeholder text.
  slide.id = 0x80000002;
  EXPECT_TRUE(Draw(holder).empty());
}

}  // namespace
}  // namespace lanternarium
