#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/chart/ChartInsert.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "cellarium-engine/structure/tests/StructureTestOps.h"
#include "testsupport/LibreOffice.h"

namespace {

using save_test::Book;
using save_test::Corpus;
using save_test::HaveCorpus;
using namespace structure_test;  // NOLINT: the row and column edits by name

constexpr const char* kMade = "(made)";  // the workbook MadeRowSeriesChart builds

// A row or column edit of a workbook with charts, and what the saved file's series then hold, as
// chart_points_oracle.py prints them: "chart series values count" with values as
// "sheet!first_row,first_column:last_row,last_column" or #REF!, and LibreOffice's reading of the
// same series as "chart series formula points" ("" where it is not checked).
struct PointsCase {
  const char* file;  // a LibreOffice-made fixture, a corpus file or kMade
  bool corpus;
  Op op;
  uint32_t first, count;
  std::vector<std::string> series;
  std::vector<std::string> libreoffice;
};

const PointsCase kPointsCases[] = {
    // Series down columns B and C, rows 2 to 5, categories in A.
    {"chart_line.xls", false, kDeleteRows, 2, 1, {"0 0 0!1,1:3,1 3", "0 1 0!1,2:3,2 3"},
     {"0 0 Data!$B$2:$B$4 3", "0 1 Data!$C$2:$C$4 3"}},
    {"chart_line.xls", false, kInsertRows, 3, 2, {"0 0 0!1,1:6,1 6", "0 1 0!1,2:6,2 6"},
     {"0 0 Data!$B$2:$B$7 6", "0 1 Data!$C$2:$C$7 6"}},
    {"chart_bar.xls", false, kDeleteRows, 1, 2, {"0 0 0!1,1:2,1 2", "0 1 0!1,2:2,2 2"},
     {"0 0 Data!$B$2:$B$3 2", "0 1 Data!$C$2:$C$3 2"}},
    {"chart_bar.xls", false, kDeleteColumns, 1, 1, {"0 0 #REF! 1", "0 1 0!1,1:4,1 4"}, {}},
    // Rows of the data block and rows below it: the points stay.
    {"chart_pie.xls", false, kInsertRows, 1, 1, {"0 0 0!2,1:5,1 4", "0 1 0!2,2:5,2 4"},
     {"0 0 Data!$B$3:$B$6 4", "0 1 Data!$C$3:$C$6 4"}},
    {"chart_pie.xls", false, kDeleteRows, 6, 3, {"0 0 0!1,1:4,1 4", "0 1 0!1,2:4,2 4"}, {}},
    // Two charts over D2:D10 and C2:D10 whose cached values are written.
    {"44010-TwoCharts.xls", true, kDeleteRows, 2, 2, {"0 0 0!1,3:7,3 7", "1 0 0!1,2:7,2 7", "1 1 0!1,3:7,3 7"},
     {"0 0 auto_1!$D$2:$D$8 7", "1 0 auto_1!$C$2:$C$8 7", "1 1 auto_1!$D$2:$D$8 7"}},
    {"44010-TwoCharts.xls", true, kInsertRows, 5, 1, {"0 0 0!1,3:10,3 10", "1 0 0!1,2:10,2 10", "1 1 0!1,3:10,3 10"},
     {}},
    {"44010-TwoCharts.xls", true, kDeleteColumns, 2, 1, {"0 0 0!1,2:9,2 9", "1 0 #REF! 1", "1 1 0!1,2:9,2 9"}, {}},
    // Series along rows 2 to 4 of B2:D4, with cached values: the deleted series keeps one point of
    // value 1, the series below it move up.
    {kMade, false, kDeleteRows, 2, 1, {"0 0 0!1,1:1,3 3", "0 1 #REF! 1", "0 2 0!2,1:2,3 3"}, {}},
    {kMade, false, kDeleteColumns, 2, 1, {"0 0 0!1,1:1,2 2", "0 1 0!2,1:2,2 2", "0 2 0!3,1:3,2 2"}, {}},
};

// A workbook whose chart sheet shows B2:D4 of its first sheet as three line series along rows.
BrmResult MadeRowSeriesChart(Book* book) {
  BrmResult rc = book->Create();
  for (uint32_t row = 1; row <= 3 && rc == NO_ERROR; ++row) {
    for (uint32_t column = 1; column <= 3 && rc == NO_ERROR; ++column) {
      rc = book->WriteNumber(0, column, row, 10.0 * row + column);
    }
  }
  if (rc != NO_ERROR) return rc;
  current_wb_scope scope(book->wb);
  cel_xls_write_chart_data_t d{};
  cel_chart_set_write_data_type(&d, CHART_TYPE_LINE);
  d.range.first = xls_cell_ref_t{book->Sheet(0), 1, 1, 0, 0};
  d.range.second = xls_cell_ref_t{book->Sheet(0), 3, 3, 0, 0};
  d.direction = CHART_SERIES_IN_ROWS;
  rc = cel_chart_autogen_series(&d);
  if (rc == NO_ERROR) rc = xls_insert_new_chart(book->wb, &d, nullptr);
  cel_chart_free_write_data(&d);
  return rc;
}

std::vector<std::string> Lines(const std::string& out, const std::string& kind, const std::string& file) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  const std::string prefix = kind + " " + file + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

// Rows and columns deleted or inserted under charts: the saved SERIES counts and cached values agree
// with the moved series links (python3-olefile and python3-xlrd), and LibreOffice reads each series'
// range and point count back.
TEST(StructureEdit, ChartPointsFollowTheirCells) {
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> saved;
  std::vector<const PointsCase*> cases;
  for (const PointsCase& c : kPointsCases) {
    const std::string name = std::to_string(cases.size()) + "-" + (c.file == kMade ? "made.xls" : c.file);
    SCOPED_TRACE(name);
    Book book;
    if (c.file == kMade) {
      ASSERT_EQ(MadeRowSeriesChart(&book), NO_ERROR);
    } else {
      if (c.corpus && !HaveCorpus(c.file)) continue;
      const std::string path =
          c.corpus ? Corpus(c.file) : officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/" + c.file;
      ASSERT_EQ(book.Open(path), NO_ERROR);
    }
    ASSERT_EQ(Apply(book.Sheet(0), c.op, c.first, c.count), NO_ERROR);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(book.Save(true, &bytes), NO_ERROR);
    saved.push_back(dir + "/" + name);
    ASSERT_TRUE(officina::test::WriteFileBytes(saved.back(), bytes));
    cases.push_back(&c);
  }
  const bool office = officina::test::LibreOfficeAvailable();
  const std::string converted =
      office ? officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx") : dir;
  std::vector<std::string> args{converted.empty() ? dir : converted};
  args.insert(args.end(), saved.begin(), saved.end());
  std::string out;
  ASSERT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/structure/tests/chart_points_oracle.py", args, &out),
            0)
      << out;
  size_t checked_by_office = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string name = saved[k].substr(dir.size() + 1);
    SCOPED_TRACE(name);
    EXPECT_EQ(Lines(out, "SERIES", name), cases[k]->series);
    EXPECT_EQ(Lines(out, "BAD", name), std::vector<std::string>{});
    if (!office || cases[k]->libreoffice.empty()) continue;
    EXPECT_EQ(Lines(out, "LO", name), cases[k]->libreoffice);
    ++checked_by_office;
  }
  std::printf("chart points: %zu edits checked with olefile and xlrd, %zu read back by LibreOffice%s\n",
              cases.size(), checked_by_office, office ? "" : " (LibreOffice absent)");
}

}  // namespace
