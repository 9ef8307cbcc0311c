// The decoders and the pipeline against ImageMagick's decode of the same files: the fixtures at their
// own size, and the corpus pictures at their own size, at half, at an eighth (the pre-sampled path) and
// at twice their size.
#include <cstdio>

#include "platform/pictures/DJPGGraphicData.h"

#include "platform/pictures/tests/PictureTestSupport.h"

namespace officina::picturetest {
namespace {

struct FixtureCase {
  const char* file;
  RenderFn render;
  const char* oracle;  // the file ImageMagick decodes, when it is another
  int tolerance;       // the largest difference of a channel allowed
  const char* why;
};

// Where a picture's colours are not all exact, the reason.
const char kExact[] = "";
const char kAlphaRounding[] = "partial alpha is blended with integer rounding of its own";
const char kSixteenBits[] = "16-bit channels are cut to their high byte, ImageMagick rounds them";

const FixtureCase kFixtures[] = {
    {"bmp24.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp24_v4.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp24_v5.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp24_topdown.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp4.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp8.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp8_magick.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp16_555.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp16_555_fields.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp16_565_fields.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp16_565_v5.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp32.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp_rle8.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"bmp_rle4.bmp", RenderBMPGraphic, nullptr, 0, kExact},
    {"png_grey.png", RenderPNGGraphic, nullptr, 0, kExact},
    {"png_grey_alpha.png", RenderPNGGraphic, nullptr, 1, kAlphaRounding},
    {"png_palette_trns.png", RenderPNGGraphic, nullptr, 0, kExact},
    {"png_alpha.png", RenderPNGGraphic, nullptr, 1, kAlphaRounding},
    {"png_prefixed.bin", RenderPNGGraphic, "png_alpha.png", 1, kAlphaRounding},
    {"png16.png", RenderPNGGraphic, nullptr, 1, kSixteenBits},
    {"jpeg_rgb.jpg", RenderJPGGraphic, nullptr, 0, kExact},
    {"jpeg_grey.jpg", RenderJPGGraphic, nullptr, 0, kExact},
    {"jpeg_progressive.jpg", RenderJPGGraphic, nullptr, 0, kExact},
};

class PictureOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (MagickProgram().empty()) GTEST_SKIP() << "ImageMagick is not installed (apt-get install imagemagick)";
  }
};

TEST_F(PictureOracle, FixturesAtTheirOwnSizeEqualImageMagicksDecode) {
  std::vector<MagickJob> jobs;
  for (const FixtureCase& c : kFixtures) jobs.push_back({FixturePath(c.oracle ? c.oracle : c.file)});
  std::vector<std::vector<uint8_t>> expected;
  ASSERT_TRUE(MagickDecode(jobs, &expected));
  for (size_t i = 0; i < std::size(kFixtures); ++i) {
    const FixtureCase& c = kFixtures[i];
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = ReadBytes(FixturePath(c.file));
    unsigned width = 0, height = 0;
    test::MemoryStream probe(bytes);
    ASSERT_EQ(expected[i].size() % 3, 0u);
    // Every fixture is 13 x 7 but the run-length ones.
    const bool small = std::string(c.file).find("rle") != std::string::npos;
    width = small ? 8 : 13;
    height = small ? 4 : 7;
    ASSERT_EQ(expected[i].size(), size_t(width) * height * 3);
    TestCanvas canvas(width, height);
    ASSERT_EQ(Draw(c.render, bytes, &canvas, DRect{0, 0, int(width), int(height)}), NO_ERROR);
    const Difference d = Compare(canvas.Rgb(), expected[i]);
    EXPECT_LE(d.largest, c.tolerance) << c.why;
  }
}

// Where the decoders differ from ImageMagick on purpose: a DIB is drawn turned by 180 degrees unless the
// request asks for it upright, and a 1-bit picture takes the canvas's colours instead of its own.
TEST_F(PictureOracle, DibTurnedUnlessAskedAndOneBitInTheCanvasColours) {
  std::vector<std::vector<uint8_t>> expected;
  ASSERT_TRUE(MagickDecode({{FixturePath("bmp24.bmp")}}, &expected));
  const std::vector<uint8_t> dib = ReadBytes(FixturePath("dib24.dib"));
  for (int upright = 0; upright <= 1; ++upright) {
    TestCanvas canvas(13, 7);
    test::MemoryStream stream(dib);
    DRect dest = {0, 0, 13, 7};
    DGraphicParams params = Request(&stream, &dest);
    params.rotate180 = uint8_t(upright);
    ASSERT_EQ(RenderDIBGraphic(&params, canvas.get()), NO_ERROR);
    std::vector<uint8_t> want = expected[0];
    if (!upright)
      for (size_t i = 0, j = want.size() - 3; i < j; i += 3, j -= 3)
        for (int k = 0; k < 3; ++k) std::swap(want[i + k], want[j + k]);
    EXPECT_EQ(Compare(canvas.Rgb(), want).largest, 0) << (upright ? "upright" : "turned");
  }
  // The fixture's index of pixel (x, y) is (7x + 3y) mod 2: 0 bits in the foreground colour, 1 bits in
  // the background colour.
  TestCanvas canvas(13, 7);
  DRGBValue foreground = {0, 0, 0, 128}, background = {0, 250, 240, 0};
  canvas.get()->SetForegroundColor(&foreground);
  canvas.get()->SetBackgroundColor(&background);
  ASSERT_EQ(Draw(RenderBMPGraphic, ReadBytes(FixturePath("bmp1.bmp")), &canvas, DRect{0, 0, 13, 7}), NO_ERROR);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const DRGBValue want = (7 * x + 3 * y) % 2 ? background : foreground;
      ASSERT_TRUE(SameColor(canvas.At(x, y), want)) << x << "," << y;
    }
}

