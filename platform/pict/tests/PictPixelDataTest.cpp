// The pixel-map opcodes of PICT pictures: row forms, PackBits counts, colour tables, the 16-bit and
// 32-bit pixel rules, bitmaps, and pixel maps that are read past.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pict/PictEntryPoints.h"
#include "platform/pict/tests/PictBuilder.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/RecordingCanvas.h"

namespace officina::picttest {
namespace {

// Writes each pixel as red/green/blue and a space, the form Repeat builds too, so the trailing
// space belongs in the expected strings. Stops early if there are fewer pixels than asked for.
std::string Colours(const std::vector<DRGBValue>& pixels, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < pixels.size(); ++i)
    out += std::to_string(pixels[i].red) + "/" + std::to_string(pixels[i].green) + "/" +
           std::to_string(pixels[i].blue) + " ";
  return out;
}

// log holds the recorded canvas calls, which show whether opcodes after the pixel data were still
// played.
struct Drawn {
  BrmResult result;
  std::vector<DRGBValue> pixels;
  std::string log;
};

// Plays the opcodes of a width x height picture onto a canvas of that size, every pixel grey first.
Drawn Draw(int width, int height, const PictBytes& opcodes, bool end = true) {
  canvastest::RecordingCanvas canvas;
  canvas.Init(kCanvasTypeImage, DRect{0, 0, width, height}, nullptr);
  // A grey that the cases expect only where nothing was drawn: 9/9/9 afterwards marks an untouched
  // pixel.
  for (auto& p : canvas.pixels) p = DRGBValue{0, 9, 9, 9};
  test::MemoryStream stream(Version2(width, height, opcodes, end).bytes);
  DRect destination{0, 0, width, height};
  DGraphicParams params{};
  params.stream = &stream;
  params.destRect = &destination;
  const BrmResult result = RenderPICTGraphic(&params, &canvas);
  return Drawn{result, canvas.pixels, canvas.Joined()};
}

// PackBitsRect of an 8-bit pixel map with the colours of indices 0 to 12.
PictBytes Indexed(int rowBytes, int width, int height, int pixelSize = 8) {
  // Ends after the source rectangle, the destination rectangle and the mode word, so the caller
  // appends the row data itself. Both rectangles equal the bounds, which keeps one map pixel to
  // one canvas pixel.
  PictBytes p;
  p.W(0x98);
  PixMap(p, rowBytes, width, height, 0, pixelSize);
  ColorTable(p, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8},
                 {9, 9, 9}, {10, 10, 10}, {11, 11, 11}, {12, 12, 12}});
  return p.Rect(0, 0, height, width).Rect(0, 0, height, width).W(0);
}

// DirectBitsRect of a 16- or 32-bit pixel map.
PictBytes Direct(int rowBytes, int width, int height, int packType, int pixelSize, int cmpCount = 3) {
  // This opcode has four bytes of base address before the pixel map and no colour table after it.
  PictBytes p;
  p.W(0x9A).L(0xFF);
  PixMap(p, rowBytes, width, height, packType, pixelSize, cmpCount);
  return p.Rect(0, 0, height, width).Rect(0, 0, height, width).W(0);
}

std::string Repeat(const std::string& colour, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += colour + " ";
  return out;
}

// width is the width of the picture and its canvas; the pixel map inside may have another, as in
// the case with bounds of width 0.
struct PixelCase {
  const char* name;
  int width;
  PictBytes opcodes;
  std::string colours;  // of row 0
};

