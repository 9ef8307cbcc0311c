// A workbook with charts opened through the entry points, data cells edited and the workbook saved in
// place with cel_save_file: python3-openpyxl finds the charts with their series references intact and
// their cached values following the edited cells, and so does it in LibreOffice's conversion of the
// saved file.
#include <string>
#include <vector>

#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "testsupport/LibreOffice.h"

namespace {

using entry_test::U16;
using entry_test::Wide;

struct Edit {
  cel_cell_reference cell;
  const char* text;
};

// chartsheet.lo.xlsx of the chart fixtures, as LibreOffice stores it: on sheet "Data" a line chart of
// South (C2:C5), and on sheet "Chart1" a column chart of North, South and East (B, C and D).
// After the edits: North's January is 55, South's February 99.
const char kExpected[] =
    "C 44617461 worksheet lineChart standard - -\n"
    "S Data!$C$2:$C$5 Data!$A$2:$A$5 20,99,16,22\n"
    "C 436861727431 worksheet barChart clustered col 4f6e20697473206f776e207368656574\n"
    "S Data!$B$2:$B$5 Data!$A$2:$A$5 55,12,15,11\n"
    "S Data!$C$2:$C$5 Data!$A$2:$A$5 20,99,16,22\n"
    "S Data!$D$2:$D$5 Data!$A$2:$A$5 30,28,26,24\n";

TEST(CelSavedCharts, EditedCellsReachTheChartsOfASavedWorkbook) {
  if (!officina::test::PythonHasModules({"openpyxl"})) GTEST_SKIP() << "python3-openpyxl absent: skipped";
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  const std::string docs = officina::test::MakeTempDir();
  const std::string path = docs + "/charts.xlsx";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(tests + "charts/chartsheet.lo.xlsx", &bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));

  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(officina::test::MakeTempDir())), &file));
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, nullptr));
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  const Edit edits[] = {{{1, 1}, "55"}, {{2, 2}, "99"}};  // B2, C3
  for (const Edit& edit : edits) {
    ASSERT_EQ(0u, cel_select_cell(file, &edit.cell));
    const std::u16string text = Wide(edit.text);
    int32_t error[2] = {0, 0};
    ASSERT_EQ(0u, cel_set_cell_contents(file, U16(text), int32_t(text.size()), error)) << edit.text;
  }
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  cel_release_file_instance(&file);

  std::vector<std::string> files = {path};
  if (officina::test::LibreOfficeAvailable()) {
    const std::string converted = officina::test::LibreOfficeStore({path}, "Calc MS Excel 2007 XML", "xlsx");
    ASSERT_FALSE(converted.empty()) << "LibreOffice could not store the saved workbook";
    files.push_back(converted + "/charts.xlsx");
  } else {
    std::printf("%s: the saved workbook was read by openpyxl only\n", officina::test::kLibreOfficeAbsent);
  }
  std::vector<std::string> args = {"--cached"};
  args.insert(args.end(), files.begin(), files.end());
  std::string listing;
  ASSERT_EQ(0, officina::test::RunPython(tests + "saved_charts_check.py", args, &listing)) << listing;
  for (const std::string& saved : files) {
    const std::string head = "F " + saved + "\n";
    const size_t at = listing.find(head);
    ASSERT_NE(at, std::string::npos) << listing;
    const size_t end = listing.find("\nF ", at);
    const std::string block = listing.substr(at + head.size(), end == std::string::npos ? std::string::npos
                                                                                         : end + 1 - at - head.size());
    EXPECT_EQ(block, kExpected) << saved;
  }
}

}  // namespace
