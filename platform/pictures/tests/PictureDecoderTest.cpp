// Detection by signature, the size queries, the PNG, JPEG and PDF-row decoders' own cases, and damaged
// or oversized pictures that must end in a result code.
#include <cstring>

#include <zlib.h>

#include "platform/pictures/DJPGGraphicData.h"
#include "platform/pictures/DPDFGraphicData.h"
#include "platform/pictures/DPngGraphicData.h"
#include "platform/pictures/tests/PictureTestSupport.h"

namespace officina::picturetest {
namespace {

// Feeds hand-built bytes and fixture files, wrapped in memory streams, to signature detection, the
// size queries, and the PNG, JPEG and PDF-row decoders, then checks result codes, pixels and
// stream references. A decoder is made with new, given its stream by Init, read from the top with
// SkipRows and GetNextRow, and ended by Release; the caller frees its rows with std::free. Damaged
// input comes from patching or cutting a good fixture. PDF rows come from TestImageStream, which
// pairs a description with raw sample bytes.
std::vector<uint8_t> Bytes(std::initializer_list<int> list, size_t size = 0) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(uint8_t(b));
  if (out.size() < size) out.resize(size, 0x11);
  return out;
}

TEST(PictureDetection, SignaturesInTableOrder) {
  std::vector<uint8_t> emf(48, 0x33);
  // The length is passed as 8 because the signature holds zero bytes, where a string copy would
  // stop. It fills offsets 40 to 47, the very end of the buffer.
  std::memcpy(emf.data() + 40, "\x20\x45\x4D\x46\x00\x00\x01\x00", 8);
  std::vector<uint8_t> bmpAndEmf = emf;
  bmpAndEmf[0] = 'B';
  bmpAndEmf[1] = 'M';
  std::vector<uint8_t> pict(528, 0x33);
  std::memcpy(pict.data() + 522, "\x00\x11\x02\xFF\x0C\x00", 6);
  std::vector<uint8_t> shortPict(pict.begin(), pict.end() - 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    unsigned type;
  } cases[] = {
      {"only BM", Bytes({'B', 'M'}), 1},
      {"one byte", Bytes({'B'}), 0},
      {"nothing", {}, 0},
      {"BA CI CP IC PI", Bytes({'P', 'I', 0}), 1},
      {"BM and an EMF signature at 40", bmpAndEmf, 1},
      {"28 00 whatever follows", Bytes({0x28, 0x00, 0xFF, 0xD8}), 2},
      {"a 124-byte DIB header", Bytes({0x7C, 0x00, 0x00, 0x00}, 40), 0},
      {"EMF", emf, 6},
      {"JPEG", Bytes({0xFF, 0xD8, 0xFF, 0xE0}), 3},
      {"JPEG start without a marker", Bytes({0xFF, 0xD8, 0x00}), 0},
      {"PICT of 528 bytes", pict, 7},
      {"PICT one byte short", shortPict, 0},
      {"PNG", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), 4},
      {"PNG behind a prefix", ReadBytes(FixturePath("png_prefixed.bin")), 0},
      {"placeable WMF", Bytes({0xD7, 0xCD, 0xC6, 0x9A, 0}), 5},
      {"WMF", Bytes({0x01, 0x00, 0x09, 0x00}), 5},
  };
  for (const Case& c : cases) {
    test::MemoryStream stream(c.bytes);
    EXPECT_EQ(DetectGraphicType(&stream), c.type) << c.what;
  }
  // The bytes would match type 1, so the 0 can only come from the failed read.
  test::MemoryStream failing(Bytes({'B', 'M'}));
  failing.failReads = true;
  EXPECT_EQ(DetectGraphicType(&failing), 0u);
  EXPECT_EQ(DetectGraphicType(nullptr), 0u);
}

