// Edits made through the entry points, saved with cel_save_file and read back by python3-xlrd:
// sheet names in order, row heights and column widths, hidden rows and columns; and the row labels'
// positions against the heights xlrd reads, through the view's twips-to-pixels arithmetic.
#include <map>
#include <sstream>
#include <string>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"
#include "cellarium-engine/view/CELState.h"

namespace {

using namespace entry_test;

// Per listed sheet: its name, then "row <index> <height twips> <hidden>" for every row record, then
// "col <index> <width> <hidden>" for every column record, and "default <twips>".
const char* const kSavedEditsXlrdScript =
    "import sys, xlrd\n"
    "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
    "for s in b.sheets():\n"
    "    print('sheet', s.name)\n"
    "    print('default', s.default_row_height if s.default_row_height is not None else 255)\n"
    "    for r, i in sorted(s.rowinfo_map.items()):\n"
    "        print('row', r, i.height, int(i.hidden))\n"
    "    for c, i in sorted(s.colinfo_map.items()):\n"
    "        print('col', c, i.width, int(i.hidden))\n"
    "    print('frozen', int(s.panes_are_frozen), s.vert_split_pos, s.horz_split_pos)\n"
    "    print('column0', ' '.join(str(s.cell_value(r, 0)) for r in range(min(s.nrows, 10))))\n";

struct SheetFacts {
  std::string name;
  uint32_t default_height = 255;
  std::map<int, std::pair<int, int>> rows, columns;  // index -> size, hidden
  int frozen = 0, column_split = 0, row_split = 0;
  std::string column0;  // the values of the first ten rows of column A
};

std::vector<SheetFacts> ReadWithXlrd(const std::string& path) {
  std::string out;
  EXPECT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", kSavedEditsXlrdScript, path}, &out)) << out;
  std::vector<SheetFacts> sheets;
  std::istringstream lines(out);
  std::string word;
  while (lines >> word) {
    if (word == "sheet") {
      sheets.emplace_back();
      std::getline(lines >> std::ws, sheets.back().name);
    } else if (word == "default") {
      lines >> sheets.back().default_height;
    } else if (word == "frozen") {
      lines >> sheets.back().frozen >> sheets.back().column_split >> sheets.back().row_split;
    } else if (word == "column0") {
      // An empty sheet has an empty list: the line's own end must not be skipped.
      std::string& values = sheets.back().column0;
      std::getline(lines, values);
      if (!values.empty() && values[0] == ' ') values.erase(0, 1);
    } else {
      int index = 0, size = 0, hidden = 0;
      lines >> index >> size >> hidden;
      (word == "row" ? sheets.back().rows : sheets.back().columns)[index] = {size, hidden};
    }
  }
  return sheets;
}

class SavedEdits : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd absent: skipped";
  }
};

TEST_F(SavedEdits, XlrdReadsTheEditsBack) {
  uint32_t signature[2] = {0, 0};
  const std::u16string name = u"Renamed";
  ASSERT_EQ(0u, cel_rename_sheet(file, kMerged, U16(name), 7));
  ASSERT_EQ(0u, cel_resize_row(file, 1, 20));
  ASSERT_EQ(0u, cel_resize_column(file, 2, 15));
  const std::vector<SheetFacts> before = ReadWithXlrd(path);
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const std::vector<SheetFacts> after = ReadWithXlrd(path);
  ASSERT_EQ(4u, after.size());
  const char* names[] = {"Data", "Renamed", "Frozen", "Protected"};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(names[k], after[k].name);
  const SheetFacts& data = after[0];
  const uint32_t expected_height =
      before[0].rows.at(1).first + cel_pixels_to_twips(20, 72, 100);
  EXPECT_EQ(static_cast<int>(expected_height), data.rows.at(1).first);
  EXPECT_GT(data.columns.at(2).first, before[0].columns.at(2).first);
  EXPECT_EQ(1, data.rows.at(3).second) << "the hidden row stays hidden";
  EXPECT_EQ(1, data.columns.at(5).second) << "the hidden column stays hidden";
}

