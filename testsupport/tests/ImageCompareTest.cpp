// Pictures as the tests compare them: PPM headers with comments, short and foreign files refused by
// the C++ reader and the python one alike, box averages and the loose cell comparison, a PNG written
// and read back, and the side-by-side picture's layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/ImageCompare.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

// Each PPM as the C++ reader and the python one (image_compare.py) read it: "WIDTH HEIGHT
// FIRST_PIXEL", or "none" where they refuse it.
TEST(ImageCompare, BothReadersReadPpmsAlikeAndRefuseShortForeignAndHugeOnes) {
  const std::vector<uint8_t> pixels{255, 0, 0, 0, 128, 255};
  struct Case {
    const char* header;
    size_t pixelBytes;
    const char* read;
  } const cases[] = {
      {"P6\n2 1\n255\n", 6, "2 1 ff0000"},
      {"P6 # made by pdftoppm\n2 1\n# size\n255\n", 6, "2 1 ff0000"},
      {"P6 2 1 255 ", 6, "2 1 ff0000"},
      {"P6\n1 1\n255\n", 6, "1 1 ff0000"},  // more pixels than the header says
      {"P6\n2 1\n255\n", 5, "none"},        // a byte short
      {"P5\n2 1\n255\n", 6, "none"},        // grey
      {"P6\n2 1\n65535\n", 6, "none"},      // 16 bits a sample
      {"P6\n2 -1\n255\n", 6, "none"},       // no size
      {"P6\n99999999 99999999\n255\n", 6, "none"},
      {"P6\n2 1\n", 0, "none"},  // header cut short
      {"P6 # no end", 0, "none"},
      {"", 0, "none"},
  };
  const std::string folder = MakeTempDir();
  std::vector<std::string> paths;
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    std::vector<uint8_t> bytes(c.header, c.header + std::strlen(c.header));
    bytes.insert(bytes.end(), pixels.begin(), pixels.begin() + c.pixelBytes);
    RgbImage image;
    std::string read = "none";
    if (ParsePpm(bytes, &image)) {
      char first[16];
      std::snprintf(first, sizeof first, "%06x", image.At(0, 0));
      read = std::to_string(image.width) + " " + std::to_string(image.height) + " " + first;
    }
    EXPECT_EQ(c.read, read);
    expected += std::string(c.read) + "\n";
    paths.push_back(folder + "/" + std::to_string(paths.size()) + ".ppm");
    std::ofstream(paths.back(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }
  RgbImage image;
  EXPECT_FALSE(ReadPpm(folder + "/absent.ppm", &image));
  ASSERT_TRUE(ReadPpm(paths[0], &image));
  EXPECT_EQ(0x0080FFu, image.At(1, 0));
  std::string printed;
  ASSERT_EQ(0, RunPython(SourceDir() + "/testsupport/tests/ppm_sizes.py", paths, &printed)) << printed;
  EXPECT_EQ(expected, printed);
}

RgbImage Filled(int32_t width, int32_t height, uint32_t colour) {
  return RgbImage{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, colour)};
}

void Paint(RgbImage* image, const PixelRect& r, uint32_t colour) {
  for (int32_t y = r.y; y < r.y + r.height; ++y) {
    for (int32_t x = r.x; x < r.x + r.width; ++x) image->data[static_cast<size_t>(y) * image->width + x] = colour;
  }
}

TEST(ImageCompare, BoxAverageTakesEachChannelsMeanRoundedDownAndLeavesPartialBlocksOut) {
  RgbImage image = Filled(5, 3, 0xFFFFFF);
  image.data[0] = 0xFF000000 | 0x010203;  // the top byte is no channel
  image.data[1] = 0x000000;
  image.data[5] = 0x030201;
  const RgbImage reduced = BoxAverage(image, 2);
  ASSERT_EQ(2, reduced.width);
  ASSERT_EQ(1, reduced.height);
  // Each channel (1 + 0 + 3 + 255) / 4, (2 + 0 + 2 + 255) / 4 and (3 + 0 + 1 + 255) / 4: 64.75, rounded down
  EXPECT_EQ(0x404040u, reduced.At(0, 0));
  EXPECT_EQ(0xFFFFFFu, reduced.At(1, 0));
  EXPECT_TRUE(BoxAverage(image, 0).data.empty());
  EXPECT_TRUE(BoxAverage(image, 4).data.empty()) << "larger than the height";
  EXPECT_EQ(1, BoxAverage(image, 3).width);
}