TEST(PictureInfo, SizesWithoutDrawing) {
  struct Case {
    const char* file;
    BrmResult (*query)(IBrmStream*, unsigned*, unsigned*, unsigned*);
    BrmResult result;
    unsigned width, height, extra;
  } cases[] = {
      {"bmp8.bmp", GetBMPGraphicInfo, NO_ERROR, 13, 7, 91},
      {"dib24.dib", GetDIBGraphicInfo, NO_ERROR, 13, 7, 0},
      {"jpeg_rgb.jpg", GetJPGGraphicInfo, NO_ERROR, 13, 7, 3},
      {"jpeg_grey.jpg", GetJPGGraphicInfo, NO_ERROR, 13, 7, 1},
      {"png16.png", GetPNGGraphicInfo, NO_ERROR, 13, 7, 8},
      {"png_interlaced.png", GetPNGGraphicInfo, DPngGraphicData::kNotSupported, 0, 0, 0},
      {"jpeg_rgb.jpg", GetPNGGraphicInfo, generalErrItemNotFound, 0, 0, 0},
      {"png16.png", GetBMPGraphicInfo, generalErrItemNotFound, 0, 0, 0},
      {"bmp24.bmp", GetJPGGraphicInfo, generalErrItemNotFound, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::MemoryStream stream(ReadBytes(FixturePath(c.file)));
    unsigned w = 0, h = 0, extra = 0;
    EXPECT_EQ(c.query(&stream, &w, &h, &extra), c.result);
    if (c.result == NO_ERROR) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
      EXPECT_EQ(extra, c.extra);
    }
    // Whatever reference a query takes it must also give back, on failure too, so the count
    // returns to one.
    EXPECT_EQ(stream.refs, 1);
    // The same stream is asked again without a rewind, so a query may not depend on where the last
    // one left the position. Null outputs must be accepted and change no result.
    EXPECT_EQ(c.query(&stream, nullptr, nullptr, nullptr), c.result);
  }
}

// The rows of a decoder, its creator's reference given back at the end.
template <typename Decoder>
std::vector<std::vector<DRGBValue>> AllRows(Decoder* d, DRGBValue* transparent = nullptr) {
  unsigned h = 0, w = 0;
  EXPECT_EQ(d->GetSize(&h, &w, nullptr), NO_ERROR);
  std::vector<std::vector<DRGBValue>> rows;
  for (unsigned y = 0; y < h; ++y) {
    // Cleared for each row, so that nothing stale is copied or freed if the call fails without
    // setting it; std::free takes null.
    DRGBValue* row = nullptr;
    EXPECT_EQ(d->GetNextRow(&row, transparent), NO_ERROR);
    if (row != nullptr) rows.emplace_back(row, row + w);
    std::free(row);
  }
  // The caller must not touch d afterwards. The stream reference counts checked by the tests rely
  // on this release.
  d->Release();
  return rows;
}

