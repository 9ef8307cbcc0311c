#include "cellarium-engine/cells/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

DRGBValue Rgb(uint32_t rgb) {
  return DRGBValue{0xFF, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

uint32_t FlaggedWord(const DRGBValue& c) {
  return (uint32_t{c.flag} << 24) | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

uint32_t ColorOf(uint32_t index, const DRGBValue* palette = nullptr, uint32_t count = 0) {
  DRGBValue out{1, 2, 3, 4};
  xls_palette_index_to_rgb(index, palette, count, &out);
  return FlaggedWord(out);
}

TEST(Palette, IndexToColorWithoutWorkbookPalette) {
  struct Case {
    uint32_t index;
    uint32_t expected;
  } const cases[] = {
      {0, 0xFF000000}, {1, 0xFFFFFFFF}, {2, 0xFFFF0000}, {3, 0xFF00FF00}, {4, 0xFF0000FF},
      {5, 0xFFFFFF00}, {6, 0xFFFF00FF}, {7, 0xFF00FFFF}, {8, 0xFF000000}, {10, 0xFFFF0000},
      {23, 0xFF808080}, {63, 0xFF333333}, {64, 0xFF000000}, {65, 0xFFFFFFFF}, {66, 0xFF000000},
      {kXlsColorAutomatic, 0xFF000000}, {0xFFFF, 0xFF000000},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorOf(c.index), c.expected) << "index " << c.index;
}

TEST(Palette, IndexToColorWithWorkbookPalette) {
  // Entries carry flag 0 as read from a file; the colours handed out always carry 0xFF.
  const DRGBValue palette[4] = {{0, 1, 1, 1}, {0, 2, 2, 2}, {0, 3, 3, 3}, {0, 0x12, 0x34, 0x56}};
  EXPECT_EQ(ColorOf(8, palette, 4), 0xFF010101u);
  EXPECT_EQ(ColorOf(11, palette, 4), 0xFF123456u);
  EXPECT_EQ(ColorOf(12, palette, 4), 0xFF000000u);
  EXPECT_EQ(ColorOf(63, palette, 4), 0xFF000000u);
  EXPECT_EQ(ColorOf(2, palette, 4), 0xFFFF0000u);   // built-in colours stay
  EXPECT_EQ(ColorOf(65, palette, 4), 0xFFFFFFFFu);  // and so do the system colours
  xls_palette_index_to_rgb(8, palette, 4, nullptr);  // no out: nothing to do
}

TEST(Palette, DefaultPaletteAgreesWithAnIndependentReader) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  std::string out;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/cells/tests/default_palette.py",
                                      {}, &out),
            0);
  std::istringstream lines(out);
  std::string line;
  uint32_t n = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(n, kXlsDefaultPaletteSize);
    const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(std::stoul(line, nullptr, 16));
    EXPECT_EQ(FlaggedWord(xls_default_palette_color(n)), expected) << "index " << n + 8;
    EXPECT_EQ(ColorOf(n + 8), expected) << "index " << n + 8;
    ++n;
  }
  EXPECT_EQ(n, kXlsDefaultPaletteSize);
}

TEST(Palette, ColorDistance) {
  EXPECT_DOUBLE_EQ(xls_color_distance(Rgb(0x000000), Rgb(0x0A0000)), std::sqrt(200.0));
  EXPECT_DOUBLE_EQ(xls_color_distance(Rgb(0xFF0000), Rgb(0xF50000)), std::sqrt(300.0));
  // The weights follow the first colour's red, so the distance is not symmetric.
  EXPECT_DOUBLE_EQ(xls_color_distance(Rgb(0x800000), Rgb(0x000001)), std::sqrt(3.0 * 128 * 128 + 2));
  EXPECT_DOUBLE_EQ(xls_color_distance(Rgb(0x000001), Rgb(0x800000)), std::sqrt(2.0 * 128 * 128 + 3));
  EXPECT_DOUBLE_EQ(xls_color_distance(Rgb(0x000000), Rgb(0x000A00)), std::sqrt(400.0));
  // The flag byte is ignored.
  EXPECT_DOUBLE_EQ(xls_color_distance(DRGBValue{0, 1, 2, 3}, DRGBValue{0xFF, 1, 2, 3}), 0.0);
  EXPECT_DOUBLE_EQ(xls_color_distance(Rgb(0xFFFFFF), Rgb(0x000000)), std::sqrt(9.0 * 255 * 255));
}

TEST(Palette, IndexOfColorWithoutWorkbookPalette) {
  struct Case {
    uint32_t rgb;
    uint16_t expected;
  } const cases[] = {
      {0xFF0000, 2},   // a built-in colour wins over its copy at 10
      {0x000000, 0},   {0xFFFFFF, 1}, {0x00FFFF, 7},
      {0xFF0101, 10},  // nearest: red at 10, the first of the candidates at that distance
      {0x808081, 23},  // nearest #808080
      {0x808080, 23},  // exact default colour
      {0x993366, 25},  // first of two equal default colours (25 and 61)
      {0x333333, 63},
      {0x000081, 18},  // nearest navy, the first of 18 and 32
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xls_palette_index_of_rgb(Rgb(c.rgb), nullptr, 0), c.expected) << std::hex << c.rgb;
  }
  // Comparison looks at red, green and blue only.
  EXPECT_EQ(xls_palette_index_of_rgb(DRGBValue{0, 0xFF, 0, 0}, nullptr, 0), 2);
}

TEST(Palette, IndexOfColorWithWorkbookPalette) {
  const DRGBValue palette[4] = {Rgb(0x102030), Rgb(0xFF0000), Rgb(0x405060), Rgb(0x405060)};
  EXPECT_EQ(xls_palette_index_of_rgb(Rgb(0xFF0000), palette, 4), 2);   // built-in first
  EXPECT_EQ(xls_palette_index_of_rgb(Rgb(0x405060), palette, 4), 10);  // first equal entry
  EXPECT_EQ(xls_palette_index_of_rgb(Rgb(0x405061), palette, 4), 10);  // nearest, lowest among equals
  EXPECT_EQ(xls_palette_index_of_rgb(Rgb(0x112131), palette, 4), 8);
  EXPECT_EQ(xls_palette_index_of_rgb(Rgb(0xF00000), palette, 4), 9);   // never the built-in red
  // Default colours that are not in the workbook palette are not candidates.
  EXPECT_EQ(xls_palette_index_of_rgb(Rgb(0x333333), palette, 4), 8);
}

TEST(Palette, EveryDefaultColorFindsItselfOrAnEarlierEqual) {
  for (uint32_t index = 8; index < 64; ++index) {
    const DRGBValue color = xls_default_palette_color(index - 8);
    const uint16_t found = xls_palette_index_of_rgb(color, nullptr, 0);
    ASSERT_LE(found, index);
    EXPECT_EQ(ColorOf(found), FlaggedWord(color)) << "index " << index;
  }
}

}  // namespace