// Rows under 8 row bytes stand unpacked; longer ones start with a packed length, one byte wide or,
// for the cases with 251 and 256 row bytes, two. A run byte n below 0x80 copies n + 1 units, and
// from 0x80 up it repeats the next unit 257 - n times: 0xFE gives 3, 0x80 gives 129, and 0x81 with
// 0x86 gives 128 + 123 = 251. For 16-bit maps a unit is a two-byte pixel.
TEST(PictPixelData, RowsDecodeAsTheirFormSays) {
  // Small pixels fill a byte from the left: 0x1B is 00 01 10 11, indices 0 to 3. Five-bit
  // components move up by three bits, so 31 becomes 248. In the 32-bit rows the planes follow one
  // another: 1, 2 are the reds, 3, 4 the greens and 5, 6 the blues, giving 1/3/5 and 2/4/6.
  const PixelCase cases[] = {
      {"8 bits, row bytes 6: unpacked without a count", 6, Indexed(6, 6, 1).B({1, 2, 3, 4, 5, 6}),
       "1/1/1 2/2/2 3/3/3 4/4/4 5/5/5 6/6/6 "},
      {"8 bits packed: literal and repeat runs", 6, Indexed(8, 6, 1).B({6, 0x02, 10, 11, 12, 0xFE, 7}),
       "10/10/10 11/11/11 12/12/12 7/7/7 7/7/7 7/7/7 "},
      {"flag 0x80 repeats 129 times", 129, Indexed(130, 129, 1).B({2, 0x80, 5}), Repeat("5/5/5", 129)},
      {"row bytes 251 take a 16-bit count", 251, Indexed(251, 251, 1).W(4).B({0x81, 3, 0x86, 4}),
       Repeat("3/3/3", 128) + Repeat("4/4/4", 123)},
      {"an index beyond the table is black", 2, Indexed(2, 2, 1).B({12, 13}), "12/12/12 0/0/0 "},
      {"4 bits: the leftmost pixel in the high bits", 3, Indexed(2, 3, 1, 4).B({0x12, 0x3F}), "1/1/1 2/2/2 3/3/3 "},
      {"2 bits", 5, Indexed(2, 5, 1, 2).B({0x1B, 0x80}), "0/0/0 1/1/1 2/2/2 3/3/3 2/2/2 "},
      {"1 bit in a pixel map takes its table", 3, Indexed(1, 3, 1, 1).B({0xA0}), "1/1/1 0/0/0 1/1/1 "},
      {"16 bits: five bits a component, none carried into another", 4, Direct(8, 4, 1, 3, 16).B({9, 0x03, 0x7F, 0xFF, 0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F}),
       "248/248/248 248/0/0 0/248/0 0/0/248 "},
      {"16 bits: a repeat run of 128 from 3 bytes", 128, Direct(256, 128, 1, 3, 16).W(3).B({0x81, 0x7C, 0x00}),
       Repeat("248/0/0", 128)},
      {"16 bits with row bytes under 8 are unpacked", 2, Direct(4, 2, 1, 3, 16).B({0x7C, 0x00, 0x00, 0x1F}), "248/0/0 0/0/248 "},
      {"32 bits: component planes", 2, Direct(8, 2, 1, 4, 32).B({7, 0x05, 1, 2, 3, 4, 5, 6}), "1/3/5 2/4/6 "},
      {"32 bits with an alpha plane first", 2, Direct(8, 2, 1, 4, 32, 4).B({9, 0x07, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6}), "1/3/5 2/4/6 "},
      {"32 bits unpacked", 1, Direct(4, 1, 1, 1, 32).B({0, 7, 8, 9}), "7/8/9 "},
  };
  for (const PixelCase& c : cases) {
    // A line opcode follows the pixel data. If the reader took a byte too many or too few, the
    // line would not appear in the log as expected. The opcodes are copied because Even and W
    // change the object they are called on.
    const Drawn drawn = Draw(c.width, 1, PictBytes(c.opcodes).Even().W(0x20).Pt(0, 0).Pt(0, 0));
    EXPECT_EQ(drawn.result, NO_ERROR) << c.name;
    EXPECT_EQ(Colours(drawn.pixels, static_cast<size_t>(c.width)), c.colours) << c.name;
    // The opcode after the pixel data is read where it stands.
    EXPECT_EQ(drawn.log, "Line(0,0)(0,0);") << c.name;
  }
}

// Without the pixel-map flag the bounds follow rowBytes directly and no table is stored. Set bits
// are black: 0xF0 0x0F gives 4 black, 8 white and 4 black; 0x81 0x00 gives black, 6 white, black
// and 8 white.
TEST(PictPixelData, ABitmapIsBlackOnWhite) {
  PictBytes bits;
  bits.W(0x90).W(2).Rect(0, 0, 2, 16).Rect(0, 0, 2, 16).Rect(0, 0, 2, 16).W(0).B({0xF0, 0x0F, 0x81, 0x00});
  const Drawn drawn = Draw(16, 2, bits);
  EXPECT_EQ(drawn.result, NO_ERROR);
  const std::string black = "0/0/0", white = "255/255/255";
  EXPECT_EQ(Colours(drawn.pixels, 32), Repeat(black, 4) + Repeat(white, 8) + Repeat(black, 4) + black + " " +
                                           Repeat(white, 6) + black + " " + Repeat(white, 8));
}