TEST(PngDecoder, AlphaBecomesTheFlagAndPrefixedPicturesDecode) {
  test::MemoryStream plain(ReadBytes(FixturePath("png_alpha.png")));
  test::MemoryStream prefixed(ReadBytes(FixturePath("png_prefixed.bin")));
  auto* a = new DPngGraphicData();
  auto* b = new DPngGraphicData();
  ASSERT_EQ(a->Init(&plain), NO_ERROR);
  ASSERT_EQ(b->Init(&prefixed), NO_ERROR);
  const auto rowsA = AllRows(a), rowsB = AllRows(b);
  ASSERT_EQ(rowsA.size(), 7u);
  // The flag runs opposite to alpha, with 255 for fully transparent. Along row 2 the expected
  // value falls by 40 a pixel and wraps: x = 6 gives 255 - 240 = 15, x = 7 gives 255 - 280 % 256 =
  // 231.
  for (unsigned x = 0; x < 13; ++x) EXPECT_EQ(rowsA[2][x].flag, 255 - (x * 40) % 256) << x;
  EXPECT_EQ(0, std::memcmp(rowsA[6].data(), rowsB[6].data(), 13 * 4));
  EXPECT_EQ(plain.refs, 1);
  EXPECT_EQ(prefixed.refs, 1);
  // The palette's transparency chunk comes through the expansion: the first pixel is transparent.
  test::MemoryStream palette(ReadBytes(FixturePath("png_palette_trns.png")));
  auto* c = new DPngGraphicData();
  ASSERT_EQ(c->Init(&palette), NO_ERROR);
  EXPECT_EQ(AllRows(c)[0][0].flag, 255);
  // An exact transparent colour marks its pixels.
  test::MemoryStream grey(ReadBytes(FixturePath("png_grey.png")));
  auto* g = new DPngGraphicData();
  ASSERT_EQ(g->Init(&grey), NO_ERROR);
  DRGBValue* first = nullptr;
  ASSERT_EQ(g->GetNextRow(&first, nullptr), NO_ERROR);
  DRGBValue transparent = first[4];
  std::free(first);
  DRGBValue* second = nullptr;
  EXPECT_EQ(g->SkipRows(0), NO_ERROR);
  ASSERT_EQ(g->GetNextRow(&second, &transparent), NO_ERROR);
  // Matching pixels get flag 255 and the others 0. The colour is taken from pixel 4 of the first
  // row, so the test needn't know the fixture's values.
  for (int x = 0; x < 13; ++x) EXPECT_EQ(second[x].flag, SameColor(second[x], transparent) ? 255 : 0);
  std::free(second);
  g->Release();
}

TEST(PngDecoder, DamagedAndUnsupportedPicturesGiveResultCodes) {
  const std::vector<uint8_t> good = ReadBytes(FixturePath("png_alpha.png"));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> huge = good;  // IHDR width 40000
  // The width is stored big-endian at offsets 16 to 19, after the 8-byte signature and the chunk's
  // 4-byte length and 4-byte type. 0x9C40 is 40000.
  huge[16] = 0;
  huge[17] = 0;
  huge[18] = 0x9C;
  huge[19] = 0x40;
  std::vector<uint8_t> badCrc = good;
  // The IHDR checksum starts at 29, after 16 bytes of signature, length and type and 13 of data.
  // The fields stay as they were, so only the checksum can cause the failure.
  badCrc[29] ^= 0xFF;
  TestCanvas canvas(13, 7);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    BrmResult result;
  } cases[] = {
      {"cut in half", truncated, graphicsErrUnknownError},
      {"wider than 32767 pixels", huge, graphicsErrUnknownError},
      {"a damaged header checksum", badCrc, graphicsErrUnknownError},
      {"interlaced", ReadBytes(FixturePath("png_interlaced.png")), generalErrNotImplemented},
      {"no signature", Bytes({1, 2, 3}, 64), DPngGraphicData::kNoSignature},
      {"only a signature", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), graphicsErrUnknownError},
  };
  for (const Case& c : cases) EXPECT_EQ(Draw(RenderPNGGraphic, c.bytes, &canvas, DRect{0, 0, 13, 7}), c.result) << c.what;
}

// A PNG chunk of the given type and claimed length around the data, with its checksum.
std::vector<uint8_t> Chunk(const char* type, uint32_t length, const std::string& data) {
  // The length is written as claimed, high byte first, and isn't compared with the data, so a
  // chunk can promise far more than it carries.
  std::vector<uint8_t> out = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // PNG's chunk checksum covers the type and the data but not the length; the outer call continues
  // from the value of the inner one, which took the type.
  const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                          reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(crc >> shift));
  return out;
}

