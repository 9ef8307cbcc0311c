// BMP and DIB decoding: the header checks made before anything is allocated, the colour table, every
// depth, run-length data, row order, and drawing through the entry points.
#include <cstring>

#include "platform/pictures/DBMPGraphicData.h"
#include "platform/pictures/tests/PictureTestSupport.h"

namespace officina::picturetest {
namespace {

// The defaults describe a 2 by 1 picture of 24 bits without a palette. The pixels are written
// exactly as given, so a test supplies the padding of each row to a multiple of four bytes itself.
// A negative height means the top row is stored first.
struct BmpSpec {
  int32_t width = 2;
  int32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint32_t> masks;    // written after a 40-byte header
  std::vector<uint8_t> pixels;
  bool fileHeader = true;
};

// Low byte first, as BMP fields are stored. A palette entry 0xRRGGBB therefore lands as blue,
// green, red and a zero byte, which is the order of a BMP colour table.
void Put32(std::vector<uint8_t>* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>* b, uint16_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}

// Builds the info header, masks and palette first, because the file header in front needs their
// total size. A headerSize above 40 is filled up with zeros; a smaller one changes only the size
// field, and the 40 bytes are still written.
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<uint8_t> info;
  Put32(&info, s.headerSize);
  Put32(&info, uint32_t(s.width));
  Put32(&info, uint32_t(s.height));
  Put16(&info, 1);
  Put16(&info, s.bits);
  Put32(&info, s.compression);
  Put32(&info, uint32_t(s.pixels.size()));
  Put32(&info, 2835);
  Put32(&info, 2835);
  Put32(&info, s.colorsUsed);
  Put32(&info, 0);
  for (uint32_t m : s.masks) Put32(&info, m);
  while (info.size() < s.headerSize) info.push_back(0);
  for (uint32_t c : s.palette) Put32(&info, c);
  std::vector<uint8_t> out;
  if (s.fileHeader) {
    out = {'B', 'M'};
    Put32(&out, uint32_t(14 + info.size() + s.pixels.size()));
    Put32(&out, 0);
    // Offset of the pixels from the start of the file: 14 bytes of file header plus everything in
    // info, so 54 for a 24-bit picture without masks or palette.
    Put32(&out, uint32_t(14 + info.size()));
  }
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

// A decoder over the bytes, initialised as the BMP entry point does.
class Decoded {
 public:
  // The colour map is set up only after the header was accepted, and result keeps the first
  // failure. Tests check it before they ask for rows.
  Decoded(const std::vector<uint8_t>& bytes, ICanvas* canvas, bool fileHeader = true) : stream(bytes) {
    decoder = new DBMPGraphicData();
    result = decoder->InitHeader(&stream, fileHeader);
    if (result == NO_ERROR) result = decoder->InitColorMap(canvas);
  }
  ~Decoded() {
    decoder->Release();
    // After the decoder is released, only the stream's own reference may remain; a higher count
    // means the decoder kept one.
    EXPECT_EQ(stream.refs, 1);
  }
  // Each call moves the decoder on by one row. The block it hands out belongs to the caller, so it
  // is copied into a vector and freed here. Pixels stay in the order of delivery, which for a
  // bottom-up picture is right to left.
  std::vector<DRGBValue> Row(DRGBValue* transparent = nullptr) {
    DRGBValue* row = nullptr;
    unsigned width = 0;
    decoder->GetSize(nullptr, &width, nullptr);
    EXPECT_EQ(decoder->GetNextRow(&row, transparent), NO_ERROR);
    std::vector<DRGBValue> out(row, row + width);
    std::free(row);
    return out;
  }
  test::MemoryStream stream;
  DBMPGraphicData* decoder;
  BrmResult result;
};

// A macro rather than a function, so that a failure is reported at the line of the test. The casts
// to int make the channels print as numbers.
#define EXPECT_PIXEL(actual, f, r, g, b) \
  EXPECT_TRUE(Same(actual, DRGBValue{f, r, g, b})) << int(actual.flag) << "," << int(actual.red) << "," \
                                                   << int(actual.green) << "," << int(actual.blue)

TEST(BmpHeader, HeadersThatCannotBeDrawnAreRefusedBeforeAnythingIsAllocated) {
  // The height cases bracket the limit from both signs: -32768 stands for 32768 rows, one too
  // many, and INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated.
  struct Case {
    const char* what;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression, headerSize;
  } cases[] = {
      {"width 0", 0, 1, 24, 0, 40},
      {"negative width", -4, 1, 24, 0, 40},
      {"width above 32767", 32768, 1, 24, 0, 40},
      {"height 0", 4, 0, 24, 0, 40},
      {"height above 32767", 4, 32768, 24, 0, 40},
      {"top-down height beyond 32767", 4, -32768, 24, 0, 40},
      {"the lowest height", 4, INT32_MIN, 24, 0, 40},
      {"2 bits", 4, 1, 2, 0, 40},
      {"0 bits", 4, 1, 0, 0, 40},
      {"64 bits", 4, 1, 64, 0, 40},
      {"RLE8 at 4 bits", 4, 1, 4, 1, 40},
      {"RLE4 at 8 bits", 4, 1, 8, 2, 40},
      {"bit fields at 24 bits", 4, 1, 24, 3, 40},
      {"compression 4 (JPEG)", 4, 1, 24, 4, 40},
      {"a 12-byte core header", 4, 1, 24, 0, 12},
      {"a header size of 0", 4, 1, 24, 0, 0},
  };
  TestCanvas canvas(4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpSpec s;
    s.width = c.width;
    s.height = c.height;
    s.bits = c.bits;
    s.compression = c.compression;
    s.headerSize = c.headerSize;
    // 64 bytes are more than a 4 by 1 row needs at any depth up to 64 bits, so for those cases
    // missing data cannot be the cause of the refusal.
    s.pixels.assign(64, 0x55);
    EXPECT_EQ(Draw(RenderBMPGraphic, MakeBmp(s), &canvas, DRect{0, 0, 4, 4}), graphicsErrUnsupportedDepth);
    // The canvas is shared by all cases and must still be white, so a case that drew anything
    // before failing shows up here.
    EXPECT_PIXEL(canvas.At(0, 0), 0, 255, 255, 255);
  }
  // The largest sides are accepted.
  BmpSpec wide;
  wide.width = 32767;
  // A row of 32767 pixels takes 98301 bytes, and 3 more pad it to 98304, a multiple of four.
  wide.pixels.assign(32767 * 3 + 3, 0);
  EXPECT_EQ(Draw(RenderBMPGraphic, MakeBmp(wide), &canvas, DRect{0, 0, 4, 1}), NO_ERROR);
}

TEST(BmpColours, PaletteIndicesBeyondTheTableReadBlackAndColoursUsedIsCapped) {
  TestCanvas canvas(4, 1);
  BmpSpec s;
  s.width = 4;
  s.bits = 8;
  // Only entries 0 and 1 exist, so the pixels 2 and 255 point past the table although 8 bits can
  // express them.
  s.colorsUsed = 2;
  s.palette = {0xFF0000, 0x00FF00};
  s.pixels = {0, 1, 2, 255};
  Decoded two(MakeBmp(s), canvas.get());
  ASSERT_EQ(two.result, NO_ERROR);
  std::vector<DRGBValue> row = two.Row();  // right to left
  EXPECT_PIXEL(row[3], 0, 255, 0, 0);
  EXPECT_PIXEL(row[2], 0, 0, 255, 0);
  EXPECT_PIXEL(row[1], 0, 0, 0, 0);
  EXPECT_PIXEL(row[0], 0, 0, 0, 0);
  // Colours used far beyond 2^bits reads 16 entries of a 4-bit picture, not four billion.
  BmpSpec huge;
  huge.width = 2;
  huge.bits = 4;
  huge.colorsUsed = 0xFFFFFFFF;
  for (int i = 0; i < 16; ++i) huge.palette.push_back(uint32_t(i * 0x101010));
  // The high half of a byte is the left pixel: index 15 gives 0xF0 in each channel and arrives
  // last, as row[1]; index 1 gives 0x10.
  huge.pixels = {0xF1, 0, 0, 0};
  Decoded capped(MakeBmp(huge), canvas.get());
  ASSERT_EQ(capped.result, NO_ERROR);
  row = capped.Row();
  EXPECT_PIXEL(row[1], 0, 0xF0, 0xF0, 0xF0);
  EXPECT_PIXEL(row[0], 0, 0x10, 0x10, 0x10);
}

TEST(BmpColours, OneBitPicturesTakeTheCanvasColours) {
  TestCanvas canvas(8, 1);
  BmpSpec s;
  s.width = 8;
  s.bits = 1;
  // Neither entry matches a canvas colour set below, so a decoder that used the file's palette
  // would fail the comparison.
  s.palette = {0x123456, 0x654321};
  s.pixels = {0xA0, 0, 0, 0};  // 1 0 1 0 0 0 0 0
  DRGBValue fg = {0, 10, 20, 30}, bg = {0, 200, 210, 220};
  canvas.get()->SetForegroundColor(&fg);
  canvas.get()->SetBackgroundColor(&bg);
  {
    Decoded d(MakeBmp(s), canvas.get());
    ASSERT_EQ(d.result, NO_ERROR);
    std::vector<DRGBValue> row = d.Row();
    EXPECT_PIXEL(row[7], 0, 200, 210, 220);  // bit set: background
    EXPECT_PIXEL(row[6], 0, 10, 20, 30);     // bit clear: foreground
  }
  // White on white: the clear bits become black.
  DRGBValue white = {0, 255, 255, 255};
  canvas.get()->SetForegroundColor(&white);
  canvas.get()->SetBackgroundColor(&white);
  // The canvas is handed over only in the constructor, so a new decoder is built once the colours
  // have changed.
  Decoded d(MakeBmp(s), canvas.get());
  std::vector<DRGBValue> row = d.Row();
  EXPECT_PIXEL(row[7], 0, 255, 255, 255);
  EXPECT_PIXEL(row[6], 0, 0, 0, 0);
}

TEST(BmpColours, DirectColoursByDepth) {
  TestCanvas canvas(2, 1);
  // Pixel bytes are low byte first: {0x00, 0x7C} is 0x7C00, the full red of 5-5-5. The 6-bit green
  // of 1 must scale to 255 / 63, rounded to 4, where a 5-bit green would give 8. In 32-bit pixels
  // the fourth byte becomes the flag.
  struct Case {
    const char* what;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
    std::vector<uint8_t> pixel;
    DRGBValue expected;
  } cases[] = {
      {"5-5-5 white", 16, 0, {}, {0xFF, 0x7F}, {0, 255, 255, 255}},
      {"5-5-5 red", 16, 0, {}, {0x00, 0x7C}, {0, 255, 0, 0}},
      {"5-6-5 white", 16, 3, {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF}, {0, 255, 255, 255}},
      {"5-6-5 red", 16, 3, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8}, {0, 255, 0, 0}},
      {"5-6-5 a 6-bit green of 1", 16, 3, {0xF800, 0x07E0, 0x001F}, {0x20, 0x00}, {0, 0, 4, 0}},
      {"5-5-5 fields blue", 16, 3, {0x7C00, 0x03E0, 0x001F}, {0x1F, 0x00}, {0, 0, 0, 255}},
      {"24 bits", 24, 0, {}, {3, 2, 1}, {0, 1, 2, 3}},
      {"32 bits, fourth byte 0: opaque", 32, 0, {}, {3, 2, 1, 0}, {0, 1, 2, 3}},
      {"32 bits, fourth byte 255: transparent", 32, 0, {}, {3, 2, 1, 255}, {255, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpSpec s;
    s.width = 1;
    s.bits = c.bits;
    s.compression = c.compression;
    s.masks = c.masks;
    // A row takes a multiple of four bytes, so 2-byte and 3-byte pixels are padded.
    s.pixels = c.pixel;
    while (s.pixels.size() % 4) s.pixels.push_back(0);
    Decoded d(MakeBmp(s), canvas.get());
    ASSERT_EQ(d.result, NO_ERROR);
    const std::vector<DRGBValue> row = d.Row();
    EXPECT_PIXEL(row[0], c.expected.flag, c.expected.red, c.expected.green, c.expected.blue);
  }
}

TEST(BmpRows, BottomRowFirstEachRightToLeftAndTheTransparentColour) {
  TestCanvas canvas(3, 2);
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  // Three pixels take 9 bytes, so each row carries 3 bytes of padding that must not be read as a
  // fourth pixel.
  s.pixels = {1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0,    // stored first: blues 1, 2, 3
              4, 0, 0, 5, 0, 0, 6, 0, 0, 0, 0, 0};  // blues 4, 5, 6
  Decoded d(MakeBmp(s), canvas.get());
  DRGBValue transparent = {0, 0, 0, 2};
  std::vector<DRGBValue> first = d.Row(&transparent);
  EXPECT_EQ(first[0].blue, 3);
  EXPECT_EQ(first[2].blue, 1);
  EXPECT_EQ(first[1].flag, 255);
  // Blue 3 is one step away from the transparent blue 2 and must stay opaque, so the decoder's
  // match is tighter than the nine-step range of MakeTransparencyRange.
  EXPECT_EQ(first[0].flag, 0);
  EXPECT_EQ(d.Row()[0].blue, 6);
  // Drawn through the entry point the picture stands upright.
  EXPECT_EQ(Draw(RenderBMPGraphic, MakeBmp(s), &canvas, DRect{0, 0, 3, 2}), NO_ERROR);
  // The row stored second, blues 4 to 6, is the top one. The pipeline has to undo both the
  // bottom-first order and the right-to-left order.
  EXPECT_EQ(canvas.At(0, 0).blue, 4);
  EXPECT_EQ(canvas.At(2, 1).blue, 3);
}

TEST(BmpRows, TopDownBitmapsDrawUprightWithTheirRowCount) {
  TestCanvas canvas(2, 2);
  BmpSpec s;
  s.width = 2;
  s.height = -2;
  s.pixels = {1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0};
  Decoded d(MakeBmp(s), canvas.get());
  unsigned height = 0;
  d.decoder->GetSize(&height, nullptr, nullptr);
  // The sign of the stored height gives only the row order; the size reported is 2.
  EXPECT_EQ(height, 2u);
  // A top-down picture is delivered left to right, so entry 0 is the leftmost pixel, 1.
  // Right-to-left delivery would give 2.
  EXPECT_EQ(d.Row()[0].blue, 1);
  EXPECT_EQ(Draw(RenderBMPGraphic, MakeBmp(s), &canvas, DRect{0, 0, 2, 2}), NO_ERROR);
  EXPECT_EQ(canvas.At(0, 0).blue, 1);
  EXPECT_EQ(canvas.At(1, 0).blue, 2);
  EXPECT_EQ(canvas.At(0, 1).blue, 3);
}

TEST(BmpRows, DibsAreTurnedUnlessAskedToStandUpright) {
  TestCanvas canvas(2, 2);
  BmpSpec s;
  s.width = 2;
  s.height = 2;
  s.fileHeader = false;
  s.pixels = {1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0};  // bottom row 1 2, top row 3 4
  const std::vector<uint8_t> dib = MakeBmp(s);
  test::MemoryStream stream(dib);
  DRect dest = {0, 0, 2, 2};
  DGraphicParams params = Request(&stream, &dest);
  ASSERT_EQ(RenderDIBGraphic(&params, canvas.get()), NO_ERROR);
  // Upright, the canvas would read 3 4 over 1 2; turned by 180 degrees it reads 2 1 over 4 3.
  EXPECT_EQ(canvas.At(0, 0).blue, 2);  // turned by 180 degrees
  EXPECT_EQ(canvas.At(1, 1).blue, 3);
  // The request is built anew, so nothing of the finished drawing carries over into the second.
  params = Request(&stream, &dest);
  params.rotate180 = 1;
  ASSERT_EQ(RenderDIBGraphic(&params, canvas.get()), NO_ERROR);
  EXPECT_EQ(canvas.At(0, 0).blue, 3);  // upright
  EXPECT_EQ(canvas.At(0, 1).blue, 1);
  // A BMP stream is no DIB, and a DIB no BMP; a DIB with a longer header is not taken for one.
  EXPECT_EQ(Draw(RenderBMPGraphic, dib, &canvas, dest), generalErrItemNotFound);
  // MakeBmp fills the header up to 124 bytes, so the data agrees with the size it states and only
  // the length differs from the accepted DIB.
  s.headerSize = 124;
  EXPECT_EQ(Draw(RenderDIBGraphic, MakeBmp(s), &canvas, dest), generalErrItemNotFound);
  s.headerSize = 40;
  s.fileHeader = true;
  EXPECT_EQ(Draw(RenderDIBGraphic, MakeBmp(s), &canvas, dest), generalErrItemNotFound);
}

// Run-length rows of a picture 8 pixels wide with a palette of the index's own grey.
std::vector<DRGBValue> RunLengthRow(uint32_t compression, std::vector<uint8_t> data, unsigned row = 0) {
  TestCanvas canvas(8, 1);
  BmpSpec s;
  s.width = 8;
  s.height = 3;
  s.bits = compression == 1 ? 8 : 4;
  s.compression = compression;
  // Entry i has i in every channel, so Indices can read the palette index back from red alone. The
  // table holds 256 entries for RLE8 and 16 for RLE4.
  for (uint32_t i = 0; i < (compression == 1 ? 256u : 16u); ++i) s.palette.push_back(i * 0x010101);
  s.pixels = std::move(data);
  Decoded d(MakeBmp(s), canvas.get());
  EXPECT_EQ(d.result, NO_ERROR);
  std::vector<DRGBValue> out;
  for (unsigned i = 0; i <= row; ++i) out = d.Row();
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<int> Indices(const std::vector<DRGBValue>& row) {
  std::vector<int> out;
  for (const DRGBValue& p : row) out.push_back(p.red);
  return out;
}

TEST(BmpRunLength, RunsEscapesAndAbsoluteRuns) {
  // A pair is a count and a value. A count of 0 starts an escape: 0 ends the row, 1 ends the
  // picture, 2 moves by the next two bytes (columns, then rows), and 3 or more is an absolute run
  // padded to an even number of bytes. For example, {1, 4, 0, 2, 2, 2, 1, 8, 0, 1} writes 4 at
  // column 0, moves from column 1 to column 3 two rows on, and writes 8 there.
  struct Case {
    const char* what;
    uint32_t compression;
    std::vector<uint8_t> data;
    // Needed where the effect shows on a later row. After the delta of 250 columns the run of 9s
    // falls outside the width and is dropped, yet the row end that follows must still be honoured,
    // so row 1 starts with 5.
    unsigned row;
    std::vector<int> expected;
  } cases[] = {
      {"RLE8 03 41 00 00", 1, {3, 0x41, 0, 0}, 0, {0x41, 0x41, 0x41, 0, 0, 0, 0, 0}},
      {"RLE4 05 12", 2, {5, 0x12, 0, 0}, 0, {1, 2, 1, 2, 1, 0, 0, 0}},
      {"RLE4 absolute run of 3 reads 2 bytes, no padding", 2, {0, 3, 0x34, 0x50, 2, 0x77, 0, 0}, 0,
       {3, 4, 5, 7, 7, 0, 0, 0}},
      {"RLE4 absolute run of 5 reads 3 bytes and 1 padding", 2, {0, 5, 0x12, 0x34, 0x50, 0xEE, 1, 0x99, 0, 0}, 0,
       {1, 2, 3, 4, 5, 9, 0, 0}},
      {"RLE8 odd absolute run is padded", 1, {0, 3, 7, 8, 9, 0xEE, 1, 5, 0, 0}, 0, {7, 8, 9, 5, 0, 0, 0, 0}},
      {"a run beyond the width is dropped", 1, {255, 6, 0, 0}, 0, {6, 6, 6, 6, 6, 6, 6, 6}},
      {"an absolute run beyond the width", 1, {2, 1, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}, 0,
       {1, 1, 1, 2, 3, 4, 5, 6}},
      {"a delta along the row", 1, {0, 2, 3, 0, 2, 9, 0, 0}, 0, {0, 0, 0, 9, 9, 0, 0, 0}},
      {"a delta past the right edge", 1, {0, 2, 250, 0, 4, 9, 0, 0, 1, 5, 0, 0}, 1, {5, 0, 0, 0, 0, 0, 0, 0}},
      {"a delta down leaves the rows it passes blank", 1, {1, 4, 0, 2, 2, 2, 1, 8, 0, 1}, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"and keeps its column on the row it reaches", 1, {1, 4, 0, 2, 2, 2, 1, 8, 0, 1}, 2, {0, 0, 0, 8, 0, 0, 0, 0}},
      {"the data ends early", 1, {2, 3}, 0, {3, 3, 0, 0, 0, 0, 0, 0}},
      {"rows after the end are blank", 1, {2, 3, 0, 1}, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Indices(RunLengthRow(c.compression, c.data, c.row)), c.expected);
  }
}

TEST(BmpRows, SkippingNoRowsReadsNothingAndShortDataReadsZeros) {
  TestCanvas canvas(2, 1);
  BmpSpec s;
  s.width = 2;
  s.height = 4;
  s.pixels = {9, 9, 9, 9, 9, 9, 0, 0};  // one stored row of four
  Decoded d(MakeBmp(s), canvas.get());
  // Counted after the header and colour map were read, so a later difference can come only from
  // skipping.
  const int reads = d.stream.reads;
  EXPECT_EQ(d.decoder->SkipRows(0), NO_ERROR);
  EXPECT_EQ(d.stream.reads, reads);
  EXPECT_EQ(d.Row()[0].blue, 9);
  EXPECT_PIXEL(d.Row()[0], 0, 0, 0, 0);
  // Two of the four rows are used up, so skipping 5 runs past the end of the picture and must
  // still succeed.
  EXPECT_EQ(d.decoder->SkipRows(5), NO_ERROR);
}

TEST(BmpRows, RowsStartAtTheFileHeadersOffset) {
  TestCanvas canvas(1, 1);
  BmpSpec s;
  s.width = 1;
  s.pixels = {0xAA, 0xBB, 0xCC, 0xDD, 7, 8, 9, 0};  // four bytes of gap before the row
  std::vector<uint8_t> bytes = MakeBmp(s);
  // Byte 10 is the low byte of the pixel offset. It goes from 54 to 58 without a carry, so the row
  // starts at 7, 8, 9, read as blue, green and red.
  bytes[10] += 4;
  Decoded d(bytes, canvas.get());
  EXPECT_PIXEL(d.Row()[0], 0, 9, 8, 7);
}

}  // namespace
}  // namespace officina::picturetest