// A four-component JPEG's components come as libjpeg gives them, the fourth as the flag: an Adobe file's
// inverted components are the complements of the ones ImageMagick reports.
TEST_F(PictureOracle, CmykJpegComponentsComeAsTheyAreStored) {
  MagickJob job;
  job.file = FixturePath("jpeg_cmyk.jpg");
  job.cmyk = true;
  std::vector<std::vector<uint8_t>> expected;
  ASSERT_TRUE(MagickDecode({job}, &expected));
  ASSERT_EQ(expected[0].size(), 13u * 7 * 4);
  test::MemoryStream stream(ReadBytes(job.file));
  auto* decoder = new DJPGGraphicData();
  ASSERT_EQ(decoder->Init(&stream, nullptr), NO_ERROR);
  int largest = 0;
  for (unsigned y = 0; y < 7; ++y) {
    DRGBValue* row = nullptr;
    ASSERT_EQ(decoder->GetNextRow(&row, nullptr), NO_ERROR);
    for (unsigned x = 0; x < 13; ++x) {
      const uint8_t* cmyk = &expected[0][(y * 13 + x) * 4];
      const uint8_t ours[4] = {row[x].red, row[x].green, row[x].blue, row[x].flag};
      for (int k = 0; k < 4; ++k) largest = std::max(largest, std::abs(int(ours[k]) - (255 - int(cmyk[k]))));
    }
    std::free(row);
  }
  decoder->Release();
  EXPECT_EQ(largest, 0);
}

// A picture of odd width and height at half size (117 x 169 to 58 x 84) is shrunk with the same filter
// as one of even size: within the corpus's bound for halves, and exact at its own size.
TEST_F(PictureOracle, AnOddSizedPictureAtHalfSizeKeepsTheHalvingFilter) {
  const std::string file = FixturePath("png_odd_opaque.png");
  const std::vector<MagickJob> jobs = {{file}, {file, 58, 84, false}};
  std::vector<std::vector<uint8_t>> expected;
  ASSERT_TRUE(MagickDecode(jobs, &expected));
  const std::vector<uint8_t> bytes = ReadBytes(file);
  TestCanvas own(117, 169);
  ASSERT_EQ(Draw(RenderPNGGraphic, bytes, &own, DRect{0, 0, 117, 169}), NO_ERROR);
  EXPECT_EQ(Compare(own.Rgb(), expected[0]).largest, 0);
  TestCanvas half(58, 84);
  ASSERT_EQ(Draw(RenderPNGGraphic, bytes, &half, DRect{0, 0, 58, 84}), NO_ERROR);
  const Difference d = Compare(half.Rgb(), expected[1]);
  EXPECT_LE(d.rmse, 8.0) << "largest " << d.largest;
}