TEST_F(SavedEdits, HiddenFrozenAndSorted) {
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_hide_rows(file, 8, 9));
  ASSERT_EQ(0u, cel_hide_columns(file, 7, 7));
  ASSERT_EQ(0u, cel_unhide_columns(file, 5, 5));
  ASSERT_EQ(0u, cel_set_active_sheet(file, kFrozen));
  ASSERT_EQ(0u, cel_freeze_rows(file, 0, 1));
  ASSERT_EQ(0u, cel_freeze_columns(file, 0, 0));
  const cel_cell_reference a1 = Ref(0, 0), c10 = Ref(2, 9);
  ASSERT_EQ(0u, cel_select_area(file, &a1, &c10));
  ASSERT_EQ(0u, cel_sort_descending(file, 0));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const std::vector<SheetFacts> after = ReadWithXlrd(path);
  ASSERT_EQ(4u, after.size());
  EXPECT_EQ(1, after[0].rows.at(8).second);
  EXPECT_EQ(1, after[0].rows.at(9).second);
  EXPECT_EQ(1, after[0].columns.at(7).second);
  EXPECT_EQ(0, after[0].columns.count(5) != 0 ? after[0].columns.at(5).second : 0);
  const SheetFacts& frozen = after[2];
  EXPECT_EQ(1, frozen.frozen);
  EXPECT_EQ(1, frozen.column_split);
  EXPECT_EQ(2, frozen.row_split);
  EXPECT_EQ("27.0 24.0 21.0 18.0 15.0 12.0 9.0 6.0 3.0 0.0", frozen.column0);
}

TEST_F(SavedEdits, RowLabelsFollowTheHeightsXlrdReads) {
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_resize_row(file, 4, 11));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const SheetFacts data = ReadWithXlrd(path).at(0);
  int32_t left = 0, top = 0, width = 0, height = 0;
  const cel_cell_reference row20 = Ref(0, 19);
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kData, &row20, &left, &top, &width, &height));
  int32_t count = 0;
  cel_label_info* labels = nullptr;
  ASSERT_EQ(0u, cel_get_row_label_info(file, kData, 0, top, &count, &labels));
  uint32_t twips = 0;
  int32_t at = 0;
  for (int32_t row = 0; row <= 20; ++row) {
    const auto found = data.rows.find(row);
    const bool hidden = found != data.rows.end() && found->second.second != 0;
    if (!hidden) {
      ASSERT_LT(at, count);
      EXPECT_EQ(row, labels[at].index);
      EXPECT_EQ(static_cast<int32_t>(cel_twips_to_pixels(twips, 72, 100)), labels[at].position) << "row " << row;
      ++at;
    }
    if (!hidden) twips += found != data.rows.end() ? found->second.first : data.default_height;
  }
  EXPECT_EQ(count, at);
  cel_release_label_info(count, &labels);
}

}  // namespace

namespace {

TEST_F(SavedEdits, StructureEditsReachTheSavedFile) {
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_delete_cols(file, 0, 1));
  ASSERT_EQ(0u, cel_insert_rows(file, 0, 2));
  ASSERT_EQ(0u, cel_insert_sheet(file, 1));
  ASSERT_EQ(0u, cel_delete_sheet(file, 3));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const std::vector<SheetFacts> after = ReadWithXlrd(path);
  ASSERT_EQ(4u, after.size());
  const char* names[] = {"Data", "Sheet1", "Merged", "Protected"};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(names[k], after[k].name);
  const SheetFacts& data = after[0];
  EXPECT_EQ(0u, data.column0.rfind("  2.0 x", 0)) << "column B moved to A, below two new rows: " << data.column0;
  EXPECT_EQ(1, data.rows.at(5).second) << "the hidden row moved down by two";
  EXPECT_EQ(1, data.columns.at(4).second) << "the hidden column moved left by one";
}

}  // namespace

