// Office Open XML workbooks through the shared library, as the program uses them: open, show every
// sheet, read and edit cells, undo, close; every corpus .xlsx opens or is refused with a code.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::FilesIn;
using officina::test::Wide;
using officina::test::U16;

// Runs .xlsx workbooks through the library's C interface, from opening to closing. The fixture
// gives each test an instance with a working directory of its own, and TearDown closes the
// document, releases the instance and then expects that directory to be empty. One test edits a
// sample workbook and undoes the edits; the other opens the whole corpus with a single instance
// and tallies the refusals by code. Both skip when the corpus is absent.
std::string Narrow(const uint16_t* text, uint16_t length) {
  std::string out;
  for (uint16_t k = 0; k < length && text[k] != 0; ++k) out += text[k] < 128 ? static_cast<char>(text[k]) : '?';
  return out;
}

class CelOpenXlsx : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the instance is created, and to a new empty directory.
    setenv("OFFICINA_FALLBACK_FONT_DIR", officina::test::MakeTempDir().c_str(), 1);
    work = officina::test::MakeTempDir();
    ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  }
  void TearDown() override {
    cel_close_file(file);
    cel_release_file_instance(&file);
    EXPECT_TRUE(FilesIn(work).empty()) << "working files left behind";
  }
  // Reads a cell as shown, or its formula text when contents is true. It selects the cell first,
  // so each read moves the selection, and an edit that follows needs a selection of its own.
  std::string Value(int32_t column, int32_t row, bool contents = false) {
    cel_cell_reference cell{column, row};
    if (cel_select_cell(file, &cell) != 0) return "<no cell>";
    uint16_t buffer[256] = {};
    uint16_t capacity = 256;
    // capacity goes in as the buffer's size and afterwards bounds the text that Narrow reads.
    const cel_result rc = contents ? cel_get_cell_contents(file, buffer, &capacity) : cel_get_cell_value(file, buffer, &capacity);
    return rc == 0 ? Narrow(buffer, capacity) : "<error>";
  }

  std::string work;
  cel_file* file = nullptr;
};

TEST_F(CelOpenXlsx, OpensShowsEditsAndUndoes) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent: skipped";
  const std::string path = corpus + "/spreadsheet/SampleSS.xlsx";
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, nullptr));
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  ASSERT_GT(sheets, 0);
  for (int32_t k = 0; k < sheets; ++k) {
    ASSERT_EQ(0u, cel_set_active_sheet(file, k)) << k;
    EXPECT_EQ(0u, cel_render_sheet(file, 0, 0, 0)) << k;
  }
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  const std::string before = Value(0, 0);
  EXPECT_NE(before, "<error>");
  // An edit of an empty cell, a formula over it, and the undo of both.
  cel_cell_reference far{5, 40};
  // References count from zero: column 5, row 40 is F41, the cell the formula below names.
  ASSERT_EQ(0u, cel_select_cell(file, &far));
  const std::u16string number = u"21";
  ASSERT_EQ(0u, cel_set_cell_contents(file, U16(number), static_cast<int32_t>(number.size()), nullptr));
  cel_cell_reference next{5, 41};
  ASSERT_EQ(0u, cel_select_cell(file, &next));
  const std::u16string formula = u"=F41*2";
  ASSERT_EQ(0u, cel_set_cell_contents(file, U16(formula), static_cast<int32_t>(formula.size()), nullptr));
  // The formula stands in F42 and reads the 21 just entered: 21 * 2 = 42.
  EXPECT_EQ(Value(5, 41), "42");
  EXPECT_EQ(Value(5, 41, true), "=F41*2");
  EXPECT_EQ(0u, cel_render_sheet(file, 0, 0, 0));
  // The first undo takes back the formula in F42, the second the 21 in F41, which must then read
  // empty.
  ASSERT_EQ(0u, cel_undo(file));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ(Value(5, 40), "");
  EXPECT_EQ(Value(0, 0), before);
}

// Every corpus .xlsx opens or is refused with a code, and leaves nothing behind.
TEST_F(CelOpenXlsx, CorpusEveryWorkbookOpensOrIsRefusedCleanly) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".xlsx", ".xlsm"});
  if (files.empty()) GTEST_SKIP() << "corpus absent: skipped";
  size_t opened = 0;
  std::map<cel_result, size_t> refused;
  for (const std::string& path : files) {
    // The instance is reused for each file, so a refused open must leave it able to open the next.
    const cel_result rc = cel_open_file(file, U16(Wide(path)), nullptr, nullptr);
    if (rc == 0) {
      ++opened;
      int32_t sheets = 0;
      EXPECT_EQ(0u, cel_get_sheet_count(file, &sheets)) << path;
      for (int32_t k = 0; k < sheets; ++k) {
        // A sheet that cannot be made active is passed over; one that can must render.
        if (cel_set_active_sheet(file, k) == 0) EXPECT_EQ(0u, cel_render_sheet(file, 0, 0, 0)) << path;
        Value(0, 0);
      }
      cel_close_file(file);
    } else {
      ++refused[rc];
    }
    // Checked after the close or the refusal, so a leftover is reported against the file that
    // caused it.
    EXPECT_TRUE(FilesIn(work).empty()) << path;
  }
  std::string summary;
  for (const auto& [code, count] : refused) {
    char line[48];
    // At most 32 characters: a space, ten for the code, a colon and up to 20 digits of a 64-bit
    // count.
    std::snprintf(line, sizeof line, " 0x%08X:%zu", code, count);
    summary += line;
  }
  std::printf("cel_open_file .xlsx: %zu files, %zu opened, refused:%s\n", files.size(), opened, summary.c_str());
}

}  // namespace
