// Pictures drawn and measured through the canvas: the type detected, the destination scaled for the
// renderer and given back, and the same pixels as the picture's own entry point at the scaled
// destination.
#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/canvas/ICanvasCacheItem.h"
#include "platform/metafiles/MetafileEntryPoints.h"
#include "platform/pict/PictEntryPoints.h"
#include "platform/pictures/tests/PictureTestSupport.h"

namespace officina::picturetest {
namespace {

// Draws corpus and fixture pictures through a canvas and again by a second route, then compares
// pixels and result codes. Detection and the canvas's scaling are checked against the format's own
// entry point, found in kFormats by file extension and called on an unscaled canvas with a
// destination from Scaled. Progressive playing is compared with a drawing made in one call, and a
// canvas saved to MemoryCache with those loaded from it. The corpus tests skip themselves when no
// picture is found.
struct Format {
  const char* extension;
  RenderFn render;
  BrmResult (*info)(IBrmStream*, unsigned*, unsigned*, unsigned*);
};

const Format kFormats[] = {
    {".png", RenderPNGGraphic, GetPNGGraphicInfo},
    {".jpg", RenderJPGGraphic, GetJPGGraphicInfo},
    {".pict", RenderPICTGraphic, GetPICTGraphicInfo},
    {".wmf", RenderWMFGraphic, GetWMFGraphicInfo},
    {".emf", RenderEMFGraphic, GetEMFGraphicInfo},
};

// Matches the end of the name, case included. A name with no listed extension gets the first
// entry, PNG.
const Format& FormatOf(const std::string& file) {
  for (const Format& f : kFormats) {
    const size_t n = std::strlen(f.extension);
    if (file.size() > n && file.compare(file.size() - n, n, f.extension) == 0) return f;
  }
  return kFormats[0];
}

// The destination a canvas at ratio gives its renderer.
DRect Scaled(DRect r, DRatio ratio) {
  // Lengths round up and stay at least 1, while positions drop the fraction. At 1/3 a width of 10
  // becomes 3 plus 1 for the remainder, 4; at 2/3 an x of 4 becomes 8 / 3 = 2. The products are
  // formed in 64 bits so that they can't overflow int.
  auto length = [&](int v) {
    const int64_t p = int64_t(v) * ratio.numerator;
    return std::max<int>(1, int(p / ratio.denominator + (p % ratio.denominator != 0 ? 1 : 0)));
  };
  return DRect{int(int64_t(r.x) * ratio.numerator / ratio.denominator), int(int64_t(r.y) * ratio.numerator / ratio.denominator),
               length(r.width), length(r.height)};
}

TEST(PictureDispatch, CorpusPicturesDrawAsTheirOwnEntryPointAtEveryScale) {
  const std::vector<std::string> files = test::CorpusFiles({".png", ".jpg", ".pict", ".wmf", ".emf"});
  if (files.empty()) GTEST_SKIP() << "no corpus pictures in ../shared/corpus";
  const DRatio ratios[] = {{1, 1}, {2, 3}, {1, 3}};
  std::map<std::string, std::pair<int, int>> tally;  // format: files drawn alike, drawings ending in a failure
  for (const std::string& file : files) {
    const Format& format = FormatOf(file);
    const std::vector<uint8_t> bytes = ReadBytes(file);
    test::MemoryStream stream(bytes);
    unsigned w = 0, h = 0, extra = 0;
    TestCanvas measure(1, 1);
    // Type 0 makes the canvas detect the format from the bytes, while format.info was chosen by
    // extension; the checks below require both to agree.
    const BrmResult info = measure.get()->GetGraphicInfo(0, &stream, &w, &h, &extra);
    unsigned ow = 0, oh = 0, oextra = 0;
    test::MemoryStream own(bytes);
    ASSERT_EQ(format.info(&own, &ow, &oh, &oextra), info) << file;
    ASSERT_EQ(info, NO_ERROR) << file;
    EXPECT_EQ(w, ow) << file;
    EXPECT_EQ(h, oh) << file;
    EXPECT_EQ(extra, oextra) << file;
    // At most 150 pixels wide, in proportion; a size of 1 x 1 (a WMF's) at 120 x 90.
    const int dw = w <= 1 ? 120 : int(std::min<unsigned>(w, 150));
    // A 300 x 200 picture is drawn at 150 x 100. One of 1000 x 2 would come to height 0, so 1 is
    // the least.
    const int dh = w <= 1 ? 90 : std::max(1, int(int64_t(h) * dw / std::max(1u, w)));
    const DRect destination{4, 5, dw, dh};
    for (const DRatio& ratio : ratios) {
      TestCanvas viaCanvas(dw + 8, dh + 8), direct(dw + 8, dh + 8);
      viaCanvas.get()->SetScaling(ratio);
      test::MemoryStream s1(bytes), s2(bytes);
      DRect asked = destination;
      DGraphicParams params = Request(&s1, &asked);
      params.type = 0;
      const BrmResult got = viaCanvas.get()->RenderGraphic(&params);
      // The drawing happens at the scaled destination, but the caller's rectangle must come back
      // unchanged. Its four fields are weighted into one number for a single check.
      EXPECT_EQ(asked.x * 1000000 + asked.y * 10000 + asked.width * 100 + asked.height,
                destination.x * 1000000 + destination.y * 10000 + destination.width * 100 + destination.height)
          << file;
      DRect scaled = Scaled(destination, ratio);
      DGraphicParams second = Request(&s2, &scaled);
      // The direct canvas has no scaling set because the rectangle is already scaled; doing both
      // would shrink the picture twice.
      const BrmResult expected = format.render(&second, direct.get());
      EXPECT_EQ(got, expected) << file << " at " << ratio.numerator << "/" << ratio.denominator;
      EXPECT_TRUE(viaCanvas.Rgb() == direct.Rgb()) << file << " at " << ratio.numerator << "/" << ratio.denominator;
      // A failure met by both routes is counted, not treated as an error. It can happen at each of
      // the three scales, whereas a file is counted once.
      if (got != NO_ERROR) ++tally[format.extension].second;
    }
    ++tally[format.extension].first;
  }
  for (const auto& [extension, counts] : tally)
    std::printf("dispatch %s: %d files drawn alike at 1/1, 2/3 and 1/3 with equal sizes (%d drawings with the same "
                "failure code both ways)\n",
                extension.c_str(), counts.first, counts.second);
}

// A progressive picture on a scaled canvas: each call draws in device pixels and gives the scaling
// back, and the state the player pushed comes off the stack when it ends.
TEST(PictureDispatch, ProgressivePlayingOnAScaledCanvas) {
  const std::vector<std::string> files = test::CorpusFiles({".pict"});
  if (files.empty()) GTEST_SKIP() << "no corpus PICT picture in ../shared/corpus";
  const std::vector<uint8_t> bytes = ReadBytes(files.front());
  // At 2/3 the 110 x 80 destination at 3, 3 becomes 74 x 54 at 2, 2 and ends at 76, 56, inside
  // both canvases.
  TestCanvas progressive(80, 60), once(80, 60);
  test::MemoryStream s1(bytes), s2(bytes);
  DRect asked{3, 3, 110, 80};
  DGraphicParams params = Request(&s1, &asked);
  params.incremental = 1;
  progressive.get()->SetScaling(DRatio{2, 3});
  int calls = 0;
  // With incremental set, a call may draw only a part, and percentDone tells when the picture is
  // whole. The limit ends the loop if it never reaches 100.
  for (; calls < 100000 && params.percentDone < 100; ++calls) {
    ASSERT_EQ(progressive.get()->RenderGraphic(&params), NO_ERROR) << calls;
    DRatio ratio{0, 0};
    progressive.get()->GetScaling(&ratio);
    // 2 * 10 + 3 = 23 stands for the ratio 2/3. Were the scaling not given back, the next call
    // would start from a wrong one.
    ASSERT_EQ(ratio.numerator * 10 + ratio.denominator, 23) << calls;
  }
  EXPECT_EQ(params.state, nullptr);
  EXPECT_GT(calls, 100);
  EXPECT_EQ(progressive.get()->PopState(), generalErrItemNotFound) << "the player's state is off the stack";
  once.get()->SetScaling(DRatio{2, 3});
  DRect same{3, 3, 110, 80};
  DGraphicParams whole = Request(&s2, &same);
  ASSERT_EQ(once.get()->RenderGraphic(&whole), NO_ERROR);
  EXPECT_TRUE(progressive.Rgb() == once.Rgb());
}

TEST(PictureDispatch, TheCanvasDetectsScalesAndRefuses) {
  const std::vector<uint8_t> png = ReadBytes(FixturePath("png_grey.png"));
  // Type 0 becomes the detected type; 1/3 draws width 10 as 4 and gives 10 back.
  TestCanvas scaled(20, 20), direct(20, 20);
  scaled.get()->SetScaling(DRatio{1, 3});
  test::MemoryStream s1(png), s2(png);
  DRect asked{0, 0, 10, 10};
  DGraphicParams params = Request(&s1, &asked);
  params.type = 0;
  ASSERT_EQ(scaled.get()->RenderGraphic(&params), NO_ERROR);
  EXPECT_EQ(params.type, 4u);
  EXPECT_EQ(asked.width, 10);
  DRect four{0, 0, 4, 4};
  DGraphicParams second = Request(&s2, &four);
  ASSERT_EQ(RenderPNGGraphic(&second, direct.get()), NO_ERROR);
  EXPECT_TRUE(scaled.Rgb() == direct.Rgb());

  // A canvas drawing into a caller's buffer draws no picture, and a request without a stream nothing.
  canvastest::FakeFontManager fonts;
  auto* buffer = new DCanvasOrlaCairo();
  ASSERT_EQ(buffer->InitCanvas(kCanvasTypeBuffer, DRect{0, 0, 8, 8}, 32, &fonts), NO_ERROR);
  test::MemoryStream s3(png);
  DRect where{0, 0, 8, 8};
  DGraphicParams third = Request(&s3, &where);
  EXPECT_EQ(buffer->RenderNativeGraphic(&third), NO_ERROR);
  EXPECT_EQ(s3.reads, 0);
  buffer->ReleaseCanvas();
  third.stream = nullptr;
  EXPECT_EQ(scaled.get()->RenderNativeGraphic(&third), NO_ERROR);
  // RenderGraphic is stricter than RenderNativeGraphic with a missing stream: without a rectangle,
  // or without a request, it reports an error.
  third.destRect = nullptr;
  EXPECT_EQ(scaled.get()->RenderGraphic(&third), generalErrInvalidParameter);
  EXPECT_EQ(scaled.get()->RenderGraphic(nullptr), generalErrInvalidParameter);

  // Types without a renderer or a size reader.
  test::MemoryStream s4(png);
  DRect here{0, 0, 4, 4};
  DGraphicParams fourth = Request(&s4, &here);
  fourth.type = 9;
  EXPECT_EQ(scaled.get()->RenderGraphic(&fourth), graphicsErrUnknownError);
  unsigned w = 0, h = 0, x = 0;
  EXPECT_EQ(scaled.get()->GetGraphicInfo(8, &s4, &w, &h, &x), graphicsErrUnknownError);
  EXPECT_EQ(scaled.get()->GetGraphicInfo(4, nullptr, &w, &h, &x), generalErrInvalidParameter);
  // 600 bytes is more than the 528 that the PICT signature needs, so detection fails on the
  // content and not for lack of data.
  const std::vector<uint8_t> junk(600, 0x42);
  test::MemoryStream s5(junk);
  EXPECT_EQ(scaled.get()->GetGraphicInfo(0, &s5, &w, &h, &x), graphicsErrUnknownError);
  test::MemoryStream s6(png);
  EXPECT_EQ(scaled.get()->GetGraphicInfo(0, &s6, &w, &h, &x), NO_ERROR);
  unsigned pw = 0, ph = 0;
  test::MemoryStream s7(png);
  ASSERT_EQ(GetPNGGraphicInfo(&s7, &pw, &ph, nullptr), NO_ERROR);
  EXPECT_EQ(w, pw);
  EXPECT_EQ(h, ph);
}

}  // namespace
}  // namespace officina::picturetest

