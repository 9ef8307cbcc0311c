// A picture far larger than its destination is drawn with a few rows of memory: a 20000 x 20000 PNG
// drawn into 200 x 200 keeps the allocator's bytes in use under a few megabytes.
#include <png.h>

#include "platform/pictures/tests/PictureTestSupport.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURES_HAVE_ALLOCATOR_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PICTURES_HAVE_ALLOCATOR_COUNT 1
#endif
#ifdef PICTURES_HAVE_ALLOCATOR_COUNT
#include <sanitizer/allocator_interface.h>
#endif

namespace officina::picturetest {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void Flush(png_structp) {}

// A grey PNG of side x side pixels, a diagonal band on black, written row by row.
std::vector<uint8_t> LargePng(unsigned side) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_write_info(png, info);
  std::vector<png_byte> row(side, 0);
  for (unsigned y = 0; y < side; ++y) {
    const unsigned band = y / 100 * 100;
    for (unsigned x = band; x < band + 100 && x < side; ++x) row[x] = 255;
    png_write_row(png, row.data());
    for (unsigned x = band; x < band + 100 && x < side; ++x) row[x] = 0;
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(PictureMemory, AHugePngDrawnSmallKeepsAFewRowsOfMemory) {
#ifndef PICTURES_HAVE_ALLOCATOR_COUNT
  GTEST_SKIP() << "the allocator's count is read only under the address sanitizer";
#else
  const std::vector<uint8_t> bytes = LargePng(20000);
  ASSERT_FALSE(bytes.empty());
  EXPECT_LT(bytes.size(), 2u << 20) << "the picture should stay a few hundred KB compressed";
  TestCanvas canvas(200, 200, DRGBValue{0, 0, 0, 0});
  test::MemoryStream stream(bytes);
  DRect dest = {0, 0, 200, 200};
  DGraphicParams params = Request(&stream, &dest);
  params.incremental = 1;
  const size_t before = __sanitizer_get_current_allocated_bytes();
  size_t most = 0;
  unsigned calls = 0;
  do {
    ASSERT_EQ(RenderPNGGraphic(&params, canvas.get()), NO_ERROR);
    most = std::max(most, __sanitizer_get_current_allocated_bytes() - before);
    ++calls;
  } while (params.percentDone < 100 && calls < 1000);
  EXPECT_EQ(calls, 200u);
  EXPECT_LT(most, size_t(4) << 20) << "bytes in use while drawing";
  // The diagonal band lands on the diagonal.
  EXPECT_GT(canvas.At(100, 100).red, 100);
  EXPECT_LT(canvas.At(10, 150).red, 30);
#endif
}

}  // namespace
}  // namespace officina::picturetest
