/*
 * Tests how colours are looked up by index and how a colour is turned back into an index. One test
 * uses a workbook without a palette record and expects the built-in colours; the other reads a
 * real file and compares each entry with what the Python library xlrd finds in it.
 */
#include "cellarium-engine/cells/WorkbookPalette.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"

namespace {

using officina::test::CellsWorkbook;
using officina::test::RgbWord;

TEST(WorkbookPalette, WithoutAPaletteRecord) {
  auto book = CellsWorkbook::Empty();
  DRGBValue colour{};
  DRGBValue palette[56];
  EXPECT_EQ(xls_get_color_palette(book->wb(), palette), 0u);
  EXPECT_EQ(xls_get_indexed_color(book->wb(), 0, &colour), generalErrUnknownError);
  // Green and blue are each one off pure red, yet index 10 comes back, so the match need not be
  // exact.
  EXPECT_EQ(xls_palette_color_index(book->wb(), DRGBValue{0xFF, 0xFF, 0x01, 0x01}), 10);
  EXPECT_EQ(xls_get_theme_color_by_name(book->wb(), "accent1", &colour), generalErrNotImplemented);
  xls_workbook_index_to_rgb(book->wb(), 23, &colour);
  EXPECT_EQ(RgbWord(colour), 0x808080u);
}

TEST(WorkbookPalette, AWorkbookPaletteAsAnIndependentReaderReadsIt) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string path = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/chart_bar.xls";
  officina::test::Bytes stream;
  ASSERT_TRUE(officina::test::ReadWorkbookStream(path, &stream));
  auto book = CellsWorkbook::Read(stream);
  ASSERT_NE(book, nullptr);
  std::istringstream lines(officina::test::CellsOracle("palette", path));
  uint32_t index = 0;
  std::string rgb;
  uint32_t count = 0;
  while (lines >> index >> rgb) {
    const uint32_t expected = static_cast<uint32_t>(std::stoul(rgb, nullptr, 16));
    DRGBValue colour{};
    // This call counts palette entries from 0 while the file's colour indexes start at 8: index 8
    // is entry 0 and index 63 is entry 55.
    ASSERT_EQ(xls_get_indexed_color(book->wb(), index - 8, &colour), 0u);
    EXPECT_EQ(RgbWord(colour), expected) << index;
    EXPECT_EQ(colour.flag, 0xFF);
    xls_workbook_index_to_rgb(book->wb(), index, &colour);
    EXPECT_EQ(RgbWord(colour), expected) << index;
    // The colour's own index comes back, or an earlier index of the same colour.
    const uint16_t found = xls_palette_color_index(book->wb(), colour);
    DRGBValue back{};
    xls_workbook_index_to_rgb(book->wb(), found, &back);
    EXPECT_EQ(RgbWord(back), expected);
    // Where two entries hold the same colour, the lower index wins.
    EXPECT_LE(found, index);
    ++count;
  }
  // Without this count an empty answer from the reader would skip the loop and pass.
  EXPECT_EQ(count, 56u);
  DRGBValue colour{};
  // Entry 56 is the first one past the end.
  EXPECT_EQ(xls_get_indexed_color(book->wb(), 56, &colour), generalErrUnknownError);
}

}  // namespace