TEST(PictPixelData, PixelMapsThatCannotBeDrawnAreReadPast) {
  PictBytes maskRegion = Indexed(2, 2, 1);
  // Turns the opcode 0x98 into 0x99, the form with a mask region between the mode word and the
  // rows.
  maskRegion.bytes[1] = 0x99;
  // The region's size of 10 counts its own word and the 8 bytes of its rectangle; the two pixel
  // indices come after it.
  maskRegion.W(10).Rect(0, 0, 1, 2).B({1, 2});
  // Rows of a map that is not drawn must still be consumed in full. Packing type 2 stores three
  // bytes a pixel, so its 2 x 2 map takes 12 bytes although rowBytes is 8; the byte-packed 16-bit
  // row is passed by its count of 1.
  const PixelCase cases[] = {
      {"packing type 2", 2, Direct(8, 2, 2, 2, 32).B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), Repeat("9/9/9", 2)},
      {"an indexed map without a colour table", 2, Direct(2, 2, 1, 0, 8).B({1, 2}), Repeat("9/9/9", 2)},
      {"row bytes below the width", 4, Indexed(2, 4, 1).B({1, 2}), Repeat("9/9/9", 4)},
      {"bounds of width 0", 2, Indexed(2, 0, 1).B({1, 2}), Repeat("9/9/9", 2)},
      {"16 bits with byte packing", 2, Direct(8, 2, 1, 4, 16).B({1, 0}), Repeat("9/9/9", 2)},
      {"a mask region is read past and the map drawn", 2, maskRegion, "1/1/1 2/2/2 "},
  };
  for (const PixelCase& c : cases) {
    const Drawn drawn = Draw(c.width, 1, PictBytes(c.opcodes).Even().W(0x20).Pt(0, 0).Pt(0, 0));
    EXPECT_EQ(drawn.result, NO_ERROR) << c.name;
    EXPECT_EQ(Colours(drawn.pixels, static_cast<size_t>(c.width)), c.colours) << c.name;
    // The line is drawn in every case, which shows that reading went on at the right place.
    EXPECT_EQ(drawn.log, "Line(0,0)(0,0);") << c.name;
  }
}

// Broken structure must come back from RenderPICTGraphic as a result code, unlike the maps above,
// which are passed over with NO_ERROR.
TEST(PictPixelData, DamagedPixelMapsGiveAResultCode) {
  PictBytes oddSize;
  oddSize.W(0x98);
  PixMap(oddSize, 2, 2, 1, 0, 3);
  ColorTable(oddSize, {{0, 0, 0}});
  oddSize.Rect(0, 0, 1, 2).Rect(0, 0, 1, 2).W(0).B({0, 0});
  PictBytes shortMask = Indexed(2, 2, 1);
  shortMask.bytes[1] = 0x99;
  // A size of 1 is less than the two bytes of the size word itself.
  shortMask.W(1);
  const struct {
    const char* name;
    PictBytes opcodes;
    BrmResult result;
    // False leaves out the end opcode. The last case needs that: only one of its four rows has
    // data, and the bytes of an end opcode would otherwise be taken for the start of the next row.
    bool end = true;
  } cases[] = {
      {"pixel size 3", oddSize, graphicsErrUnknownError},
      {"a mask region shorter than its size word", shortMask, graphicsErrUnknownError},
      {"rows missing at the end of the data", Indexed(8, 8, 4).B({2, 0x80, 5}), streamErrBeyondData, false},
  };
  for (const auto& c : cases) {
    const Drawn drawn = Draw(8, 8, PictBytes(c.opcodes), c.end);
    EXPECT_EQ(drawn.result, c.result) << c.name;
  }
}

}  // namespace
}  // namespace officina::picttest
