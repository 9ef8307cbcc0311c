/*
 * Checks that a canvas over caller-supplied memory writes colours straight into that memory,
 * respects its row stride and refuses unsuitable buffers. A small subclass passes a vector's
 * storage to the canvas, and the tests then compare the vector's elements with what was drawn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/canvas/DCanvasCairo.h"

namespace {

// The buffer canvas needs text and pictures from a subclass; these tests use
// neither.
class BufferCanvas : public DCanvasCairo {
 public:
  // The stride is in bytes, so 32 means 8 pixels of 4 bytes. The canvas draws into the vector's
  // storage, so the vector must neither reallocate nor go away while the canvas is in use.
  explicit BufferCanvas(std::vector<uint32_t>* pixels, int stride)
      : pixels(pixels), stride(stride) {}
  BrmResult Init(CanvasType type, const DRect& rect, IBrmFontManager* manager) override {
    return InitCanvasCairo(type, rect, 32, &manager, nullptr, pixels->data(), stride);
  }
  BrmResult DrawUCharAt(unsigned short, DPoint*) override { return generalErrNotImplemented; }
  BrmResult GetUCharPixWidth(unsigned short, unsigned int*) override {
    return generalErrNotImplemented;
  }
  BrmResult RenderNativeGraphic(DGraphicParams*) override { return generalErrNotImplemented; }
  BrmResult GetNativeGraphicInfo(unsigned short, IBrmStream*, unsigned int*, unsigned int*,
                                 unsigned int*) override {
    return generalErrNotImplemented;
  }
  std::vector<uint32_t>* pixels;
  int stride;
};

TEST(DCanvasCairo, PixelsAreTheColourBytesInTheirOwnOrder) {
  std::vector<uint32_t> pixels(8 * 5,
                               0u);  // rows of 8 pixels for a canvas 6 wide
  auto* canvas = new BufferCanvas(&pixels, 32);
  ASSERT_EQ(canvas->Init(kCanvasTypeBuffer, DRect{0, 0, 6, 5}, nullptr), NO_ERROR);
  DRGBValue c{1, 2, 3, 4};
  canvas->SetForegroundColor(&c);
  ASSERT_EQ(canvas->DrawPixel(5, 4), NO_ERROR);
  uint32_t expected = 0;
  // Copying the bytes makes the expected value independent of the machine's byte order.
  std::memcpy(&expected, &c, 4);
  EXPECT_EQ(pixels[4 * 8 + 5], expected);
  canvas->DrawPixel(6, 4);  // the right edge is outside
  EXPECT_EQ(pixels[4 * 8 + 6], 0u);
  DRGBValue back{};
  canvas->GetPixel(5, 4, &back);
  EXPECT_EQ(back.flag, 1);
  EXPECT_EQ(back.blue, 4);
  DRGBValue row[10];
  for (auto& v : row) v = c;
  // Ten pixels from column 3 are cut at the canvas width of 6: columns 3 to 5 are written and the
  // padding at column 6 stays zero.
  canvas->SetHorizontalScanLine(1, 3, 10, row);
  EXPECT_EQ(pixels[1 * 8 + 5], expected);
  EXPECT_EQ(pixels[1 * 8 + 6], 0u);
  unsigned count = 10;
  // Reading the same overlong range is not cut the same way: it succeeds but reports no pixels.
  ASSERT_EQ(canvas->GetHorizontalScanLine(1, 3, &count, row), NO_ERROR);
  EXPECT_EQ(count, 0u);
  unsigned short raw[4];
  EXPECT_EQ(canvas->Get16BitScanLine(0, 0, &count, raw), generalErrUnknownError);
  DRect r{0, 0, 2, 2};
  EXPECT_EQ(canvas->FillRect(&r, 0), NO_ERROR);
  EXPECT_NE(pixels[0], 0u);
  canvas->ReleaseCanvas();
}

TEST(DCanvasCairo, OnlyThirtyTwoBitBuffers) {
  std::vector<uint32_t> pixels(16, 0u);
  auto* canvas = new BufferCanvas(&pixels, 16);
  EXPECT_EQ(canvas->InitCairo(DRect{0, 0, 4, 4}, 16, pixels.data(), 16), generalErrUnknownError);
  // Four pixels of 4 bytes need a stride of at least 16, so 8 is refused.
  EXPECT_EQ(canvas->InitCairo(DRect{0, 0, 4, 4}, 32, pixels.data(), 8), generalErrInvalidParameter);
  DPoint a{0, 0};
  EXPECT_EQ(canvas->DrawLine(&a, &a), generalErrInvalidParameter);
  canvas->ReleaseCanvas();
}

}  // namespace
