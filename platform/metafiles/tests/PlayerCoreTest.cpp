// What the two players share: colour, brush, pen and font conversion, lengths, transforms, the object
// table, polygons without a pen, and the pointer stream that shows a bitmap in place.
#include <gtest/gtest.h>

#include "platform/metafiles/DPointerStream.h"
#include "platform/metafiles/tests/MetafileTestSupport.h"

namespace officina::metafiletest {
namespace {

// Checks the conversions and bookkeeping the players share by setting DMFPlayer's fields directly
// and calling one method at a time, with no metafile behind it. The tables of brushes, pens and
// fonts use a new player for each row, so no row depends on the one before. Where the effect shows
// only on a canvas, a LoggingCanvas takes the calls and its log is compared. DPointerStream is
// tested apart, on an array of ten bytes.
TEST(MetafilePlayerCore, ColoursBrushesAndPensConvert) {
  const DRGBValue c = DMFPlayer::ConvertColor(0x00332211);
  EXPECT_EQ(c.flag, 0);
  EXPECT_EQ(c.red, 0x11);
  EXPECT_EQ(c.green, 0x22);
  EXPECT_EQ(c.blue, 0x33);
  EXPECT_EQ(DMFPlayer::ConvertColor(0x01332211).flag, 1);

  struct BrushCase {
    uint16_t style, hatch;
    uint16_t canvasStyle, canvasHatch;
    uint8_t red;  // brush colour red 1, background red 2
  };
  // Hatches 2 and 3 change places on the canvas, and the unknown hatch 9 falls back to 0. Styles
  // 1, 3 and 5 become canvas style 0 and take the background colour, which is why red is 2 in
  // those rows.
  const BrushCase brushes[] = {{0, 0, 1, 0, 1}, {1, 0, 0, 0, 2}, {5, 0, 0, 0, 2}, {2, 2, 2, 3, 1},
                               {2, 3, 2, 2, 1}, {2, 9, 2, 0, 1}, {3, 0, 0, 0, 2}};
  for (const BrushCase& b : brushes) {
    SCOPED_TRACE(b.style * 10 + b.hatch);
    DMFPlayer player;
    player.backgroundColor = 2;
    player.currentBrush = wmfBrush_t{b.style, b.hatch, 1};
    DBrush out = {0, 0};
    DRGBValue colour;
    player.ConvertBrush(&out, &colour);
    EXPECT_EQ(out.style, b.canvasStyle);
    EXPECT_EQ(out.hatch, b.canvasHatch);
    EXPECT_EQ(colour.red, b.red);
  }

  struct PenCase {
    uint16_t style;
    double width;
    uint16_t canvasStyle;
    unsigned canvasWidth;
  };
  // Widths are cut, not rounded: 2.5 gives 2, and 0.5 gives 0, which also turns the solid pen into
  // canvas style 0. Style 0x0101 converts like style 1, so the high byte does not count.
  const PenCase pens[] = {{0, 1.0, 1, 1}, {1, 2.5, 2, 2}, {2, 1, 3, 1}, {8, 1, 3, 1}, {3, 1, 4, 1},
                          {4, 1, 4, 1}, {5, 1, 0, 1}, {6, 1, 1, 1}, {0x0101, 1, 2, 1}, {0, 0.5, 0, 0}};
  for (const PenCase& p : pens) {
    SCOPED_TRACE(p.style);
    DMFPlayer player;
    // Starting from values that no row expects makes a field ConvertPen left alone show up as 9.
    player.currentPen = wmfPen_t{p.style, p.width, p.width, 7};
    DPen out = {9, 9, 9};
    DRGBValue colour;
    player.ConvertPen(&out, &colour);
    EXPECT_EQ(out.style, p.canvasStyle);
    EXPECT_EQ(out.width, p.canvasWidth);
    EXPECT_EQ(colour.red, 7);
  }
}

TEST(MetafilePlayerCore, FontsConvertAndAnEmptyFaceLeavesTheCanvasFont) {
  struct Case {
    uint8_t pitchAndFamily;
    int16_t weight;
    IBrmFontManager::FontKind kind;
    bool bold;
  };
  // Weight 500 is already bold and 499 is not. The first row carries a family as well as fixed
  // pitch, and the pitch decides the kind.
  const Case cases[] = {{0x31, 400, IBrmFontManager::kFontKindFixedPitch, false},
                        {0x22, 500, IBrmFontManager::kFontKindSansSerif, true},
                        {0x12, 499, IBrmFontManager::kFontKindSerif, false},
                        {0x52, 900, IBrmFontManager::kFontKindSymbol, true}};
  for (const Case& c : cases) {
    DMFPlayer player;
    // With the default window of 1024 x 1024 only the vertical scale differs from 1, so a height
    // of 10 becoming 20 shows that fonts follow the vertical scale.
    player.destination = DRect{0, 0, 1024, 2048};
    player.currentFont.pitchAndFamily = c.pitchAndFamily;
    player.currentFont.weight = c.weight;
    player.currentFont.height = 10;
    VString name;
    IBrmFontManager::FontKind kind;
    double height = 0;
    bool bold = false, italic = false;
    player.ConvertFont(&name, &kind, &height, &bold, &italic);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(height, 20.0);
  }
  DMFPlayer player;
  player.currentFont.faceName[0] = 0;
  LoggingCanvas* canvas = new LoggingCanvas();
  EXPECT_EQ(player.SetCanvasProperties(canvas), NO_ERROR);
  EXPECT_EQ(canvas->Only({"Font"}), "");
  canvas->ReleaseCanvas();
}

TEST(MetafilePlayerCore, WorldTransformsCombineInBothModes) {
  const wmfXform_t scale = {2, 0, 0, 2, 0, 0};
  const wmfXform_t move = {1, 0, 0, 1, 10, 0};
  wmfXform_t x = scale;
  // Mode 2 applies the move before the existing transform, so the 10 is doubled to 20; mode 3
  // below applies it afterwards, and 10 stays 10.
  DMFPlayer::ModifyWorldTransform(&x, &move, 2);
  EXPECT_EQ(x.eDx, 20);
  x = scale;
  DMFPlayer::ModifyWorldTransform(&x, &move, 3);
  EXPECT_EQ(x.eDx, 10);
  EXPECT_EQ(x.eM11, 2);
  // Mode 1 resets to the identity and needs no matrix, so null is accepted here.
  DMFPlayer::ModifyWorldTransform(&x, nullptr, 1);
  EXPECT_EQ(x.eM11, 1);
  EXPECT_EQ(x.eDx, 0);
  x = scale;
  // An unknown mode leaves the transform as it was.
  DMFPlayer::ModifyWorldTransform(&x, &move, 7);
  EXPECT_EQ(x.eM11, 2);
}

TEST(MetafilePlayerCore, ObjectSlotsAreReusedLowestFirst) {
  DMFPlayer player;
  wmfObject_t pen;
  std::memset(&pen, 0, sizeof(pen));
  pen.kind = kWmfObjectPen;
  unsigned index = 99;
  for (unsigned i = 0; i < 3; ++i) {
    ASSERT_EQ(player.AddToObjectList(&pen, &index), NO_ERROR);
    EXPECT_EQ(index, i);
  }
  // Slot 1 is now a hole between two used ones, and the next object must fill it instead of taking
  // index 3. Records refer to objects by number, so a different choice would select the wrong one.
  ASSERT_EQ(player.FreeObject(1), NO_ERROR);
  ASSERT_EQ(player.AddToObjectList(&pen, &index), NO_ERROR);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(player.FreeObject(7), generalErrIndexOutOfRange);
  // The table is bounded: beyond its limit objects are refused.
  while (player.objects.GetCount() < DMFPlayer::kMaxObjects) player.AddToObjectList(&pen, &index);
  EXPECT_EQ(player.AddToObjectList(&pen, &index), generalErrIndexOutOfRange);
  EXPECT_EQ(player.objects.GetCount(), DMFPlayer::kMaxObjects);
}

TEST(MetafilePlayerCore, ASolidPolygonWithoutAPenIsOutlinedInItsFill) {
  DMFPlayer player;
  player.currentBrush = wmfBrush_t{0, 0, 0x0000FF};
  player.currentPen = wmfPen_t{5, 1, 1, 0x00FF00};
  LoggingCanvas* canvas = new LoggingCanvas();
  unsigned short style = 3;
  // Gives the canvas a pen of its own and then clears the log. The outline borrows the width 4,4
  // with style 1, and the closing Pen3,4,4 shows that the old pen is put back.
  canvas->SetPen(&style, 4, 4);
  canvas->calls.clear();
  DPoint points[3] = {{0, 0}, {5, 0}, {5, 5}};
  ASSERT_EQ(player.RenderPolygon(3, points, canvas), NO_ERROR);
  EXPECT_EQ(canvas->Only({"Fg", "Pen", "Fill", "Draw"}),
            "Fg255/0/0;FillPolygon0:(0,0)(5,0)(5,5);Pen1,4,4;Fg255/0/0;DrawPolygon:(0,0)(5,0)(5,5);Pen3,4,4;");
  canvas->ReleaseCanvas();
}

TEST(MetafilePlayerCore, PointerStreamReadsOnlyWhatItShows) {
  uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  DPointerStream stream;
  EXPECT_EQ(stream.Init(nullptr, 3), generalErrInvalidParameter);
  ASSERT_EQ(stream.Init(bytes, 10), NO_ERROR);
  uint8_t out[8] = {0};
  unsigned done = 0;
  ASSERT_EQ(stream.Seek(8, IBrmStream::kFromStart), NO_ERROR);
  // Only bytes 8 and 9 are left, so asking for 5 succeeds with a count of 2; a short read is not
  // an error.
  ASSERT_EQ(stream.Read(5, out, &done), NO_ERROR);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(out[1], 9);
  // The seek reports an error and yet moves the position, as Tell shows below, and reading from
  // there succeeds with no bytes.
  EXPECT_EQ(stream.Seek(20, IBrmStream::kFromStart), generalErrInvalidParameter);
  ASSERT_EQ(stream.Read(5, out, &done), NO_ERROR);
  EXPECT_EQ(done, 0u);
  unsigned at = 0, size = 0;
  stream.Tell(&at);
  stream.GetSize(&size);
  EXPECT_EQ(at, 20u);
  EXPECT_EQ(size, 10u);
  // An offset from the end counts backwards: 10 - 3 is 7.
  EXPECT_EQ(stream.Seek(3, IBrmStream::kFromEnd), NO_ERROR);
  stream.Tell(&at);
  EXPECT_EQ(at, 7u);
  EXPECT_EQ(stream.Write(1, out, &done), generalErrNotImplemented);
  // The null buffer is noticed before the refusal to write, hence the different code.
  EXPECT_EQ(stream.Write(1, nullptr, &done), generalErrInvalidParameter);
  EXPECT_EQ(stream.SetSize(3), generalErrNotImplemented);
  EXPECT_EQ(stream.AddRefStream(), 2u);
  EXPECT_EQ(stream.ReleaseStream(), 1u);
}

}  // namespace
}  // namespace officina::metafiletest