TEST(PngDecoder, TextChunksAreSkippedThroughASmallBuffer) {
  const std::vector<uint8_t> good = ReadBytes(FixturePath("png_alpha.png"));
  // IHDR takes 4 bytes of length, 4 of type, 13 of data and 4 of checksum. Offset 33 is the first
  // place for another chunk, as PNG requires IHDR to come first.
  const size_t afterHeader = 8 + 25;  // signature and IHDR
  auto withChunk = [&](const std::vector<uint8_t>& chunk) {
    std::vector<uint8_t> out(good.begin(), good.begin() + afterHeader);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), good.begin() + afterHeader, good.end());
    return out;
  };
  auto* plain = new DPngGraphicData();
  test::MemoryStream plainStream(good);
  ASSERT_EQ(plain->Init(&plainStream), NO_ERROR);
  const auto expected = AllRows(plain);

  // A whole, checksummed comment before the pixels changes nothing.
  const std::string text = std::string("Comment") + '\0' + "made by hand";
  // The text is 20 bytes: the 7-byte keyword, the zero that ends it and 12 bytes of comment. The
  // zero is added as a character, since a string built from one literal would be cut there.
  test::MemoryStream commented(withChunk(Chunk("tEXt", uint32_t(text.size()), text)));
  auto* d = new DPngGraphicData();
  ASSERT_EQ(d->Init(&commented), NO_ERROR);
  const auto rows = AllRows(d);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t y = 0; y < rows.size(); ++y)
    EXPECT_EQ(0, std::memcmp(rows[y].data(), expected[y].data(), rows[y].size() * sizeof(DRGBValue))) << y;

  // A comment claiming hundreds of megabytes in a file of a few hundred bytes is never read (nor
  // allocated) in one piece: the picture ends in a result code at the end of the data.
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP"}) {
    test::MemoryStream overlong(withChunk(Chunk(type, 0x2F000000, text)));
    auto* e = new DPngGraphicData();
    EXPECT_EQ(e->Init(&overlong), graphicsErrUnknownError) << type;
    // The result code alone would not show a huge request, so the largest single read asked of the
    // stream is checked as well; it must stay below 64 KiB.
    EXPECT_LT(overlong.largestRequest, 65536u) << type;
    e->Release();
  }
}

TEST(JpegDecoder, GreyCmykTruncatedAndOversizedPictures) {
  test::MemoryStream grey(ReadBytes(FixturePath("jpeg_grey.jpg")));
  auto* g = new DJPGGraphicData();
  ASSERT_EQ(g->Init(&grey, nullptr), NO_ERROR);
  EXPECT_EQ(g->SkipRows(0), NO_ERROR);
  for (const auto& row : AllRows(g))
    for (const DRGBValue& p : row) ASSERT_TRUE(p.red == p.green && p.green == p.blue && p.flag == 0);
  // The fourth component of a CMYK picture is the flag, taken as it comes.
  test::MemoryStream cmyk(ReadBytes(FixturePath("jpeg_cmyk.jpg")));
  auto* c = new DJPGGraphicData();
  ASSERT_EQ(c->Init(&cmyk, nullptr), NO_ERROR);
  unsigned components = 0;
  c->GetSize(nullptr, nullptr, &components);
  EXPECT_EQ(components, 4u);
  DRGBValue everything = {0, 0, 0, 0};
  bool varied = false;
  for (const auto& row : AllRows(c, &everything))
    for (const DRGBValue& p : row) varied = varied || p.flag != row[0].flag;
  EXPECT_TRUE(varied);
  // A picture cut short ends as if an end-of-image marker followed: no failure.
  TestCanvas canvas(13, 7);
  EXPECT_EQ(Draw(RenderJPGGraphic, ReadBytes(FixturePath("jpeg_truncated.jpg")), &canvas, DRect{0, 0, 13, 7}), NO_ERROR);
  // A progressive picture claiming 60000 x 60000 pixels asks more than libjpeg may hold.
  std::vector<uint8_t> huge = ReadBytes(FixturePath("jpeg_progressive.jpg"));
  bool patched = false;
  // FF C2 starts a progressive frame header: 2 bytes of length and 1 of precision follow, then the
  // height at i + 5 and the width at i + 7, both big-endian. 0xEA60 is 60000. The loop bound keeps
  // the writes inside the file.
  for (size_t i = 0; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC2) {
      huge[i + 5] = 0xEA;
      huge[i + 6] = 0x60;
      huge[i + 7] = 0xEA;
      huge[i + 8] = 0x60;
      patched = true;
      break;
    }
  ASSERT_TRUE(patched);
  EXPECT_EQ(Draw(RenderJPGGraphic, huge, &canvas, DRect{0, 0, 13, 7}), graphicsJPGLibError);
  EXPECT_EQ(Draw(RenderJPGGraphic, Bytes({0xFF, 0xD8, 0xFF, 0xD9}), &canvas, DRect{0, 0, 13, 7}), graphicsJPGLibError);
  EXPECT_EQ(Draw(RenderJPGGraphic, ReadBytes(FixturePath("png16.png")), &canvas, DRect{0, 0, 13, 7}),
            generalErrItemNotFound);
  EXPECT_EQ(grey.refs, 1);
  EXPECT_EQ(cmyk.refs, 1);
}

