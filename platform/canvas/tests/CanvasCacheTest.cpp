// The canvas cache: the run-length rows a canvas writes into a caller's store and draws back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/canvas/ICanvasCacheItem.h"
#include "testsupport/RecordingCanvas.h"

using officina::canvastest::RecordingCanvas;

namespace {

// A growable memory store; Read hands out pieces of at most pieceLimit bytes.
class MemoryCache : public ICanvasCacheItem {
 public:
  std::vector<unsigned char> bytes;
  size_t at = 0;
  unsigned pieceLimit = 0xFFFFFFFFu;
  std::vector<unsigned> writes;
  std::vector<unsigned> asked;
  BrmResult failReadAt = NO_ERROR;

  BrmResult Write(const unsigned char* data, unsigned length) override {
    writes.push_back(length);
    bytes.insert(bytes.begin() + static_cast<long>(at), data, data + length);
    at += length;
    return NO_ERROR;
  }
  BrmResult Read(unsigned char** data, unsigned* length) override {
    asked.push_back(*length);
    if (failReadAt != NO_ERROR && at > 0) return failReadAt;
    const size_t left = bytes.size() - at;
    const unsigned take = static_cast<unsigned>(std::min<size_t>({left, *length, pieceLimit}));
    *data = bytes.data() + at;
    *length = take;
    at += take;
    return NO_ERROR;
  }
  BrmResult Seek(unsigned position) override {
    at = position;
    return NO_ERROR;
  }
  BrmResult MinimizeMemoryUsage() override { return NO_ERROR; }
};

DRGBValue Colour(int v) { return DRGBValue{0, static_cast<uint8_t>(v), static_cast<uint8_t>(v * 3), 7}; }

RecordingCanvas* Make(int width, int height) {
  auto* canvas = new RecordingCanvas();
  EXPECT_EQ(canvas->Init(kCanvasTypeImage, DRect{0, 0, width, height}, nullptr), NO_ERROR);
  return canvas;
}

bool Same(const DRGBValue& a, const DRGBValue& b) { return std::memcmp(&a, &b, 4) == 0; }

TEST(CanvasCache, RowsBecomeRunsOfUpTo255) {
  RecordingCanvas* canvas = Make(300, 3);
  for (int x = 0; x < 300; ++x) {
    canvas->pixels[300 + x] = Colour(x % 2);                                      // alternating
    canvas->pixels[600 + x] = x < 2 ? DRGBValue{1, 0, 0, 0} : DRGBValue{0, 0, 0, 0};  // flag differs
  }
  MemoryCache cache;
  ASSERT_EQ(canvas->SaveToCache(&cache), NO_ERROR);
  ASSERT_EQ(cache.writes.size(), 3u);
  EXPECT_EQ(cache.writes[0], 10u);
  EXPECT_EQ(cache.writes[1], 300u * 5);
  EXPECT_EQ(cache.writes[2], 15u);  // (2, flagged) (255, c) (43, c)
  const unsigned char first[] = {255, 0, 0, 0, 0, 45, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(cache.bytes.data(), first, sizeof first), 0);
  const unsigned char flagged[] = {2, 1, 0, 0, 0, 255, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(cache.bytes.data() + 10 + 1500, flagged, sizeof flagged), 0);
  canvas->ReleaseCanvas();
}

TEST(CanvasCache, EmptyCanvasesAndNullStores) {
  RecordingCanvas* canvas = Make(10, 0);
  MemoryCache cache;
  EXPECT_EQ(canvas->SaveToCache(&cache), NO_ERROR);
  EXPECT_TRUE(cache.bytes.empty());
  EXPECT_EQ(canvas->SaveToCache(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(canvas->LoadFromCache(nullptr), generalErrInvalidParameter);
  canvas->ReleaseCanvas();
}

TEST(CanvasCache, SavedImageComesBackWholeOrCutToANarrowerCanvas) {
  RecordingCanvas* canvas = Make(700, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 700; ++x) canvas->pixels[y * 700 + x] = Colour((x / 3 + y) % 5 == 0 ? x % 256 : y);
  MemoryCache cache;
  ASSERT_EQ(canvas->SaveToCache(&cache), NO_ERROR);
  // Pieces of whole runs, however small.
  for (unsigned limit : {0xFFFFFFFFu, 7000u, 15u}) {
    cache.Seek(0);
    cache.asked.clear();
    cache.pieceLimit = limit;
    RecordingCanvas* same = Make(700, 40);
    ASSERT_EQ(same->LoadFromCache(&cache), NO_ERROR) << limit;
    EXPECT_EQ(cache.asked.front(), 30000u);
    for (size_t i = 0; i < same->pixels.size(); ++i) ASSERT_TRUE(Same(same->pixels[i], canvas->pixels[i])) << limit << " " << i;
    same->ReleaseCanvas();
  }
  cache.Seek(0);
  cache.pieceLimit = 0xFFFFFFFFu;
  RecordingCanvas* narrow = Make(250, 40);
  ASSERT_EQ(narrow->LoadFromCache(&cache), NO_ERROR);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 250; ++x) ASSERT_TRUE(Same(narrow->Pixel(x, y), canvas->Pixel(x, y))) << x << "," << y;
  narrow->ReleaseCanvas();
  canvas->ReleaseCanvas();
}

TEST(CanvasCache, DamagedStoresDrawWhatTheyHold) {
  // Row 0 whole, row 1 cut short by the end of the store, a run of count 0 and a split run.
  MemoryCache cache;
  const unsigned char runs[] = {3, 0, 1, 1, 1, 0, 0, 9, 9, 9, 1, 0, 2, 2, 2, 1, 0, 3, 3, 3, 4};
  cache.bytes.assign(runs, runs + sizeof runs);
  RecordingCanvas* canvas = Make(4, 2);
  ASSERT_EQ(canvas->LoadFromCache(&cache), NO_ERROR);
  EXPECT_TRUE(Same(canvas->Pixel(0, 0), DRGBValue{0, 1, 1, 1}));
  EXPECT_TRUE(Same(canvas->Pixel(3, 0), DRGBValue{0, 2, 2, 2}));
  // The part row keeps the rest of the row before.
  EXPECT_TRUE(Same(canvas->Pixel(0, 1), DRGBValue{0, 3, 3, 3}));
  EXPECT_TRUE(Same(canvas->Pixel(1, 1), DRGBValue{0, 1, 1, 1}));
  EXPECT_TRUE(Same(canvas->Pixel(3, 1), DRGBValue{0, 2, 2, 2}));
  canvas->ReleaseCanvas();

  // A part row whose runs so far repeat the row above's is that row.
  MemoryCache repeating;
  const unsigned char prefix[] = {2, 0, 1, 1, 1, 2, 0, 2, 2, 2, 2, 0, 1, 1, 1};
  repeating.bytes.assign(prefix, prefix + sizeof prefix);
  RecordingCanvas* band = Make(4, 2);
  ASSERT_EQ(band->LoadFromCache(&repeating), NO_ERROR);
  for (int y = 0; y < 2; ++y) {
    EXPECT_TRUE(Same(band->Pixel(1, y), DRGBValue{0, 1, 1, 1})) << y;
    EXPECT_TRUE(Same(band->Pixel(2, y), DRGBValue{0, 2, 2, 2})) << y;
  }
  band->ReleaseCanvas();

  // Pieces of a length that is not a multiple of 5 lose their last part run, never more.
  MemoryCache odd;
  const unsigned char two[] = {2, 0, 5, 5, 5, 2, 0, 6, 6, 6};
  odd.bytes.assign(two, two + sizeof two);
  odd.pieceLimit = 7;
  RecordingCanvas* small = Make(2, 2);
  ASSERT_EQ(small->LoadFromCache(&odd), NO_ERROR);
  EXPECT_TRUE(Same(small->Pixel(1, 0), DRGBValue{0, 5, 5, 5}));
  small->ReleaseCanvas();

  // A failing read after a part row: the part row is drawn and its result given.
  MemoryCache failing;
  failing.bytes.assign(runs, runs + 5);
  failing.pieceLimit = 5;
  failing.failReadAt = generalErrNotImplemented;
  RecordingCanvas* partial = Make(4, 1);
  EXPECT_EQ(partial->LoadFromCache(&failing), NO_ERROR);
  EXPECT_TRUE(partial->Written(3, 0));
  partial->ReleaseCanvas();
}

// Rows a pixel-buffer canvas restores: bands of equal rows (copied from the row above) and rows that
// differ, whole and inside a clip that starts within a band; pixels outside the clip are left alone.
TEST(CanvasCache, PixelBufferCanvasRestoresRepeatedRowsInsideTheClip) {
  constexpr int kWidth = 40, kHeight = 30;
  // Rows from 20 begin with the runs of the band above them and then part from it.
  auto pattern = [](int x, int y) {
    return y < 10 ? Colour(9) : y < 20 || x < 20 ? Colour(x / 3) : Colour(x + y);
  };
  auto rows = [&](DCanvasOrlaCairo* canvas) {
    std::vector<DRGBValue> all(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      unsigned count = kWidth;
      EXPECT_EQ(canvas->GetHorizontalScanLine(y, 0, &count, &all[y * kWidth]), NO_ERROR);
    }
    return all;
  };
  for (unsigned short depth : {32, 16}) {
    auto* source = new DCanvasOrlaCairo();
    ASSERT_EQ(source->InitCanvas(kCanvasTypeImage, DRect{0, 0, kWidth, kHeight}, depth, nullptr), NO_ERROR);
    for (int y = 0; y < kHeight; ++y) {
      std::vector<DRGBValue> row(kWidth);
      for (int x = 0; x < kWidth; ++x) row[x] = pattern(x, y);
      ASSERT_EQ(source->SetHorizontalScanLine(y, 0, kWidth, row.data()), NO_ERROR);
    }
    const std::vector<DRGBValue> expected = rows(source);
    MemoryCache cache;
    ASSERT_EQ(source->SaveToCache(&cache), NO_ERROR);
    for (const DRect clip : {DRect{0, 0, kWidth, kHeight}, DRect{5, 12, 20, 10}}) {
      auto* restored = new DCanvasOrlaCairo();
      ASSERT_EQ(restored->InitCanvas(kCanvasTypeImage, DRect{0, 0, kWidth, kHeight}, depth, nullptr), NO_ERROR);
      const std::vector<DRGBValue> before = rows(restored);
      DRect clipped = clip;
      ASSERT_EQ(restored->SetClipRect(&clipped), NO_ERROR);
      cache.Seek(0);
      ASSERT_EQ(restored->LoadFromCache(&cache), NO_ERROR);
      DRect whole{0, 0, kWidth, kHeight};
      ASSERT_EQ(restored->SetClipRect(&whole), NO_ERROR);  // scan lines are read inside the clip too
      const std::vector<DRGBValue> after = rows(restored);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const bool inside = x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
          const size_t i = static_cast<size_t>(y) * kWidth + x;
          ASSERT_TRUE(Same(after[i], inside ? expected[i] : before[i])) << depth << " " << x << "," << y;
        }
      }
      restored->ReleaseCanvas();
    }
    source->ReleaseCanvas();
  }
}

}  // namespace