namespace {

// Every row record of the first sheet as xlrd reads it: "<row> <height> <hidden> <custom height>";
// a record that only says the row has the sheet's default height is the same as none.
std::string RowRecords(const std::string& path) {
  const char* script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
      "for r, i in sorted(s.rowinfo_map.items()):\n"
      "    if i.has_default_height and not i.hidden and not i.height_mismatch:\n"
      "        continue\n"
      "    print(r, i.height, int(i.hidden), int(i.height_mismatch))\n";
  std::string out;
  EXPECT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", script, path}, &out)) << out;
  return out;
}

// A resize taken back leaves each row as it was: a height of its own that was not set by hand stays
// soft (so later refits still change it), a hard one stays hard.
TEST_F(SavedEdits, UndoingAResizeGivesEachRowItsHeightAndFlagsBack) {
  uint32_t signature[2] = {0, 0};
  {
    // Row 3 gets a height of its own that no one set by hand, as a refit gives it.
    current_wb_scope scope(file->workbook);
    ASSERT_EQ(0u, xls_set_row_height(xls_sheet_handle(file->workbook, kData), 2, 400, false));
  }
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const std::string before = RowRecords(path);
  ASSERT_NE(std::string::npos, before.find("2 400 0 0\n")) << before;
  ASSERT_NE(std::string::npos, before.find("5 1440 0 1\n")) << before;
  struct Case {
    const char* name;
    int32_t row;
  };
  const Case cases[] = {{"the sheet's height", 1}, {"a soft height of its own", 2}, {"a hard height", 5},
                        {"a row without a record", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0u, cel_resize_row(file, c.row, 20));
    ASSERT_EQ(0u, cel_undo(file));
  }
  ASSERT_EQ(0u, cel_save_file(file, signature));
  EXPECT_EQ(before, RowRecords(path));
}

// Hidden rows, resized and the resize undone, come back hidden with the height they had when shown,
// soft or hard, on both formats: the saved rows read by python3-xlrd or python3-openpyxl are those of
// the save before, and each row shows its old height again once shown.
class HiddenRowResize : public BothFixturesTest {};

std::string SavedRows(uint32_t format, const std::string& path) {
  if (format == CEL_FORMAT_XLS) return RowRecords(path);
  const char* script =
      "import sys, warnings, openpyxl\n"
      "warnings.simplefilter('ignore')\n"
      "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for r, d in sorted(s.row_dimensions.items()):\n"
      "    if d.height is None and not d.hidden:\n"
      "        continue\n"
      "    print(r - 1, d.height, int(bool(d.hidden)), int(bool(d.customHeight)))\n";
  std::string out;
  EXPECT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", script, path}, &out)) << out;
  return out;
}

TEST_P(HiddenRowResize, UndoGivesTheRowItsHeightAndKeepsItHidden) {
  if (!officina::test::PythonHasModules({GetParam() == CEL_FORMAT_XLS ? "xlrd" : "openpyxl"})) {
    GTEST_SKIP() << "no python3 oracle: skipped";
  }
  uint32_t signature[2] = {0, 0};
  const struct {
    const char* name;
    int32_t row;
  } cases[] = {{"the sheet's height", 3}, {"a soft height of its own", 2}, {"a hard height", 5}};
  std::vector<uint32_t> shown;
  {
    current_wb_scope scope(file->workbook);
    xls_sheet_t* data = xls_sheet_handle(file->workbook, kData);
    ASSERT_EQ(0u, xls_set_row_height(data, 2, 400, false));
    for (const auto& c : cases) {
      ASSERT_EQ(0u, xls_hide_row(data, uint32_t(c.row), false));
      shown.push_back(xls_get_row_height(data, uint32_t(c.row), nullptr));
      ASSERT_EQ(0u, xls_hide_row(data, uint32_t(c.row), true));
    }
  }
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const std::string before = SavedRows(GetParam(), path);
  ASSERT_NE(std::string::npos, before.find("5 ")) << before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0u, cel_resize_row(file, c.row, 20));
    current_wb_scope scope(file->workbook);
    EXPECT_TRUE(xls_is_row_hidden(xls_sheet_handle(file->workbook, kData), uint32_t(c.row))) << "resized";
  }
  for (size_t k = 0; k < 3; ++k) ASSERT_EQ(0u, cel_undo(file));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  EXPECT_EQ(before, SavedRows(GetParam(), path));
  current_wb_scope scope(file->workbook);
  xls_sheet_t* data = xls_sheet_handle(file->workbook, kData);
  for (size_t k = 0; k < 3; ++k) {
    const uint32_t row = uint32_t(cases[k].row);
    EXPECT_TRUE(xls_is_row_hidden(data, row)) << cases[k].name;
    ASSERT_EQ(0u, xls_hide_row(data, row, false));
    EXPECT_EQ(shown[k], xls_get_row_height(data, row, nullptr)) << cases[k].name;
  }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, HiddenRowResize, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX), FormatName);

}  // namespace