// A PDF image stream of the test's own: the rows are its bytes.
class TestImageStream : public IPDFImageStream {
 public:
  // The rows move into a MemoryStream that does the reading and seeking. The description is copied
  // as it is, so the arrays its decode and lookup pointers name must outlive the stream.
  TestImageStream(PDFImageDescription d, std::vector<uint8_t> rows, bool bottomUp = false)
      : bytes(std::move(rows)), description(d), bottomUp(bottomUp) {}
  // Only counts: nothing here deletes the object, so a test can keep it on the stack and read
  // bytes.refs after the decoder is gone.
  unsigned AddRefStream() override { return ++bytes.refs; }
  unsigned ReleaseStream() override { return --bytes.refs; }
  BrmResult Read(unsigned n, void* data, unsigned* count) override { return bytes.Read(n, data, count); }
  BrmResult Write(unsigned n, const void* data, unsigned* count) override { return bytes.Write(n, data, count); }
  BrmResult Seek(unsigned offset, SeekMode mode) override { return bytes.Seek(offset, mode); }
  BrmResult Tell(unsigned* position) override { return bytes.Tell(position); }
  BrmResult GetSize(unsigned* size) override { return bytes.GetSize(size); }
  BrmResult SetSize(unsigned size) override { return bytes.SetSize(size); }
  BrmResult Copy(IBrmStream* source) override { return bytes.Copy(source); }
  BrmResult GetImageDescription(PDFImageDescription* out) override {
    *out = description;
    return NO_ERROR;
  }
  BrmResult GetSampleSize(unsigned* size) override { return bytes.GetSize(size); }
  // Taken from the description and not from the bytes, so a stream can promise rows it doesn't
  // hold, as the short-row test needs.
  BrmResult GetRowCount(unsigned* rows) override {
    *rows = unsigned(description.height);
    return NO_ERROR;
  }
  int IsBottomUp() override { return bottomUp; }
  test::MemoryStream bytes;
  PDFImageDescription description;
  bool bottomUp;
};

PDFImageDescription Describe(int w, int h, int bits, uint32_t space) {
  // Zeroing leaves decode and lookup null and imageMask off, so a case sets only what it needs. In
  // the cases below colour space 1 is grey, 2 RGB, 3 CMYK and 4 indexed.
  PDFImageDescription d = {};
  d.width = w;
  d.height = h;
  d.bitsPerComponent = bits;
  d.colorSpace = space;
  return d;
}

// Gives the first row's pixels, or an empty vector when Init or GetNextRow fails. The Init result
// goes out separately, so a caller can tell the two failures apart.
std::vector<DRGBValue> FirstPdfRow(TestImageStream* stream, BrmResult* init = nullptr) {
  auto* d = new DPDFGraphicData();
  BrmResult result = d->Init(stream);
  if (init != nullptr) *init = result;
  std::vector<DRGBValue> out;
  DRGBValue* row = nullptr;
  if (result == NO_ERROR && d->GetNextRow(&row, nullptr) == NO_ERROR)
    out.assign(row, row + stream->description.width);
  std::free(row);
  d->Release();
  return out;
}