// The corpus pictures: at their own size, PNG exactly (within one level where alpha is partial) and
// JPEG exactly, since both decoders run libjpeg's fast integer DCT; scaled, within an RMSE that the
// filters' differences stay under but a turned, shifted or discoloured picture does not.
TEST_F(PictureOracle, CorpusPicturesMatchImageMagickAtFourSizes) {
  const std::vector<std::string> files = test::CorpusFiles({".png", ".jpg"});
  if (files.empty()) GTEST_SKIP() << "no corpus pictures in ../shared/corpus";
  // The bounds: the shrinks use ImageMagick's triangle filter as the pipeline does, but an eighth is
  // point-sampled first, which on a destination of a few dozen pixels moves whole edges; an enlargement
  // drops the cubic filter's negative lobes, which brightens light areas by up to 8 %. A picture drawn
  // turned, shifted by a few pixels or with its channels swapped lies far beyond them.
  struct Size {
    const char* name;
    int num, den;
    double bound, smallBound;  // the second for destinations below 64 pixels wide
  };
  const Size sizes[] = {{"own", 1, 1, 0, 0}, {"half", 1, 2, 8, 8}, {"eighth", 1, 8, 12, 26}, {"double", 2, 1, 12, 12}};
  std::vector<MagickJob> jobs;
  std::vector<std::pair<unsigned, unsigned>> dims;
  for (const std::string& file : files) {
    const std::vector<uint8_t> bytes = ReadBytes(file);
    test::MemoryStream stream(bytes);
    unsigned w = 0, h = 0;
    const bool png = file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0;
    ASSERT_EQ(png ? GetPNGGraphicInfo(&stream, &w, &h, nullptr) : GetJPGGraphicInfo(&stream, &w, &h, nullptr), NO_ERROR)
        << file;
    dims.push_back({w, h});
    for (const Size& s : sizes) {
      const int dw = std::max(1, int(w) * s.num / s.den), dh = std::max(1, int(h) * s.num / s.den);
      jobs.push_back({file, s.num == s.den ? 0 : dw, s.num == s.den ? 0 : dh, s.num > s.den});
    }
  }
  std::vector<std::vector<uint8_t>> expected;
  ASSERT_TRUE(MagickDecode(jobs, &expected));
  int compared = 0, failed = 0;
  double worst[4] = {0, 0, 0, 0};
  for (size_t f = 0; f < files.size(); ++f) {
    const bool png = files[f].compare(files[f].size() - 4, 4, ".png") == 0;
    const std::vector<uint8_t> bytes = ReadBytes(files[f]);
    for (size_t k = 0; k < std::size(sizes); ++k) {
      const Size& s = sizes[k];
      const int dw = std::max(1, int(dims[f].first) * s.num / s.den);
      const int dh = std::max(1, int(dims[f].second) * s.num / s.den);
      TestCanvas canvas(dw, dh);
      ASSERT_EQ(Draw(png ? RenderPNGGraphic : RenderJPGGraphic, bytes, &canvas, DRect{0, 0, dw, dh}), NO_ERROR)
          << files[f] << " " << s.name;
      const Difference d = Compare(canvas.Rgb(), expected[f * std::size(sizes) + k]);
      ++compared;
      worst[k] = std::max(worst[k], d.rmse);
      const bool ok = k == 0 ? d.largest <= (png ? 1 : 0) : d.rmse <= (dw < 64 ? s.smallBound : s.bound);
      if (!ok) ++failed;
      EXPECT_TRUE(ok) << files[f] << " at " << s.name << " size: largest " << d.largest << ", RMSE " << d.rmse;
    }
  }
  std::printf("corpus pictures: %zu files, %d drawings compared, %d outside their bound; worst RMSE own %.2f, half "
              "%.2f, eighth %.2f, double %.2f\n",
              files.size(), compared, failed, worst[0], worst[1], worst[2], worst[3]);
}

}  // namespace
}  // namespace officina::picturetest
