// Edits made through the entry points, saved with cel_save_file and read back by python3-xlrd:
// sheet names in order, row heights and column widths, hidden rows and columns; and the row labels'
// positions against the heights xlrd reads, through the view's twips-to-pixels arithmetic.
#include <map>
#include <sstream>
#include <string>

#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/view/CELState.h"

namespace {

using namespace entry_test;

// Per listed sheet: its name, then "row <index> <height twips> <hidden>" for every row record, then
// "col <index> <width> <hidden>" for every column record, and "default <twips>".
const char* const kXlrdScript =
    "import sys, xlrd\n"
    "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
    "for s in b.sheets():\n"
    "    print('sheet', s.name)\n"
    "    print('default', s.default_row_height if s.default_row_height is not None else 255)\n"
    "    for r, i in sorted(s.rowinfo_map.items()):\n"
    "        print('row', r, i.height, int(i.hidden))\n"
    "    for c, i in sorted(s.colinfo_map.items()):\n"
    "        print('col', c, i.width, int(i.hidden))\n";

struct SheetFacts {
  std::string name;
  uint32_t default_height = 255;
  std::map<int, std::pair<int, int>> rows, columns;  // index -> size, hidden
};

std::vector<SheetFacts> ReadWithXlrd(const std::string& path) {
  std::string out;
  EXPECT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", kXlrdScript, path}, &out)) << out;
  std::vector<SheetFacts> sheets;
  std::istringstream lines(out);
  std::string word;
  while (lines >> word) {
    if (word == "sheet") {
      sheets.emplace_back();
      std::getline(lines >> std::ws, sheets.back().name);
    } else if (word == "default") {
      lines >> sheets.back().default_height;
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