TEST(PdfRows, ColourSpacesDepthsAndStencilMasks) {
  // The descriptions keep bare pointers to these arrays, so they must live as long as the cases.
  // The RGB table holds two entries of three bytes, the CMYK one two of four.
  const float inverted[2] = {1, 0};
  const uint8_t rgbLookup[] = {10, 20, 30, 40, 50, 60};
  const uint8_t greyLookup[] = {0, 7};
  const uint8_t cmykLookup[] = {0, 0, 0, 0, 255, 0, 0, 0};
  struct Case {
    const char* what;
    PDFImageDescription d;
    std::vector<uint8_t> row;
    BrmResult init;
    std::vector<int> reds;  // red of each pixel, or -1 for a transparent one
  };
  auto with = [](PDFImageDescription d, auto change) {
    change(&d);
    return d;
  };
  // Samples are packed from the high bit down. Four-bit values move to the high half: 12 34 56
  // gives the pixels 1,2,3 and 4,5,6, with reds 0x10 and 0x40. CMYK red is what cyan and black
  // leave: 255 - 100 - 50 = 105.
  const Case cases[] = {
      {"grey 8 bits", Describe(2, 1, 8, 1), {9, 200}, NO_ERROR, {9, 200}},
      {"grey 4 bits: F0 is 240 and 0", Describe(2, 1, 4, 1), {0xF0}, NO_ERROR, {240, 0}},
      {"grey 1 bit", Describe(2, 1, 1, 1), {0x80}, NO_ERROR, {255, 0}},
      {"grey 1 bit decoded [1, 0]", with(Describe(2, 1, 1, 1), [&](auto* d) { d->decode = inverted; }), {0x80}, NO_ERROR,
       {0, 255}},
      {"a stencil mask paints its 0 bits", with(Describe(2, 1, 1, 1), [](auto* d) {
         d->imageMask = 1;
         // Red is the second value of the initializer, which is why 77 is expected as red. 0x40
         // starts with the bits 0 and 1, so the first pixel is painted and the second is
         // transparent.
         d->fillColor = DRGBValue{0, 77, 0, 0};
       }), {0x40}, NO_ERROR, {77, -1}},
      {"grey 2 bits", Describe(2, 1, 2, 1), {0}, graphicsErrUnsupportedDepth, {}},
      {"RGB 8 bits", Describe(1, 1, 8, 2), {1, 2, 3}, NO_ERROR, {1}},
      {"RGB 4 bits", Describe(2, 1, 4, 2), {0x12, 0x34, 0x56}, NO_ERROR, {0x10, 0x40}},
      {"RGB 2 bits", Describe(2, 1, 2, 2), {0}, graphicsErrUnsupportedDepth, {}},
      {"CMYK", Describe(1, 1, 8, 3), {100, 0, 0, 50}, NO_ERROR, {105}},
      {"CMYK 4 bits", Describe(1, 1, 4, 3), {0}, graphicsErrUnsupportedDepth, {}},
      {"indexed RGB, an index above the highest repeats the last", with(Describe(3, 1, 4, 4), [&](auto* d) {
         // 0x19 0x00 holds the indexes 1, 9 and 0. The highest is 1, so 9 is read as 1, giving the
         // reds 40, 40 and 10.
         d->baseColorSpace = 2;
         d->highestIndex = 1;
         d->lookup = rgbLookup;
       }), {0x19, 0x00}, NO_ERROR, {40, 40, 10}},
      {"indexed grey 1 bit", with(Describe(2, 1, 1, 4), [&](auto* d) {
         // The bits 0 and 1 look up 0 and 7, yet the second red is expected as 255: at one bit the
         // looked-up grey isn't passed through as it stands.
         d->baseColorSpace = 1;
         d->highestIndex = 1;
         d->lookup = greyLookup;
       }), {0x40}, NO_ERROR, {0, 255}},
      {"indexed CMYK", with(Describe(2, 1, 8, 4), [&](auto* d) {
         d->baseColorSpace = 3;
         d->highestIndex = 1;
         d->lookup = cmykLookup;
       }), {1, 9}, NO_ERROR, {0, 0}},
      {"indexed with an unknown base", with(Describe(1, 1, 8, 4), [&](auto* d) {
         // Init accepts this one and the row fails instead, so the expected row is empty. An
         // unknown colour space of the picture itself is already refused by Init.
         d->baseColorSpace = 9;
         d->lookup = rgbLookup;
       }), {0}, NO_ERROR, {}},
      {"an unknown colour space", Describe(1, 1, 8, 7), {0}, graphicsErrUnsupportedColorSpace, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestImageStream stream(c.d, c.row);
    BrmResult init = NO_ERROR;
    const std::vector<DRGBValue> row = FirstPdfRow(&stream, &init);
    EXPECT_EQ(init, c.init);
    ASSERT_EQ(row.size(), c.reds.size());
    for (size_t i = 0; i < row.size(); ++i) {
      if (c.reds[i] < 0)
        EXPECT_EQ(row[i].flag, 255);
      else
        EXPECT_EQ(int(row[i].red), c.reds[i]) << i;
    }
    EXPECT_EQ(stream.bytes.refs, 1);
  }
}

TEST(PdfRows, SkippingToTheLastRowAndBeyond) {
  std::vector<uint8_t> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(uint8_t(i * 10));
  TestImageStream stream(Describe(1, 10, 8, 1), rows);
  auto* d = new DPDFGraphicData();
  ASSERT_EQ(d->Init(&stream), NO_ERROR);
  EXPECT_EQ(d->SkipRows(0), NO_ERROR);
  // Ten rows are stored, so skipping ten is out of bounds, while nine is allowed and leaves the
  // last row, whose byte is 90.
  EXPECT_EQ(d->SkipRows(10), graphicsErrOutOfBounds);
  d->Release();
  d = new DPDFGraphicData();
  ASSERT_EQ(d->Init(&stream), NO_ERROR);
  EXPECT_EQ(d->SkipRows(9), NO_ERROR);
  DRGBValue* row = nullptr;
  ASSERT_EQ(d->GetNextRow(&row, nullptr), NO_ERROR);
  EXPECT_EQ(row[0].red, 90);
  std::free(row);
  EXPECT_EQ(d->GetNextRow(&row, nullptr), graphicsErrOutOfBounds);
  d->Release();
  // A stored row shorter than its length.
  TestImageStream shortRows(Describe(4, 2, 8, 1), {1, 2, 3, 4, 5});
  d = new DPDFGraphicData();
  // Two rows of four bytes are described but only five bytes stored. Skipping row 0 succeeds, and
  // reading row 1, which has just the byte 5, fails.
  ASSERT_EQ(d->Init(&shortRows), NO_ERROR);
  ASSERT_EQ(d->SkipRows(1), NO_ERROR);
  EXPECT_EQ(d->GetNextRow(&row, nullptr), graphicsErrUnknownError);
  // row was last set to an address, so the null must have been written by a failing GetNextRow; a
  // caller can then free the pointer whatever the result.
  EXPECT_EQ(row, nullptr);
  d->Release();
}

TEST(PdfRows, BottomUpStreamsDrawFlipped) {
  TestCanvas canvas(1, 2);
  for (bool bottomUp : {false, true}) {
    // The stored rows are 10, then 20. Bottom-up, the first stored row belongs at the bottom, so
    // the canvas's top pixel is 20 instead of 10.
    TestImageStream stream(Describe(1, 2, 8, 1), {10, 20}, bottomUp);
    DRect dest = {0, 0, 1, 2};
    DGraphicParams params = Request(&stream, &dest);
    ASSERT_EQ(RenderPDFGraphic(&params, canvas.get()), NO_ERROR);
    EXPECT_EQ(canvas.At(0, 0).red, bottomUp ? 20 : 10);
    EXPECT_EQ(stream.bytes.refs, 1);
  }
}

}  // namespace
}  // namespace officina::picturetest
