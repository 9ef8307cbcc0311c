// Pictures as the tests compare them: PPM headers with comments, short and foreign files refused by
// the C++ reader and the python one alike, a PNG written and read back, and the side-by-side
// picture's layout.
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