// 32 x 24 pictures (4 x 3 cells of 8) against a white one: how many cells are compared, masked and
// differing.
TEST(ImageCompare, CellsDifferBeyondTheChannelLimitMaskedCellsAreLeftOutAndSizesMustAgree) {
  const CellRule rule;  // cells of 8, 48 a channel, heights within 2
  const RgbImage white = Filled(32, 24, 0xFFFFFF);
  struct Case {
    const char* what;
    RgbImage ours;
    std::vector<PixelRect> masked;
    CellComparison expected;
  };
  std::vector<Case> cases;
  cases.push_back({"the same", white, {}, {true, 12, 0, 0}});
  cases.push_back({"48 off in blue", Filled(32, 24, 0xFFFFFF - 48), {}, {true, 12, 0, 0}});
  cases.push_back({"49 off in red", Filled(32, 24, 0xFFFFFF - (49u << 16)), {}, {true, 12, 0, 12}});
  RgbImage block = white;
  Paint(&block, PixelRect{8, 8, 8, 8}, 0x000000);
  cases.push_back({"one black cell", block, {}, {true, 12, 0, 1}});
  cases.push_back({"that cell masked", block, {PixelRect{10, 10, 1, 1}}, {true, 11, 1, 0}});
  cases.push_back({"a mask touching four cells", block, {PixelRect{7, 7, 2, 2}}, {true, 8, 4, 0}});
  cases.push_back({"a mask ending at the cell's edge", block, {PixelRect{0, 0, 8, 8}}, {true, 11, 1, 1}});
  RgbImage speck = white;
  Paint(&speck, PixelRect{8, 8, 8, 2}, 0x000000);  // 16 of 64 pixels: the mean falls to 191, by 64
  cases.push_back({"a quarter of a cell black", speck, {}, {true, 12, 0, 1}});
  RgbImage dot = white;
  Paint(&dot, PixelRect{8, 8, 4, 3}, 0x000000);  // 12 of 64 pixels: the mean falls to 207, by 48
  cases.push_back({"12 pixels of a cell black", dot, {}, {true, 12, 0, 0}});
  cases.push_back({"wider by 7: the shared cells", Filled(39, 24, 0xFFFFFF), {}, {true, 12, 0, 0}});
  cases.push_back({"narrower by a cell", Filled(24, 24, 0xFFFFFF), {}, {true, 9, 0, 0}});
  cases.push_back({"2 taller", Filled(32, 26, 0xFFFFFF), {}, {true, 12, 0, 0}});
  cases.push_back({"3 taller", Filled(32, 27, 0xFFFFFF), {}, {false, 0, 0, 0}});
  cases.push_back({"smaller than a cell", Filled(7, 24, 0xFFFFFF), {}, {false, 0, 0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CellComparison o = CompareCells(c.ours, white, rule, c.masked);
    EXPECT_EQ(c.expected.compared, o.compared);
    EXPECT_EQ(c.expected.cells, o.cells);
    EXPECT_EQ(c.expected.masked, o.masked);
    EXPECT_EQ(c.expected.differing, o.differing);
  }
  // Within: at most the share of the compared cells.
  EXPECT_TRUE((CellComparison{true, 10, 0, 1}).Within(0.10));
  EXPECT_FALSE((CellComparison{true, 10, 0, 2}).Within(0.10));
  EXPECT_FALSE((CellComparison{false, 0, 0, 0}).Within(0.10));
}

TEST(ImageCompare, APngReadsBackAsWrittenAndSideBySidePutsOursLeft) {
  RgbImage ours{2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}};
  RgbImage theirs{1, 3, {0xFF0000, 0x00FF00, 0x0000FF}};
  const std::string folder = MakeTempDir();
  RgbImage read;
  ASSERT_TRUE(WritePng(ours, folder + "/ours.png"));
  ASSERT_TRUE(ReadPng(folder + "/ours.png", &read));
  EXPECT_EQ(2, read.width);
  EXPECT_EQ(2, read.height);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(ours.At(x, y), read.At(x, y)) << x << "," << y;
  }
  ASSERT_TRUE(WriteSideBySide(ours, theirs, folder + "/both.png"));
  ASSERT_TRUE(ReadPng(folder + "/both.png", &read));
  EXPECT_EQ(2 + 8 + 1, read.width);
  EXPECT_EQ(3, read.height);
  EXPECT_EQ(0xAABBCCu, read.At(1, 1));
  EXPECT_EQ(0xC0C0C0u, read.At(1, 2)) << "below ours";
  EXPECT_EQ(0xC0C0C0u, read.At(5, 0)) << "the gap";
  EXPECT_EQ(0x0000FFu, read.At(10, 2));
  EXPECT_FALSE(ReadPng(folder + "/absent.png", &read));
}

}  // namespace
}  // namespace officina::test