namespace officina::picturetest {
namespace {

// A growable memory store for the canvas cache.
class MemoryCache : public ICanvasCacheItem {
 public:
  std::vector<unsigned char> bytes;
  size_t at = 0;
  // Appends wherever at stands and doesn't move it, so saving leaves the read position alone.
  BrmResult Write(const unsigned char* data, unsigned length) override {
    bytes.insert(bytes.end(), data, data + length);
    return NO_ERROR;
  }
  // Hands out a pointer into bytes, not a copy: it holds until the next Write, which may move the
  // storage. A request past the end is shortened through length, without an error.
  BrmResult Read(unsigned char** data, unsigned* length) override {
    *length = unsigned(std::min<size_t>(*length, bytes.size() - at));
    *data = bytes.data() + at;
    at += *length;
    return NO_ERROR;
  }
  // position must not exceed the stored size, because Read subtracts it from that size in unsigned
  // arithmetic.
  BrmResult Seek(unsigned position) override {
    at = position;
    return NO_ERROR;
  }
  BrmResult MinimizeMemoryUsage() override { return NO_ERROR; }
};

TEST(PictureDispatch, ACanvasHoldingAPictureComesBackFromItsCache) {
  std::vector<std::string> files = test::CorpusFiles({".pict", ".png"});
  if (files.empty()) GTEST_SKIP() << "no corpus pictures in ../shared/corpus";
  for (const std::string& file : {files.front(), files.back()}) {
    const std::vector<uint8_t> bytes = ReadBytes(file);
    TestCanvas drawn(90, 70);
    test::MemoryStream stream(bytes);
    DRect destination{3, 2, 84, 66};
    DGraphicParams params = Request(&stream, &destination);
    params.type = 0;
    ASSERT_EQ(drawn.get()->RenderGraphic(&params), NO_ERROR) << file;
    MemoryCache cache;
    ASSERT_EQ(drawn.get()->SaveToCache(&cache), NO_ERROR) << file;
    // narrow has 50 columns against the 90 saved, so loading must cut each row and still find
    // where the next one starts.
    TestCanvas same(90, 70, DRGBValue{0, 0, 0, 0}), narrow(50, 70, DRGBValue{0, 0, 0, 0});
    ASSERT_EQ(same.get()->LoadFromCache(&cache), NO_ERROR) << file;
    EXPECT_TRUE(same.Rgb() == drawn.Rgb()) << file;
    // The first load moved the read position, so the second has to start over from the beginning.
    cache.Seek(0);
    ASSERT_EQ(narrow.get()->LoadFromCache(&cache), NO_ERROR) << file;
    int wrong = 0;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 50; ++x) wrong += Same(narrow.At(x, y), drawn.At(x, y)) ? 0 : 1;
    EXPECT_EQ(wrong, 0) << file << ": rows of the narrower canvas unlike the picture's, cut";
  }
}

}  // namespace
}  // namespace officina::picturetest
