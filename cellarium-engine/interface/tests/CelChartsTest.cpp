// Chart entry points: chart-info objects and their accessors over the entry-point workbook, and
// every chart of the corpus's binary workbooks described through them.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestFiles.h"
#include "testsupport/TestText.h"

namespace {

using entry_test::EntryTest;
using entry_test::kInvalid;
using entry_test::kNull;
using entry_test::U16;
using entry_test::Wide;

using officina::test::Narrow;

std::string Title(cel_result (*get)(cel_chart_info*, uint16_t*, uint16_t*), cel_chart_info* info) {
  uint16_t buffer[256] = {};
  uint16_t capacity = 255;
  EXPECT_EQ(0u, get(info, buffer, &capacity));
  return Narrow(buffer);
}

// A new chart's description over first..last of a sheet: its type, series by rows (0) or columns (1).
void NewChartInfo(cel_file* file, int32_t sheet, int32_t type, int32_t direction, const cel_cell_reference& first,
                  const cel_cell_reference& last, cel_chart_info** info) {
  ASSERT_EQ(0u, cel_chart_create_chart_info(file, sheet, info));
  ASSERT_EQ(0u, cel_chart_set_type(*info, type));
  ASSERT_EQ(0u, cel_chart_set_series_direction(*info, direction));
  ASSERT_EQ(0u, cel_chart_set_data_range(*info, sheet, sheet, &first, &last));
}

using officina::test::CopyFile;

// Opens a copy of source made at copy, so that saving never touches the original; a failed copy
// answers the not-found code.
cel_result CopyAndOpen(cel_file* file, const std::string& source, const std::string& copy,
                       uint32_t* signature = nullptr) {
  if (!CopyFile(source, copy)) return generalErrFileNotOpen;
  return cel_open_file(file, U16(Wide(copy)), nullptr, signature);
}

// Saves the open workbook at path and closes it, saved or not.
cel_result SaveAndClose(cel_file* file, const std::string& path) {
  uint32_t signature[2] = {0, 0};
  const cel_result rc = cel_save_file_as(file, U16(Wide(path)), signature);
  cel_close_file(file);
  return rc;
}

class CelCharts : public EntryTest {};

TEST_F(CelCharts, DescriptionAccessors) {
  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_create_chart_info(file, entry_test::kData, &info));
  ASSERT_NE(info, nullptr);
  int32_t type = -1;
  EXPECT_EQ(kInvalid, cel_chart_set_type(info, 19));
  ASSERT_EQ(0u, cel_chart_set_type(info, 16));
  ASSERT_EQ(0u, cel_chart_get_type(info, &type));
  EXPECT_EQ(type, 16);
  ASSERT_EQ(0u, cel_chart_set_type(info, 11));
  ASSERT_EQ(0u, cel_chart_get_type(info, &type));
  EXPECT_EQ(type, 11);
  EXPECT_EQ(kInvalid, cel_chart_set_series_direction(info, 2));

  // B2:D5 by rows gives four series, by columns three.
  const cel_cell_reference b2{1, 1}, d5{3, 4};
  ASSERT_EQ(0u, cel_chart_set_series_direction(info, 0));
  ASSERT_EQ(0u, cel_chart_set_data_range(info, entry_test::kData, entry_test::kData, &b2, &d5));
  int32_t count = 0;
  ASSERT_EQ(0u, cel_chart_get_series_count(info, &count));
  EXPECT_EQ(count, 4);
  uint16_t buffer[32];
  uint16_t capacity = 31;
  ASSERT_EQ(0u, cel_chart_get_series_title(info, 3, buffer, &capacity));
  EXPECT_EQ(Narrow(buffer), "Series 4");
  ASSERT_EQ(0u, cel_chart_set_series_direction(info, 1));
  ASSERT_EQ(0u, cel_chart_set_data_range(info, entry_test::kData, entry_test::kData, &b2, &d5));
  ASSERT_EQ(0u, cel_chart_get_series_count(info, &count));
  EXPECT_EQ(count, 3);
  uint8_t rgb[3];
  EXPECT_EQ(kInvalid, cel_chart_get_series_color(info, 3, rgb));
  EXPECT_EQ(kInvalid, cel_chart_get_series_title(info, 3, buffer, &capacity));
  const cel_cell_reference outside{256, 0};
  EXPECT_EQ(kInvalid, cel_chart_set_data_range(info, entry_test::kData, entry_test::kData, &b2, &outside));
  EXPECT_EQ(kInvalid, cel_chart_set_data_range(info, 99, entry_test::kData, &b2, &d5));

  int32_t first_sheet = -1, last_sheet = -1;
  cel_cell_reference first{}, last{};
  ASSERT_EQ(0u, cel_chart_get_data_range(info, &first_sheet, &first, &last_sheet, &last));
  EXPECT_EQ(first_sheet, entry_test::kData);
  EXPECT_EQ(last.column, 3);
  EXPECT_EQ(last.row, 4);
  EXPECT_EQ(kNull, cel_chart_get_data_range(info, &first_sheet, nullptr, &last_sheet, &last));

  const std::u16string title = Wide("Sales by month");
  ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
  EXPECT_EQ(Title(cel_chart_get_title, info), "Sales by month");
  EXPECT_EQ(Title(cel_chart_get_xaxis_title, info), "");
  uint16_t small[5];
  uint16_t small_capacity = 4;
  ASSERT_EQ(0u, cel_chart_get_title(info, small, &small_capacity));
  EXPECT_EQ(Narrow(small), "Sale");
  EXPECT_EQ(small_capacity, 14);

  ASSERT_EQ(0u, cel_chart_release_chart_info(&info));
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(kNull, cel_chart_release_chart_info(nullptr));
}

TEST_F(CelCharts, ChartSheetsAndWorksheets) {
  const int32_t chart_sheet = AddChartSheet();
  int32_t is_chart = -1;
  ASSERT_EQ(0u, cel_chart_is_chart_sheet(file, chart_sheet, &is_chart));
  EXPECT_EQ(is_chart, 1);
  ASSERT_EQ(0u, cel_chart_is_chart_sheet(file, entry_test::kData, &is_chart));
  EXPECT_EQ(is_chart, 0);
  cel_chart_info* info = nullptr;
  EXPECT_EQ(kInvalid, cel_chart_get_chart_info(file, entry_test::kData, &info));
  EXPECT_EQ(info, nullptr);
  int32_t count = -1;
  ASSERT_EQ(0u, cel_chart_embedded_chart_count(file, entry_test::kData, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(kInvalid, cel_chart_get_embedded_chart_info(file, entry_test::kData, 0, &info));
  int32_t left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ(kInvalid, cel_chart_embedded_get_anchor(file, entry_test::kData, 0, &left, &top, &width, &height));
  EXPECT_EQ(kInvalid, cel_chart_is_chart_sheet(file, 99, &is_chart));
  EXPECT_EQ(entry_test::kNoDocument, cel_chart_is_chart_sheet(empty, 0, &is_chart));
}

// Runs the chart oracle over a saved workbook: one line per chart of its LibreOffice conversion
// (sheet|element|barDir|grouping|formulas|title) and xlrd's sheet count; empty without LibreOffice.
std::vector<std::string> Oracle(const std::string& workbook, const std::string& work) {
  std::vector<std::string> lines;
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return lines;
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/interface/tests/chart_oracle.py";
  const std::string command = "/usr/bin/python3 '" + script + "' '" + workbook + "' '" + work + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  pclose(pipe);
  return lines;
}

// Where a sheet's remembered WINDOW2 position does not hold a WINDOW2 record, or where its substream
// cannot be walked from BOF to EOF: "" when every sheet is whole.
std::string BrokenSheets(xls_file* wb) {
  std::string broken;
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    const xls_sheet_t* sheet = wb->sheets[s];
    if (sheet->bof_offset == 0) continue;
    uint16_t opcode = 0, length = 0;
    if (sheet->window2_offset != 0 &&
        (cel_read_header(wb->stream, sheet->window2_offset, &opcode, &length) != NO_ERROR || opcode != BIFF_WINDOW2)) {
      broken += " sheet " + std::to_string(s) + ": no WINDOW2 where it is remembered;";
    }
    uint32_t at = sheet->bof_offset;
    for (uint32_t n = 0;; ++n) {
      if (cel_read_header(wb->stream, at, &opcode, &length) != NO_ERROR || length > kBiffMaxBody || n > 100000 ||
          (n == 0 && opcode != BIFF_BOF)) {
        broken += " sheet " + std::to_string(s) + ": substream broken at +" + std::to_string(at - sheet->bof_offset) + ";";
        break;
      }
      if (opcode == BIFF_EOF) break;
      at += kBiffHeaderSize + length;
    }
  }
  return broken;
}

// Gives a chart sheet the engine inserted a WINDOW2 before its EOF, as other programs write chart
// sheets, and remembers it as the open would.
void GiveWindow2(xls_file* wb, xls_sheet_t* sheet) {
  uint32_t at = sheet->bof_offset;
  for (;;) {
    uint16_t opcode = 0, length = 0;
    ASSERT_EQ(NO_ERROR, cel_read_header(wb->stream, at, &opcode, &length));
    if (opcode == BIFF_EOF) break;
    at += kBiffHeaderSize + length;
  }
  const uint8_t window2[kBiffHeaderSize + 18] = {0x3E, 0x02, 18, 0, 0xA0, 0x06};
  uint32_t cursor = at;
  ASSERT_EQ(NO_ERROR, insert_at_cursor(biff_stream_diff(wb->stream), window2, sizeof window2, &cursor));
  ASSERT_EQ(NO_ERROR, xls_shift_stream_positions(wb, at, int32_t(sizeof window2)));
  sheet->window2_offset = at;
  for (size_t k = 0; k < sizeof sheet->window2 / sizeof sheet->window2[0]; ++k) {
    sheet->window2[k] = uint16_t(window2[4 + 2 * k] | window2[5 + 2 * k] << 8);
  }
}

// A chart sheet's WINDOW2 lies among the chart records an edit writes anew, and the sheet is selected
// for the edit and deselected after it, there. Edits that grow, shrink or keep the records before it,
// of chart sheets that are not active, leave every sheet whole and the workbook saving; after the
// save the chart sheets know their WINDOW2 in the new file.
TEST_F(CelCharts, EditedChartSheetsKeepTheirWindow) {
  const cel_cell_reference b2{1, 1}, d5{3, 4};
  int32_t first = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &first));
  for (int k = 0; k < 2; ++k) {
    cel_chart_info* info = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewChartInfo(file, entry_test::kData, 2, 1, b2, d5, &info));
    const std::u16string title = Wide("Sales");
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    ASSERT_EQ(0u, cel_chart_insert_chart_sheet(file, entry_test::kData, info));
    cel_chart_release_chart_info(&info);
    current_wb_scope scope(file->workbook);
    ASSERT_NO_FATAL_FAILURE(GiveWindow2(file->workbook, cel_listed_sheet(file, first + k)));
  }
  ASSERT_EQ(0u, cel_set_active_sheet(file, entry_test::kData));
  ASSERT_EQ(BrokenSheets(file->workbook), "");
  struct Case {
    const char* name;
    const char* title;
    int32_t type;
  };
  const Case cases[] = {
      {"longer title", "A title much longer than the one the chart had before", 2},
      {"shorter title", "S", 2},
      {"same title, other type", "S", 14},
      {"back to a column chart", "Sales again", 2},
  };
  for (const Case& c : cases) {
    for (int32_t sheet = first; sheet < first + 2; ++sheet) {
      SCOPED_TRACE(std::string(c.name) + ", chart sheet " + std::to_string(sheet));
      cel_chart_info* info = nullptr;
      ASSERT_EQ(0u, cel_chart_get_chart_info(file, sheet, &info));
      const std::u16string title = Wide(c.title);
      ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
      ASSERT_EQ(0u, cel_chart_set_type(info, c.type));
      ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
      cel_chart_release_chart_info(&info);
      EXPECT_EQ(Active(), entry_test::kData);
      EXPECT_EQ(BrokenSheets(file->workbook), "");
    }
  }
  const std::string saved = docs + "/chart_sheets.xls";
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), signature));
  EXPECT_EQ(BrokenSheets(file->workbook), "");
  // Selecting the chart sheets writes at their WINDOW2 in the saved file.
  for (int32_t sheet : {first, first + 1, entry_test::kData}) ASSERT_EQ(0u, cel_set_active_sheet(file, sheet));
  EXPECT_EQ(BrokenSheets(file->workbook), "");
  const std::string again = docs + "/chart_sheets_again.xls";
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(again)), signature));
  cel_file* reopened = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &reopened));
  ASSERT_EQ(0u, cel_open_file(reopened, U16(Wide(again)), nullptr, nullptr));
  EXPECT_EQ(BrokenSheets(reopened->workbook), "");
  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_get_chart_info(reopened, first + 1, &info));
  EXPECT_EQ(Title(cel_chart_get_title, info), "Sales again");
  cel_chart_release_chart_info(&info);
  cel_close_file(reopened);
  cel_release_file_instance(&reopened);
}

// Every chart type inserted as a chart sheet over B2:D5 of the data sheet, one chart edited, the
// workbook saved; LibreOffice reads each chart's type, series and title back and xlrd opens the file.
TEST_F(CelCharts, InsertedAndEditedChartsSurviveSaving) {
  {
    current_wb_scope scope(file->workbook);
    xls_sheet_t* data = cel_listed_sheet(file, entry_test::kData);
    for (uint32_t column = 1; column <= 3; ++column) {
      for (uint32_t row = 1; row <= 4; ++row) {
        xls_write_cell_info cell{};
        cell.flags = kWriteValue;
        xls_value_double(&cell.value, 10.0 * row + column);
        ASSERT_EQ(NO_ERROR, xls_write_cell(data, column, row, &cell, nullptr));
      }
    }
  }
  int32_t before = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &before));
  const cel_cell_reference b2{1, 1}, d5{3, 4};
  const std::u16string title = Wide("Sales"), x_title = Wide("Quarter"), y_title = Wide("Amount");
  for (int32_t type = 0; type < 19; ++type) {
    cel_chart_info* info = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewChartInfo(file, entry_test::kData, type, 1, b2, d5, &info));
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    ASSERT_EQ(0u, cel_chart_set_xaxis_title(info, U16(x_title), int32_t(x_title.size())));
    ASSERT_EQ(0u, cel_chart_set_yaxis_title(info, U16(y_title), int32_t(y_title.size())));
    ASSERT_EQ(0u, cel_chart_insert_chart_sheet(file, entry_test::kData, info)) << type;
    cel_chart_release_chart_info(&info);
  }
  int32_t after = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &after));
  ASSERT_EQ(after, before + 19);
  uint16_t name[64];
  int32_t length = 0;
  ASSERT_EQ(0u, cel_get_sheet_title(file, before, name, 64, &length));
  EXPECT_EQ(Narrow(name), "Sales");
  ASSERT_EQ(0u, cel_get_sheet_title(file, before + 1, name, 64, &length));
  EXPECT_EQ(Narrow(name), "Sales1");
  EXPECT_EQ(Active(), after - 1);

  // The column chart described, then made a bar chart with a new title.
  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_get_chart_info(file, before + 2, &info));
  int32_t type = -1, count = 0;
  ASSERT_EQ(0u, cel_chart_get_type(info, &type));
  EXPECT_EQ(type, 2);
  ASSERT_EQ(0u, cel_chart_get_series_count(info, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Title(cel_chart_get_title, info), "Sales");
  const std::u16string edited = Wide("Edited");
  ASSERT_EQ(0u, cel_chart_set_title(info, U16(edited), int32_t(edited.size())));
  ASSERT_EQ(0u, cel_chart_set_type(info, 8));
  ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
  ASSERT_EQ(0u, cel_chart_get_type(info, &type));
  EXPECT_EQ(type, 8);
  EXPECT_EQ(Title(cel_chart_get_title, info), "Edited");
  cel_chart_release_chart_info(&info);
  EXPECT_EQ(0x0737171Cu, cel_undo(file)) << "chart commands cannot be undone";

  const std::string saved = docs + "/charts.xls";
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), signature));
  const std::vector<std::string> lines = Oracle(saved, docs);
  if (lines.empty()) GTEST_SKIP() << "LibreOffice absent: the saved charts were not read back";
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.back(), "xlrd sheets 4");
  // Chart element, bar direction and grouping by type; the last column chart became a bar chart.
  const char* const kShapes[19] = {
      "pieChart||",           "pie3DChart||",          "barChart|bar|clustered",      "bar3DChart|col|clustered",
      "barChart|col|stacked", "bar3DChart|col|stacked", "barChart|col|percentStacked", "bar3DChart|col|percentStacked",
      "barChart|bar|clustered", "bar3DChart|bar|clustered", "barChart|bar|stacked",     "bar3DChart|bar|stacked",
      "barChart|bar|percentStacked", "bar3DChart|bar|percentStacked", "lineChart||standard", "lineChart||stacked",
      "stockChart||",         "lineChart||standard",   "scatterChart||"};
  // The category (or X) axis title, then the value axis title, as LibreOffice reads them; pies have no axes.
  const char* const kAxisTitles[19] = {"", "", "Quarter;Amount", "Quarter;Amount", "Quarter;Amount", "Quarter;Amount",
                                       "Quarter;Amount", "Quarter;Amount", "Quarter;Amount", "Quarter;Amount",
                                       "Quarter;Amount", "Quarter;Amount", "Quarter;Amount", "Quarter;Amount",
                                       "Quarter;Amount", "Quarter;Amount", "Quarter;Amount", "Quarter;Amount",
                                       "Quarter;Amount"};
  for (int32_t type = 0; type < 19; ++type) {
    const std::string& line = lines[size_t(type)];
    SCOPED_TRACE(line);
    const std::string sheet = type == 0 ? "Sales" : "Sales" + std::to_string(type);
    EXPECT_EQ(line.rfind(sheet + "|" + kShapes[type] + "|", 0), 0u);
    const bool scatter = type == 18;
    EXPECT_NE(line.find(scatter ? "Data!$B$2:$B$5;Data!$C$2:$C$5" : "Data!$B$2:$B$5;\"Series 2\";Data!$C$2:$C$5"),
              std::string::npos);
    const size_t axes = line.rfind('|');
    const size_t title_at = line.rfind('|', axes - 1) + 1;
    EXPECT_EQ(line.substr(title_at, axes - title_at), type == 2 ? "Edited" : "Sales");
    EXPECT_EQ(line.substr(axes + 1), kAxisTitles[type]);
  }
}

std::string SeriesTitle(cel_chart_info* info, int32_t index) {
  uint16_t buffer[256] = {};
  uint16_t capacity = 255;
  EXPECT_EQ(0u, cel_chart_get_series_title(info, index, buffer, &capacity));
  return Narrow(buffer);
}

// A copy of LibreOffice's chart fixture (sheet Data: Name, North, South over the quarters Q1 to Q4 in
// A1:C5, and a column chart of it) opened in a new file instance over the folder.
void OpenChartFixture(const std::string& work, cel_file** file) {
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), file));
  const std::string fixture = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/chart_bar.xls";
  ASSERT_EQ(0u, CopyAndOpen(*file, fixture, work + "/chart_bar.xls"));
}

// Commits the chart as a line chart titled Edited with its second series named West, and releases it.
void MakeEditedLineChart(cel_file* file, cel_chart_info** info) {
  const std::u16string title = Wide("Edited"), renamed = Wide("West");
  ASSERT_EQ(0u, cel_chart_set_type(*info, 14));
  ASSERT_EQ(0u, cel_chart_set_title(*info, U16(title), int32_t(title.size())));
  ASSERT_EQ(0u, cel_chart_set_series_title(*info, 1, U16(renamed), int32_t(renamed.size())));
  ASSERT_EQ(0u, cel_chart_commit_chart_info(file, *info));
  cel_chart_release_chart_info(info);
}

// A chart LibreOffice made, whose series names are linked to the header cells B1 and C1, edited to a
// line chart with a new title and the second series renamed: the first name keeps its link and follows
// its cell, the second is the new text from then on.
TEST(CelChartsFixture, AnEditKeepsTheSeriesNamesItDoesNotChange) {
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenChartFixture(work, &file));
  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
  EXPECT_EQ(SeriesTitle(info, 0), "North");
  EXPECT_EQ(SeriesTitle(info, 1), "South");
  ASSERT_NO_FATAL_FAILURE(MakeEditedLineChart(file, &info));
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  for (int32_t column : {1, 2}) {
    const cel_cell_reference header{column, 0};
    const std::u16string text = column == 1 ? Wide("East") : Wide("Centre");
    ASSERT_EQ(0u, cel_select_cell(file, &header));
    ASSERT_EQ(0u, cel_set_cell_contents(file, U16(text), int32_t(text.size()), nullptr));
  }
  ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
  int32_t type = -1;
  ASSERT_EQ(0u, cel_chart_get_type(info, &type));
  EXPECT_EQ(type, 14);
  EXPECT_EQ(Title(cel_chart_get_title, info), "Edited");
  EXPECT_EQ(SeriesTitle(info, 0), "East") << "the linked name follows its cell";
  EXPECT_EQ(SeriesTitle(info, 1), "West") << "the renamed series keeps its new name";
  cel_chart_release_chart_info(&info);
  cel_close_file(file);
  cel_release_file_instance(&file);
}

// A corpus workbook's charts as the program sees them: every chart sheet and embedded chart is
// described (type, series titles and colours) or answers a code.
struct CorpusCharts {
  int described = 0;
  int refused = 0;
  int files = 0;
  std::vector<std::string> problems;
};

void DescribeAll(cel_file* file, const std::string& name, CorpusCharts* out) {
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  bool any = false;
  for (int32_t s = 0; s < sheets; ++s) {
    int32_t is_chart = 0, embedded = 0;
    ASSERT_EQ(0u, cel_chart_is_chart_sheet(file, s, &is_chart));
    ASSERT_EQ(0u, cel_chart_embedded_chart_count(file, s, &embedded));
    for (int32_t k = is_chart ? -1 : 0; k < (is_chart ? 0 : embedded); ++k) {
      any = true;
      cel_chart_info* info = nullptr;
      const cel_result rc =
          k < 0 ? cel_chart_get_chart_info(file, s, &info) : cel_chart_get_embedded_chart_info(file, s, k, &info);
      if (rc != 0) {
        ++out->refused;
        char line[160];
        std::snprintf(line, sizeof line, "%s sheet %d chart %d: 0x%08X", name.c_str(), s, k, rc);
        out->problems.push_back(line);
      } else {
        ++out->described;
        int32_t type = -1, count = -1;
        EXPECT_EQ(0u, cel_chart_get_type(info, &type));
        EXPECT_EQ(0u, cel_chart_get_series_count(info, &count));
        EXPECT_TRUE(type >= 0 && type < 19) << name;
        for (int32_t i = 0; i < count; ++i) {
          uint16_t buffer[256];
          uint16_t capacity = 255;
          uint8_t rgb[3];
          EXPECT_EQ(0u, cel_chart_get_series_title(info, i, buffer, &capacity)) << name;
          EXPECT_EQ(0u, cel_chart_get_series_color(info, i, rgb)) << name;
        }
      }
      if (k >= 0) {
        uint16_t buffer[256];
        uint16_t capacity = 255;
        EXPECT_EQ(0u, cel_chart_embedded_chart_name(file, s, k, buffer, &capacity)) << name;
        int32_t left = 0, top = 0, width = 0, height = 0;
        const cel_result placed = cel_chart_embedded_get_anchor(file, s, k, &left, &top, &width, &height);
        EXPECT_TRUE(placed == 0 || placed == kInvalid) << name;
      }
      cel_chart_release_chart_info(&info);
    }
  }
  if (any) ++out->files;
}

TEST(CelChartsCorpus, EveryChartIsDescribedOrAnswersACode) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent: skipped";
  const std::string folder = corpus + "/spreadsheet";
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xls") == 0) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  CorpusCharts charts;
  for (const std::string& name : names) {
    if (CopyAndOpen(file, folder + "/" + name, work + "/" + name) != 0) continue;
    DescribeAll(file, name, &charts);
    cel_close_file(file);
  }
  cel_release_file_instance(&file);
  std::printf("corpus charts: %d described, %d answered a code, in %d files\n", charts.described, charts.refused,
              charts.files);
  for (const std::string& problem : charts.problems) std::printf("  %s\n", problem.c_str());
  EXPECT_GE(charts.described + charts.refused, 41);
  EXPECT_LE(charts.refused, 1) << "only the surface chart is unsupported";
}

// Every corpus chart the engine describes, given a new type and title and saved: LibreOffice reads
// the new chart element and title, its axes (the pies' too), and each series' name and values as it
// read them from the original.
struct EditedChart {
  std::string file;  // the workbook's name without extension
  int index;         // the chart's place among the workbook's charts
  int32_t type;
  std::string title;
};

// The chart element, bar direction and grouping LibreOffice writes for the two types the edits give.
std::string ShapeOf(int32_t type) { return type == 14 ? "lineChart||standard" : "barChart|col|clustered"; }

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

std::vector<std::string> ConvertedCharts(const std::vector<std::string>& xlsx) {
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/cellarium-engine/interface/tests/converted_charts.py", xlsx, &out));
  std::vector<std::string> lines;
  for (const std::string& line : SplitText(out, '\n')) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// converted_charts.py's lines about LibreOffice's .xlsx copies of the workbooks, made and read in one
// oracle run whose printed answer the committed oracle store keeps; each line starts with the copy's
// name, "<workbook name without extension>.xlsx". The options go before the copies.
std::vector<std::string> OfficeCopiesCharts(const std::vector<std::string>& workbooks,
                                            std::vector<std::string> options = {}) {
  options.insert(options.end(), workbooks.begin(), workbooks.end());
  std::string out;
  EXPECT_EQ(0, officina::test::RunOracleOnOfficeCopies(
                   workbooks, "Calc MS Excel 2007 XML", "xlsx",
                   officina::test::SourceDir() + "/cellarium-engine/interface/tests/converted_charts.py", options, &out))
      << out;
  std::vector<std::string> lines;
  for (const std::string& line : SplitText(out, '\n')) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The field of a converted chart's line: 0 the element, ..., 3 the series, 4 the title.
std::string Field(const std::string& line, int field) {
  size_t at = line.find('|');
  for (int k = 0; k < field && at != std::string::npos; ++k) at = line.find('|', at + 1);
  if (at == std::string::npos) return "";
  const size_t end = field == 4 ? std::string::npos : line.find('|', at + 1);
  return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// A converted chart's series as name, categories and values. LibreOffice holds one category range
// per chart where the chart type shares categories: after a change of type a series with categories
// of its own (a scatter's X values, a second axis group's) shows the first series', and a series
// whose values are an error, which it leaves out of a scatter chart, shows only those categories.
struct ConvertedSeries {
  std::string name, categories, values;
};

std::vector<ConvertedSeries> SeriesOf(const std::string& line) {
  std::vector<ConvertedSeries> out;
  for (const std::string& text : SplitText(Field(line, 3), ';')) {
    const std::vector<std::string> parts = SplitText(text, '~');
    if (parts.size() == 3 && !parts[2].empty()) out.push_back(ConvertedSeries{parts[0], parts[1], parts[2]});
  }
  return out;
}

void ExpectSameSeries(const std::string& original, const std::string& edited) {
  const std::vector<ConvertedSeries> before = SeriesOf(original), after = SeriesOf(edited);
  ASSERT_EQ(before.size(), after.size()) << "series\n  " << original << "\n  " << edited;
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].name, after[i].name) << "series " << i << " name\n  " << original << "\n  " << edited;
    EXPECT_EQ(before[i].values, after[i].values) << "series " << i << " values\n  " << original << "\n  " << edited;
    EXPECT_TRUE(before[i].categories == after[i].categories || after[i].categories == after[0].categories)
        << "series " << i << " categories\n  " << original << "\n  " << edited;
  }
}

// Inserted chart sheets over the table of the LibreOffice fixture (Name, North, South over the
// quarters Q1 to Q4 in A1:C5): a header row of text names the series and a label column of text gives
// their categories, as in any office suite; numbers alone give unnamed series. LibreOffice reads each
// series' name, categories and values back from the saved file.
TEST(CelChartsFixture, InsertedChartsTakeTheHeaderRowAndLabelColumn) {
  struct Case {
    const char* title;
    int32_t type, direction;
    cel_cell_reference first, last;
    std::vector<std::string> names;  // as the description lists them
    std::string series;              // as LibreOffice reads them: name~categories~values;...
  };
  const std::vector<Case> cases = {
      {"Columns", 2, 1, {0, 0}, {2, 4}, {"North", "South"},
       "Data!$B$1~Data!$A$2:$A$5~Data!$B$2:$B$5;Data!$C$1~Data!$A$2:$A$5~Data!$C$2:$C$5"},
      {"Rows", 14, 0, {0, 0}, {2, 2}, {"Q1", "Q2"},
       "Data!$A$2~Data!$B$1:$C$1~Data!$B$2:$C$2;Data!$A$3~Data!$B$1:$C$1~Data!$B$3:$C$3"},
      {"Header only", 2, 1, {1, 0}, {2, 4}, {"North", "South"},
       "Data!$B$1~~Data!$B$2:$B$5;Data!$C$1~~Data!$C$2:$C$5"},
      {"Labels only", 2, 1, {0, 1}, {1, 4}, {"Series 1"}, "\"Series 1\"~Data!$A$2:$A$5~Data!$B$2:$B$5"},
      {"Scatter", 18, 1, {1, 0}, {2, 4}, {"South"}, "Data!$C$1~Data!$B$2:$B$5~Data!$C$2:$C$5"},
      {"Numbers", 2, 1, {1, 1}, {2, 4}, {"Series 1", "Series 2"},
       "\"Series 1\"~~Data!$B$2:$B$5;\"Series 2\"~~Data!$C$2:$C$5"},
  };
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenChartFixture(work, &file));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    cel_chart_info* info = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewChartInfo(file, 0, c.type, c.direction, c.first, c.last, &info));
    const std::u16string title = Wide(c.title);
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    int32_t count = 0;
    ASSERT_EQ(0u, cel_chart_get_series_count(info, &count));
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.push_back(SeriesTitle(info, i));
    EXPECT_EQ(names, c.names);
    ASSERT_EQ(0u, cel_chart_insert_chart_sheet(file, 0, info));
    cel_chart_release_chart_info(&info);
  }
  const std::string saved = work + "/headers_saved.xls";
  uint32_t signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), signature));
  cel_close_file(file);
  cel_release_file_instance(&file);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore({saved}, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  const std::vector<std::string> lines = ConvertedCharts({converted + "/headers_saved.xlsx"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string found;
    for (const std::string& line : lines) {
      if (Field(line, 4) == c.title) found = line;
    }
    ASSERT_FALSE(found.empty()) << "LibreOffice did not read the chart";
    EXPECT_EQ(Field(found, 3), c.series) << found;
  }
}

// Every chart of the open workbook as one line: its place, type, titles, data range, direction and
// series names, as the chart-info object describes it.
std::vector<std::string> DescribeCharts(cel_file* file) {
  std::vector<std::string> out;
  int32_t sheets = 0;
  EXPECT_EQ(0u, cel_get_sheet_count(file, &sheets));
  for (int32_t s = 0; s < sheets; ++s) {
    int32_t is_chart = 0, embedded = 0;
    EXPECT_EQ(0u, cel_chart_is_chart_sheet(file, s, &is_chart));
    EXPECT_EQ(0u, cel_chart_embedded_chart_count(file, s, &embedded));
    uint16_t name[64];
    int32_t length = 0;
    EXPECT_EQ(0u, cel_get_sheet_title(file, s, name, 64, &length));
    for (int32_t k = is_chart ? -1 : 0; k < (is_chart ? 0 : embedded); ++k) {
      cel_chart_info* info = nullptr;
      const cel_result rc =
          k < 0 ? cel_chart_get_chart_info(file, s, &info) : cel_chart_get_embedded_chart_info(file, s, k, &info);
      std::string line = Narrow(name) + " " + std::to_string(k);
      if (rc != 0) {
        out.push_back(line + " refused " + std::to_string(rc));
        cel_chart_release_chart_info(&info);
        continue;
      }
      int32_t type = -1, direction = -1, count = 0, first_sheet = -1, last_sheet = -1;
      cel_cell_reference first{}, last{};
      EXPECT_EQ(0u, cel_chart_get_type(info, &type));
      EXPECT_EQ(0u, cel_chart_get_series_direction(info, &direction));
      EXPECT_EQ(0u, cel_chart_get_data_range(info, &first_sheet, &first, &last_sheet, &last));
      EXPECT_EQ(0u, cel_chart_get_series_count(info, &count));
      line += "|" + std::to_string(type) + "|" + Title(cel_chart_get_title, info) + "|" +
              Title(cel_chart_get_xaxis_title, info) + "|" + Title(cel_chart_get_yaxis_title, info) + "|" +
              std::to_string(first_sheet) + ":" + std::to_string(first.column) + "," + std::to_string(first.row) +
              ":" + std::to_string(last.column) + "," + std::to_string(last.row) + "|" + std::to_string(direction);
      for (int32_t i = 0; i < count; ++i) line += "|" + SeriesTitle(info, i);
      out.push_back(line);
      cel_chart_release_chart_info(&info);
    }
  }
  return out;
}

// Inserts a chart sheet over a range of the first sheet, series in columns, with axis titles.
void InsertChart(cel_file* file, int32_t type, cel_cell_reference first, cel_cell_reference last,
                 const std::string& title) {
  cel_chart_info* info = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewChartInfo(file, 0, type, 1, first, last, &info));
  const std::u16string wide = Wide(title), x_title = Wide("Quarter"), y_title = Wide("Amount");
  ASSERT_EQ(0u, cel_chart_set_title(info, U16(wide), int32_t(wide.size())));
  ASSERT_EQ(0u, cel_chart_set_xaxis_title(info, U16(x_title), int32_t(x_title.size())));
  ASSERT_EQ(0u, cel_chart_set_yaxis_title(info, U16(y_title), int32_t(y_title.size())));
  ASSERT_EQ(0u, cel_chart_insert_chart_sheet(file, 0, info));
  cel_chart_release_chart_info(&info);
}

// A new workbook made by the engine in either format (a whole package, which other programs read).
class NewBookCharts : public entry_test::BothFormatsTest {
 protected:
  void SetUp() override {
    work = officina::test::MakeTempDir();
    docs = officina::test::MakeTempDir();
    path = docs + (GetParam() == CEL_FORMAT_XLS ? "/new.xls" : "/new.xlsx");
    ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
    ASSERT_EQ(0u, cel_create_file(file, U16(Wide(path)), GetParam(), signature));
  }

  // Quarters and two regions in A1:C5, typed into the first sheet.
  void PutTable() {
    const char* const kTable[5][3] = {{"Quarter", "North", "South"}, {"Q1", "10", "12"}, {"Q2", "14", "9"},
                                      {"Q3", "11", "15"}, {"Q4", "16", "13"}};
    for (int32_t row = 0; row < 5; ++row) {
      for (int32_t column = 0; column < 3; ++column) ASSERT_NO_FATAL_FAILURE(Put(column, row, kTable[row][column]));
    }
  }

  // Suspends the document and resumes it from its journal.
  void SuspendAndResume() {
    ASSERT_EQ(0u, cel_file_suspend_file(file));
    const std::u16string wide = Wide(path);
    uint32_t resumed[2] = {signature[0], signature[1]};
    ASSERT_EQ(0u, cel_file_unsuspend_file(file, U16(wide), uint32_t(wide.size()), nullptr, 0, resumed));
  }

  std::string CellText(int32_t column, int32_t row) {
    const cel_cell_reference cell{column, row};
    EXPECT_EQ(0u, cel_set_active_sheet(file, 0));
    EXPECT_EQ(0u, cel_select_cell(file, &cell));
    uint16_t buffer[64] = {};
    uint16_t capacity = 63;
    EXPECT_EQ(0u, cel_get_cell_contents(file, buffer, &capacity));
    return Narrow(buffer);
  }
};

// Charts inserted and edited (type, title, a renamed series, a grown range), with cell edits before
// and after them, come back alike when a suspended document resumes from its journal; undo then takes
// back the last cell edit and stops at the chart commands, which cannot be undone.
TEST_P(NewBookCharts, InsertedAndEditedChartsResume) {
  ASSERT_NO_FATAL_FAILURE(PutTable());
  ASSERT_NO_FATAL_FAILURE(InsertChart(file, 2, {0, 0}, {2, 4}, "Sales"));
  ASSERT_NO_FATAL_FAILURE(InsertChart(file, 0, {0, 0}, {1, 4}, "Share"));
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  // The column chart becomes a line chart with a new title and its second series renamed.
  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_get_chart_info(file, sheets - 2, &info));
  ASSERT_NO_FATAL_FAILURE(MakeEditedLineChart(file, &info));
  // The pie takes the whole table as a column chart: its series are rebuilt.
  const cel_cell_reference a1{0, 0}, c5{2, 4};
  ASSERT_EQ(0u, cel_chart_get_chart_info(file, sheets - 1, &info));
  const std::u16string quarter = Wide("Quarter"), amount = Wide("Amount");
  ASSERT_EQ(0u, cel_chart_set_type(info, 2));
  ASSERT_EQ(0u, cel_chart_set_data_range(info, 0, 0, &a1, &c5));
  ASSERT_EQ(0u, cel_chart_set_xaxis_title(info, U16(quarter), int32_t(quarter.size())));
  ASSERT_EQ(0u, cel_chart_set_yaxis_title(info, U16(amount), int32_t(amount.size())));
  ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
  cel_chart_release_chart_info(&info);
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  ASSERT_NO_FATAL_FAILURE(Put(1, 1, "99"));

  const std::vector<std::string> before = DescribeCharts(file);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_NE(before[0].find("|14|Edited|Quarter|Amount|0:1,1:2,4|1|North|West"), std::string::npos) << before[0];
  EXPECT_NE(before[1].find("|2|Share|Quarter|Amount|0:1,1:2,4|1|North|South"), std::string::npos) << before[1];
  ASSERT_NO_FATAL_FAILURE(SuspendAndResume());
  EXPECT_EQ(DescribeCharts(file), before);
  EXPECT_EQ(CellText(1, 1), "99");

  EXPECT_EQ(0u, cel_undo(file)) << "the cell edit after the charts";
  EXPECT_EQ(CellText(1, 1), "10");
  EXPECT_EQ(0x0737171Cu, cel_undo(file)) << "chart commands cannot be undone";
  EXPECT_EQ(DescribeCharts(file), before);

  // LibreOffice reads the resumed charts, the pie made a column chart with its axes.
  const std::string extension = GetParam() == CEL_FORMAT_XLS ? ".xls" : ".xlsx";
  const std::string saved = docs + "/resumed" + extension;
  uint32_t saved_signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), saved_signature));
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore({saved}, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  const std::vector<std::string> lines = ConvertedCharts({"--layout", converted + "/resumed.xlsx"});
  EXPECT_EQ(lines, (std::vector<std::string>{"resumed.xlsx 0|lineChart|catAx valAx||Edited",
                                             "resumed.xlsx 1|barChart|catAx valAx||Share"}));
}

// Headers made by formulas giving text name the series and give the categories, as typed ones do.
TEST_P(NewBookCharts, HeadersMadeByFormulasCountAsText) {
  ASSERT_NO_FATAL_FAILURE(PutTable());
  ASSERT_NO_FATAL_FAILURE(Put(1, 0, "=\"Nor\"&\"th\""));
  ASSERT_NO_FATAL_FAILURE(Put(2, 0, "=UPPER(\"south\")"));
  ASSERT_NO_FATAL_FAILURE(Put(0, 2, "=\"Q\"&2"));
  cel_chart_info* info = nullptr;
  const cel_cell_reference a1{0, 0}, c5{2, 4};
  ASSERT_NO_FATAL_FAILURE(NewChartInfo(file, 0, 2, 1, a1, c5, &info));
  int32_t count = 0;
  ASSERT_EQ(0u, cel_chart_get_series_count(info, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(SeriesTitle(info, 0), "North");
  EXPECT_EQ(SeriesTitle(info, 1), "SOUTH");
  ASSERT_EQ(0u, cel_chart_insert_chart_sheet(file, 0, info));
  cel_chart_release_chart_info(&info);
  // The inserted chart links its names to the formula cells and takes the label column.
  const std::vector<std::string> charts = DescribeCharts(file);
  ASSERT_EQ(charts.size(), 1u);
  EXPECT_NE(charts[0].find("|0:1,1:2,4|1|North|SOUTH"), std::string::npos) << charts[0];
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  ASSERT_NO_FATAL_FAILURE(Put(1, 0, "=\"East\""));
  EXPECT_NE(DescribeCharts(file)[0].find("|East|SOUTH"), std::string::npos) << "the name follows its cell";
}

INSTANTIATE_TEST_SUITE_P(BothFormats, NewBookCharts, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX),
                         entry_test::FormatName);

// A chart made another type gains or drops what the new type needs, in the record order other
// programs expect: axes (after the axis group's position, with a plot area where there was none) for
// a pie made a column chart and none for a column chart made a pie; high-low lines and up-down bars
// for a line chart made a stock chart and none back; a chart made 3-D loses its plot-area frame and
// its axes take the default axis-line format.
// olefile lists the saved records, and LibreOffice's .xlsx conversion shows the chart it reads.
TEST(CelChartsFixture, TypeChangesGainAndDropWhatTheTypeNeeds) {
  struct Case {
    const char* name;
    std::string source;          // a fixture, or a corpus workbook (skipped without the corpus)
    std::vector<int32_t> types;  // the types the chart is given, one edit after the other
    const char* x_title;
    std::string records;  // axis group|chart group, as chart_records.py lists them
    std::string axis;     // the first axis's records, where the type change sets them
    std::string layout;   // chart elements|axes|lines, as LibreOffice reads them
  };
  const std::string fixtures = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/";
  const std::string corpus = officina::test::CorpusDir();
  // LibreOffice reads a line chart with high-low lines as a stock chart only with a series for each
  // price: the stock fixtures are made line charts and then stock charts again.
  const std::vector<Case> cases = {
      {"pie_to_column", fixtures + "chart_pie.xls", {2}, "Quarter",
       "POS AXIS AXIS TEXT PLOTAREA FRAME CHARTFORMAT|BAR",
       "CATSERRANGE AXCEXT TICK AXISLINEFORMAT LINEFORMAT AREAFORMAT", "barChart|catAx valAx|"},
      {"column_to_pie", fixtures + "chart_bar.xls", {0}, nullptr, "POS PLOTAREA FRAME CHARTFORMAT|PIE", "", "pieChart||"},
      {"high_low_close_to_line", fixtures + "render_high_low_close.xls", {14}, nullptr,
       "POS AXIS AXIS PLOTAREA FRAME CHARTFORMAT|LINE", "", "lineChart|catAx valAx|"},
      {"high_low_close_back", fixtures + "render_high_low_close.xls", {14, 16}, nullptr,
       "POS AXIS AXIS PLOTAREA FRAME CHARTFORMAT|LINE CHARTLINE LINEFORMAT DATAFORMAT", "",
       "stockChart|catAx valAx|hiLowLines"},
      {"open_high_low_close_to_line", fixtures + "render_open_high_low_close.xls", {14}, nullptr,
       "POS AXIS AXIS PLOTAREA FRAME CHARTFORMAT|LINE", "", "lineChart|catAx valAx|"},
      {"open_high_low_close_back", fixtures + "render_open_high_low_close.xls", {14, 17}, nullptr,
       "POS AXIS AXIS PLOTAREA FRAME CHARTFORMAT|LINE DROPBAR DROPBAR CHARTLINE LINEFORMAT DATAFORMAT", "",
       "stockChart|catAx valAx|hiLowLines"},
      {"line_to_open_high_low_close", fixtures + "chart_line.xls", {17}, nullptr,
       "POS AXIS AXIS PLOTAREA FRAME CHARTFORMAT|LINE DROPBAR DROPBAR CHARTLINE LINEFORMAT DATAFORMAT", "", ""},
      {"column_to_3d", fixtures + "chart_bar.xls", {3}, nullptr, "POS AXIS AXIS CHARTFORMAT|BAR CHART3D",
       "CATSERRANGE AXCEXT TICK FONTX AXISLINEFORMAT LINEFORMAT AREAFORMAT", "bar3DChart|catAx valAx|"},
      {"excel_pie_to_line", corpus.empty() ? "" : corpus + "/spreadsheet/WithFormattedGraphTitle.xls", {14}, "Quarter",
       "POS AXIS AXIS TEXT PLOTAREA FRAME CHARTFORMAT|LINE CHARTFORMATLINK LEGEND", "",
       "lineChart|catAx valAx|"},
  };
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> saved;
  std::vector<const Case*> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.source.empty() || access(c.source.c_str(), R_OK) != 0) continue;
    ASSERT_EQ(0u, CopyAndOpen(file, c.source, work + "/" + c.name + ".xls"));
    int32_t sheet = 0, embedded = 0;
    for (; cel_chart_embedded_chart_count(file, sheet, &embedded) == 0 && embedded == 0; ++sheet) {
    }
    ASSERT_EQ(embedded, 1);
    cel_chart_info* info = nullptr;
    ASSERT_EQ(0u, cel_set_active_sheet(file, sheet));
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, sheet, 0, &info));
    const std::u16string title = Wide(c.name);
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    if (c.x_title != nullptr) {
      const std::u16string x_title = Wide(c.x_title);
      ASSERT_EQ(0u, cel_chart_set_xaxis_title(info, U16(x_title), int32_t(x_title.size())));
    }
    for (int32_t type : c.types) {
      ASSERT_EQ(0u, cel_chart_set_type(info, type));
      ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
    }
    cel_chart_release_chart_info(&info);
    saved.push_back(work + "/" + c.name + "_saved.xls");
    ASSERT_EQ(0u, SaveAndClose(file, saved.back()));
    made.push_back(&c);
  }
  cel_release_file_instance(&file);
  std::string out;
  ASSERT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/cellarium-engine/interface/tests/chart_records.py", saved, &out));
  const std::vector<std::string> records = SplitText(out, '\n');
  for (size_t k = 0; k < made.size(); ++k) {
    SCOPED_TRACE(made[k]->name);
    const std::string prefix = std::string(made[k]->name) + "_saved.xls 0|";
    const auto line = std::find_if(records.begin(), records.end(),
                                   [&prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(line, records.end()) << out;
    const std::string listed = line->substr(prefix.size());
    EXPECT_EQ(listed.substr(0, listed.rfind('|')), made[k]->records);
    if (!made[k]->axis.empty()) EXPECT_EQ(listed.substr(listed.rfind('|') + 1), made[k]->axis);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  std::vector<std::string> args = {"--layout"};
  for (const Case* c : made) args.push_back(converted + "/" + c->name + "_saved.xlsx");
  const std::vector<std::string> lines = ConvertedCharts(args);
  for (const Case* c : made) {
    SCOPED_TRACE(c->name);
    if (c->layout.empty()) continue;  // too few series for LibreOffice's stock chart
    const std::string prefix = std::string(c->name) + "_saved.xlsx 0|";
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(line, lines.end()) << "LibreOffice read no chart";
    EXPECT_EQ(*line, prefix + c->layout + "|" + c->name);
  }
}

// A combination chart (LibreOffice's columns and line) is described by the group its type comes
// from, the line: a new type changes that group while the columns keep theirs, a new title changes
// no group (the columns' stacking does not stack the line), and a 3-D type, which shares no plot,
// makes it one chart drawing every series. olefile lists each saved chart group's type record and
// LibreOffice reads every series' ranges as it reads the original's.
TEST(CelChartsFixture, CombinationChartsChangeTheGroupTheyDescribe) {
  struct Case {
    const char* name;
    const char* fixture;  // combo_<fixture>.xls
    int32_t type;         // the type given; the chart is described as a line chart (14)
    std::string groups;   // chart groups|each series' group, as chart_records.py --groups lists them
    std::string layout;   // chart elements|axes, as LibreOffice reads them
  };
  const std::vector<Case> cases = {
      {"line_made_columns", "secondary", 2, "BAR 0000;BAR 0000|0 0 1", "barChart barChart|catAx valAx catAx valAx"},
      {"line_made_stacked", "stacked", 15, "BAR 0002;LINE 0001|0 0 1", "barChart lineChart|catAx valAx"},
      {"title_alone", "stacked", 14, "BAR 0002;LINE 0000|0 0 1", "barChart lineChart|catAx valAx"},
      {"made_3d_columns", "secondary", 3, "BAR 0000 3D|0 0 0", "bar3DChart|catAx valAx"},
  };
  const std::string fixtures = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/";
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = work + "/" + c.name + ".xls";
    ASSERT_EQ(0u, CopyAndOpen(file, fixtures + "combo_" + c.fixture + ".xls", copy));
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    cel_chart_info* info = nullptr;
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
    int32_t described = -1;
    ASSERT_EQ(0u, cel_chart_get_type(info, &described));
    EXPECT_EQ(described, 14);
    const std::u16string title = Wide(c.name);
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    ASSERT_EQ(0u, cel_chart_set_type(info, c.type));
    ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
    ASSERT_EQ(0u, cel_chart_get_type(info, &described));
    EXPECT_EQ(described, c.type) << "the edited chart describes the group that changed";
    cel_chart_release_chart_info(&info);
    saved.push_back(work + "/" + c.name + "_saved.xls");
    ASSERT_EQ(0u, SaveAndClose(file, saved.back()));
  }
  cel_release_file_instance(&file);
  std::vector<std::string> args = {"--groups"};
  args.insert(args.end(), saved.begin(), saved.end());
  std::string out;
  ASSERT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/cellarium-engine/interface/tests/chart_records.py", args, &out));
  const std::vector<std::string> records = SplitText(out, '\n');
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    ASSERT_LT(k, records.size()) << out;
    EXPECT_EQ(records[k], std::string(cases[k].name) + "_saved.xls 0|" + cases[k].groups);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> inputs = saved;
  for (const char* original : {"secondary", "stacked"}) inputs.push_back(fixtures + "combo_" + original + ".xls");
  const std::string converted = officina::test::LibreOfficeStore(inputs, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xlsx = converted + "/" + c.name + "_saved.xlsx";
    const std::vector<std::string> layout = ConvertedCharts({"--layout", xlsx});
    ASSERT_EQ(layout.size(), 1u) << "LibreOffice read no chart";
    EXPECT_EQ(layout[0], std::string(c.name) + "_saved.xlsx 0|" + c.layout + "||" + c.name);
    const std::vector<std::string> original = ConvertedCharts({converted + "/combo_" + c.fixture + ".xlsx"});
    const std::vector<std::string> edited = ConvertedCharts({xlsx});
    ASSERT_EQ(original.size(), 1u);
    ASSERT_EQ(edited.size(), 1u);
    ExpectSameSeries(original[0], edited[0]);
  }
}

// The chart groups of the first chart part of a saved package, as chart_parts_check.py reads them:
// per group "<element> <grouping> <barDir> <axis ids> <series count>", joined by ";"; "X" and the
// reason when xmllint or openpyxl refuses the part.
std::string PackageChartGroups(const std::string& package) {
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/chart_parts_check.py", {package}, &out));
  std::string groups;
  uint32_t series = 0;
  bool first_part = false;
  for (const std::string& line : SplitText(out, '\n')) {
    if (line.rfind("F ", 0) == 0) {
      if (first_part) break;
      first_part = true;
    } else if (line.rfind("X ", 0) == 0) {
      return line;
    } else if (line.rfind("G ", 0) == 0) {
      if (!groups.empty()) groups += " " + std::to_string(series) + ";";
      groups += line.substr(2);
      series = 0;
    } else if (line.rfind("I ", 0) == 0) {
      groups += " " + line.substr(2);
    } else if (line.rfind("S ", 0) == 0) {
      ++series;
    }
  }
  return groups.empty() ? groups : groups + " " + std::to_string(series);
}

// Combination charts of packages (openpyxl's and LibreOffice's columns and line) edited through the
// entry points: each group keeps its own element on the axes it names, the line group the chart is
// described by takes a new type while the columns keep theirs, and a 3-D type makes one chart of
// every series. The saved part passes xmllint, openpyxl reads each group, and LibreOffice reads the
// chart elements and every series' ranges as it reads the original's.
TEST(CelChartsFixture, CombinationPackagesKeepEachGroupWhenEdited) {
  struct Case {
    const char* name;
    const char* fixture;  // combo_<fixture>.xlsx
    int32_t described;    // the type the chart is described with
    int32_t type;         // the type it is given
    std::string groups;   // as PackageChartGroups gives them
    std::string layout;   // chart elements|axes, as LibreOffice reads them
  };
  const std::vector<Case> cases = {
      {"title_alone", "secondary", 14, 14, "barChart clustered col 10 100 2;lineChart standard - 10 200 1",
       "barChart lineChart|catAx valAx catAx valAx"},
      {"line_made_columns", "secondary", 14, 2, "barChart clustered col 10 100 2;barChart clustered col 10 200 1",
       "barChart barChart|catAx valAx catAx valAx"},
      {"line_made_plain", "stacked.lo", 15, 14,
       "barChart stacked col 59442616 89336577 2;lineChart standard - 59442616 89336577 1",
       "barChart lineChart|catAx valAx"},
      {"made_3d_columns", "secondary.lo", 14, 3, "bar3DChart clustered col 85828430 72832468 0 3",
       "bar3DChart|catAx valAx"},
  };
  const std::string fixtures = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/";
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = work + "/" + c.name + ".xlsx";
    ASSERT_EQ(0u, CopyAndOpen(file, fixtures + "combo_" + c.fixture + ".xlsx", copy));
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    cel_chart_info* info = nullptr;
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
    int32_t described = -1;
    ASSERT_EQ(0u, cel_chart_get_type(info, &described));
    EXPECT_EQ(described, c.described);
    const std::u16string title = Wide(c.name);
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    ASSERT_EQ(0u, cel_chart_set_type(info, c.type));
    ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
    cel_chart_release_chart_info(&info);
    saved.push_back(work + "/" + c.name + "_saved.xlsx");
    ASSERT_EQ(0u, SaveAndClose(file, saved.back()));
    EXPECT_EQ(PackageChartGroups(saved.back()), c.groups);
  }
  cel_release_file_instance(&file);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> inputs = saved;
  for (const char* original : {"secondary", "stacked.lo", "secondary.lo"}) {
    inputs.push_back(fixtures + "combo_" + original + ".xlsx");
  }
  const std::string converted = officina::test::LibreOfficeStore(inputs, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xlsx = converted + "/" + c.name + "_saved.xlsx";
    const std::vector<std::string> layout = ConvertedCharts({"--layout", xlsx});
    ASSERT_EQ(layout.size(), 1u) << "LibreOffice read no chart";
    EXPECT_EQ(layout[0], std::string(c.name) + "_saved.xlsx 0|" + c.layout + "||" + c.name);
    const std::vector<std::string> original = ConvertedCharts({converted + "/combo_" + c.fixture + ".xlsx"});
    const std::vector<std::string> edited = ConvertedCharts({xlsx});
    ASSERT_EQ(original.size(), 1u);
    ASSERT_EQ(edited.size(), 1u);
    ExpectSameSeries(original[0], edited[0]);
  }
}

// A column chart with a line of shares on a secondary value axis ("Units" on the left, "Share" on
// the right) is described by the line, so its axis titles are those of the axes the line is plotted
// against: the secondary value axis and the category axis it shares (openpyxl's) or its own
// (LibreOffice's, shown at the top). Edited, the new titles reach those axes and "Units" stays; a
// chart saved after a cell edit alone keeps both titles where they were. The saved packages are read
// directly, and every saved workbook as LibreOffice reads it.
TEST(CelChartsFixture, SecondaryAxesTakeTheTitlesTheChartIsDescribedWith) {
  struct Case {
    const char* name;
    const char* fixture;  // combo_<fixture>
    bool edited;          // the titles set, else a data cell changed
    std::string axes;     // each axis and its title as the saved package holds them (packages only)
    std::string read;     // the same as LibreOffice reads the saved workbook
  };
  const std::vector<Case> cases = {
      {"openpyxl", "secondary.xlsx", true, "catAx=Months;valAx=Units;valAx=Per mille",
       "catAx=Months;valAx=Units;catAx=Months;valAx=Per mille"},
      {"libreoffice", "secondary.lo.xlsx", true, "catAx=;valAx=Units;catAx=Months;valAx=Per mille",
       "catAx=;valAx=Units;catAx=Months;valAx=Per mille"},
      {"binary", "secondary.xls", true, "", "catAx=;valAx=Units;catAx=Months;valAx=Per mille"},
      {"refreshed", "secondary.xlsx", false, "catAx=;valAx=Units;valAx=Share", "catAx=;valAx=Units;catAx=;valAx=Share"},
  };
  const std::string fixtures = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/";
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fixture = c.fixture;
    const std::string extension = fixture.substr(fixture.rfind('.'));
    const std::string copy = work + "/" + c.name + extension;
    ASSERT_EQ(0u, CopyAndOpen(file, fixtures + "combo_" + fixture, copy));
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    if (c.edited) {
      cel_chart_info* info = nullptr;
      ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
      EXPECT_EQ(Title(cel_chart_get_xaxis_title, info), "");
      EXPECT_EQ(Title(cel_chart_get_yaxis_title, info), "Share");
      const std::u16string x_title = u"Months", y_title = u"Per mille";
      ASSERT_EQ(0u, cel_chart_set_xaxis_title(info, U16(x_title), int32_t(x_title.size())));
      ASSERT_EQ(0u, cel_chart_set_yaxis_title(info, U16(y_title), int32_t(y_title.size())));
      ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
      cel_chart_release_chart_info(&info);
    } else {
      const cel_cell_reference b2 = {1, 1};
      ASSERT_EQ(0u, cel_select_cell(file, &b2));
      int32_t error[2] = {0, 0};
      ASSERT_EQ(0u, cel_set_cell_contents(file, U16(u"55"), 2, error));
    }
    saved.push_back(work + "/" + c.name + "_saved" + extension);
    ASSERT_EQ(0u, SaveAndClose(file, saved.back()));
    if (c.axes.empty()) continue;
    EXPECT_EQ(PackageChartGroups(saved.back()).rfind("X ", 0), std::string::npos) << PackageChartGroups(saved.back());
    const std::vector<std::string> axes = ConvertedCharts({"--axes", saved.back()});
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_EQ(axes[0], std::string(c.name) + "_saved.xlsx 0|" + c.axes);
    // openpyxl's axes, in the chart namespace by default, keep the children they had.
    if (fixture != "secondary.xlsx") continue;
    std::vector<uint8_t> after;
    ASSERT_TRUE(officina::test::ReadFileBytes(saved.back(), &after));
    const std::string part = xlx_test::EntryText(after, "xl/charts/chart1.xml");
    for (const char* child : {"<lblOffset val=\"100\"/>", "<crosses val=\"max\"/>"}) {
      EXPECT_NE(part.find(child), std::string::npos) << child << "\n" << part;
    }
  }
  cel_release_file_instance(&file);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> read = ConvertedCharts({"--axes", converted + "/" + c.name + "_saved.xlsx"});
    ASSERT_EQ(read.size(), 1u) << "LibreOffice read no chart";
    EXPECT_EQ(read[0], std::string(c.name) + "_saved.xlsx 0|" + c.read);
  }
}

// The chart group an object describes, with its type and value-axis title, as "group/type/title".
std::string DescribedGroup(cel_chart_info* info) {
  int32_t group = -1, type = -1;
  EXPECT_EQ(0u, cel_chart_get_chart_group(info, &group));
  EXPECT_EQ(0u, cel_chart_get_type(info, &type));
  return std::to_string(group) + "/" + std::to_string(type) + "/" + Title(cel_chart_get_yaxis_title, info);
}

// A column chart with a line of shares on a secondary value axis has two chart groups; it is
// described through the line at first, and through the columns when they are named: their type and
// their value axis's title "Units". Edited through the columns, they become a line and "Units"
// becomes "Unit count" while the line keeps "Share"; a stock type for them is refused and changes
// nothing. The edit goes through the journal, so a workbook suspended after it resumes with it; and
// LibreOffice reads each saved workbook with two line groups and both titles where they belong.
TEST(CelChartsFixture, CombinationChartsAreEditedThroughEitherGroup) {
  struct Case {
    const char* name;
    const char* fixture;  // combo_<fixture>
    std::string read;     // the axes and their titles as LibreOffice reads the saved workbook
  };
  const std::vector<Case> cases = {
      {"openpyxl", "secondary.xlsx", "catAx=;valAx=Unit count;catAx=;valAx=Share"},
      {"libreoffice", "secondary.lo.xlsx", "catAx=;valAx=Unit count;catAx=;valAx=Share"},
      {"binary", "secondary.xls", "catAx=;valAx=Unit count;catAx=;valAx=Share"},
  };
  const std::string fixtures = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/";
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fixture = c.fixture;
    const std::string extension = fixture.substr(fixture.rfind('.'));
    const std::string copy = work + "/" + c.name + extension;
    uint32_t signature[2] = {0, 0};
    ASSERT_EQ(0u, CopyAndOpen(file, fixtures + "combo_" + fixture, copy, signature));
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    cel_chart_info* info = nullptr;
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
    int32_t count = 0;
    ASSERT_EQ(0u, cel_chart_get_chart_group_count(info, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DescribedGroup(info), "1/14/Share");
    EXPECT_EQ(0x07370004u, cel_chart_set_chart_group(file, info, 2));
    EXPECT_EQ(0x07370004u, cel_chart_set_chart_group(file, info, -1));
    ASSERT_EQ(0u, cel_chart_set_chart_group(file, info, 0));
    EXPECT_EQ(DescribedGroup(info), "0/2/Units");
    ASSERT_EQ(0u, cel_chart_set_type(info, 16));
    EXPECT_EQ(0x07370004u, cel_chart_commit_chart_info(file, info));
    ASSERT_EQ(0u, cel_chart_set_chart_group(file, info, 0));
    EXPECT_EQ(DescribedGroup(info), "0/2/Units");
    const std::u16string y_title = u"Unit count";
    ASSERT_EQ(0u, cel_chart_set_yaxis_title(info, U16(y_title), int32_t(y_title.size())));
    ASSERT_EQ(0u, cel_chart_set_type(info, 14));
    ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
    EXPECT_EQ(DescribedGroup(info), "0/14/Unit count");
    ASSERT_EQ(0u, cel_chart_set_chart_group(file, info, 1));
    EXPECT_EQ(DescribedGroup(info), "1/14/Share");
    cel_chart_release_chart_info(&info);
    // Suspended and resumed: the journal replays the edit of the columns.
    ASSERT_EQ(0u, cel_file_suspend_file(file));
    const std::u16string wide = Wide(copy);
    ASSERT_EQ(0u, cel_file_unsuspend_file(file, U16(wide), uint32_t(wide.size()), nullptr, 0, signature));
    ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
    ASSERT_EQ(0u, cel_chart_set_chart_group(file, info, 0));
    EXPECT_EQ(DescribedGroup(info), "0/14/Unit count");
    cel_chart_release_chart_info(&info);
    saved.push_back(work + "/" + c.name + "_saved" + extension);
    ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved.back())), signature));
    cel_close_file(file);
  }
  cel_release_file_instance(&file);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xlsx = converted + "/" + c.name + "_saved.xlsx";
    const std::vector<std::string> read = ConvertedCharts({"--axes", xlsx});
    ASSERT_EQ(read.size(), 1u) << "LibreOffice read no chart";
    EXPECT_EQ(read[0], std::string(c.name) + "_saved.xlsx 0|" + c.read);
    const std::vector<std::string> layout = ConvertedCharts({"--layout", xlsx});
    ASSERT_FALSE(layout.empty());
    EXPECT_EQ(Field(layout[0], 0), "lineChart lineChart") << layout[0];
  }
}

// Line and column charts of three series made high-low-close charts get what a new one has: their
// points joined by no line and marked by nothing but the close's tick, in a stock chart group (with
// the group's own format of its points in a binary workbook). A saved package holds those formats;
// LibreOffice reads every saved workbook as a stock chart with high-low lines and the three series.
TEST(CelChartsFixture, ChartsMadeStockChartsTakeTheStockFormats) {
  struct Case {
    const char* name;
    std::string source;
    int32_t sheet;
    int32_t chart;
    std::string styles;   // each series' line and marker in the saved package (packages only)
    std::string records;  // the chart group's records (binary workbooks only)
  };
  const std::string source = officina::test::SourceDir() + "/cellarium-engine/";
  const std::vector<Case> cases = {
      {"openpyxl", source + "xlsx/tests/charts/line.xlsx", 0, 0, "stockChart|none/none;none/none;none/dot", ""},
      {"libreoffice", source + "xlsx/tests/charts/line.lo.xlsx", 0, 0, "stockChart|none/none;none/none;none/dot", ""},
      {"binary", source + "chart/tests/fixtures/twin_bar.xls", 0, 0, "",
       "POS AXIS AXIS TEXT TEXT CHARTFORMAT|LINE LEGEND CHARTLINE LINEFORMAT DATAFORMAT"},
  };
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string extension = c.source.substr(c.source.rfind('.'));
    const std::string copy = work + "/" + c.name + extension;
    ASSERT_EQ(0u, CopyAndOpen(file, c.source, copy));
    ASSERT_EQ(0u, cel_set_active_sheet(file, c.sheet));
    cel_chart_info* info = nullptr;
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, c.sheet, c.chart, &info));
    ASSERT_EQ(0u, cel_chart_set_type(info, 16));
    ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
    cel_chart_release_chart_info(&info);
    saved.push_back(work + "/" + c.name + "_saved" + extension);
    ASSERT_EQ(0u, SaveAndClose(file, saved.back()));
    if (!c.styles.empty()) {
      EXPECT_EQ(PackageChartGroups(saved.back()).rfind("X ", 0), std::string::npos) << PackageChartGroups(saved.back());
      const std::vector<std::string> styles = ConvertedCharts({"--styles", saved.back()});
      ASSERT_FALSE(styles.empty());
      EXPECT_EQ(styles[0], std::string(c.name) + "_saved.xlsx 0|" + c.styles);
    }
    if (!c.records.empty()) {
      std::string out;
      ASSERT_EQ(0, officina::test::RunPython(source + "interface/tests/chart_records.py", {saved.back()}, &out));
      const std::string listed = SplitText(out, '\n').front();
      EXPECT_EQ(listed.substr(0, listed.rfind('|')), std::string(c.name) + "_saved.xls 0|" + c.records);
    }
  }
  cel_release_file_instance(&file);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xlsx = converted + "/" + c.name + "_saved.xlsx";
    const std::vector<std::string> layout = ConvertedCharts({"--layout", xlsx});
    ASSERT_FALSE(layout.empty()) << "LibreOffice read no chart";
    EXPECT_EQ(Field(layout[0], 0) + "|" + Field(layout[0], 2), "stockChart|hiLowLines") << layout[0];
    const std::vector<std::string> series = ConvertedCharts({xlsx});
    ASSERT_FALSE(series.empty());
    EXPECT_EQ(SeriesOf(series[0]).size(), 3u) << series[0];
  }
}

// The list of each series' whole-series marker in the binary workbook's first chart (chart_records.py).
std::string BinaryMarkers(const std::string& xls) {
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/interface/tests/chart_records.py";
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(script, {"--markers", xls}, &out));
  const std::string listed = SplitText(out, '\n').front();
  return listed.substr(listed.find('|') + 1);
}

// Changes the first embedded chart of the first sheet of the workbook at from to type, saved at to.
void SaveWithType(cel_file* file, const std::string& from, const std::string& to, int32_t type) {
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(from)), nullptr, nullptr));
  ASSERT_EQ(0u, cel_set_active_sheet(file, 0));
  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
  ASSERT_EQ(0u, cel_chart_set_type(info, type));
  ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
  cel_chart_release_chart_info(&info);
  ASSERT_EQ(0u, SaveAndClose(file, to));
}

// A high-low-close chart marks its close with the short tick: a package's close, named "dot", is the
// tick LibreOffice stores as a binary workbook's close marker (symbol 6, as the binary stock chart
// has it). Made a line chart again, the chart loses the tick: the binary close takes the automatic
// marker, the package's close no marker of its own, and LibreOffice reads a line chart whose close
// carries no tick.
TEST(CelChartsFixture, StockChartsMadeLineChartsLoseTheCloseTick) {
  struct Case {
    const char* name;
    std::string source;
    std::string stock;  // the close's marker of the stock chart (package styles or binary markers)
    std::string line;   // the same of the line chart made of it
  };
  const std::string source = officina::test::SourceDir() + "/cellarium-engine/";
  const std::vector<Case> cases = {
      {"openpyxl", source + "xlsx/tests/charts/line.xlsx", "none/dot",
       "openpyxl_line.xlsx 0|lineChart|line/diamond;line/square;line/triangle"},
      {"binary", source + "chart/tests/fixtures/twin_bar.xls", "- - 6", "- - auto"},
  };
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> stocks, lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string extension = c.source.substr(c.source.rfind('.'));
    const std::string copy = work + "/" + c.name + extension;
    ASSERT_TRUE(CopyFile(c.source, copy));
    stocks.push_back(work + "/" + c.name + "_stock" + extension);
    lines.push_back(work + "/" + c.name + "_line" + extension);
    ASSERT_NO_FATAL_FAILURE(SaveWithType(file, copy, stocks.back(), 16));
    ASSERT_NO_FATAL_FAILURE(SaveWithType(file, stocks.back(), lines.back(), 14));
    if (extension == ".xls") {
      EXPECT_EQ(BinaryMarkers(stocks.back()), c.stock);
      EXPECT_EQ(BinaryMarkers(lines.back()), c.line);
      continue;
    }
    const std::vector<std::string> stock = ConvertedCharts({"--styles", stocks.back()});
    const std::vector<std::string> line = ConvertedCharts({"--styles", lines.back()});
    ASSERT_FALSE(stock.empty());
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(SplitText(stock[0], ';').back(), c.stock) << stock[0];
    EXPECT_EQ(line[0], c.line) << line[0];
  }
  cel_release_file_instance(&file);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string binary = officina::test::LibreOfficeStore({stocks[0]}, "MS Excel 97", "xls");
  ASSERT_FALSE(binary.empty());
  EXPECT_EQ(BinaryMarkers(binary + "/openpyxl_stock.xls"), "0 0 6");
  // LibreOffice names the tick and a third automatic marker alike in a package, so its binary
  // workbook tells them apart.
  const std::string converted = officina::test::LibreOfficeStore(lines, "MS Excel 97", "xls");
  ASSERT_FALSE(converted.empty());
  for (const Case& c : cases) {
    EXPECT_EQ(BinaryMarkers(converted + "/" + c.name + "_line.xls"), "2 1 3") << c.name;
  }
}

const char kRelationshipType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string Relationship(const char* id, const char* type, const char* target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRelationshipType + "/" + type + "\" Target=\"" +
         target + "\"/>";
}

// A drawing's graphic frame showing the chart of the relationship id, placed by the transform.
std::string ChartFrame(const char* name, const char* id, const std::string& transform) {
  return std::string("<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"") + name +
         "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>" + transform +
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
         "<c:chart r:id=\"" + id + "\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
}

// The cells of a two-cell anchor.
std::string AnchorCells(int64_t first_column, int64_t first_row, int64_t last_column, int64_t last_row) {
  auto corner = [](const char* element, int64_t column, int64_t row) {
    return std::string("<xdr:") + element + "><xdr:col>" + std::to_string(column) + "</xdr:col><xdr:colOff>0" +
           "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + element + ">";
  };
  return corner("from", first_column, first_row) + corner("to", last_column, last_row);
}

// A package of one sheet S, its columns 30 characters wide, whose drawing (the anchors given) shows
// two charts of one series, relationships rId1 and rId2.
std::vector<uint8_t> TwoChartPackage(const std::string& anchors) {
  const std::string drawing =
      "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + anchors + "</xdr:wsDr>";
  const std::string chart =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
      "<c:barChart><c:ser><c:idx val=\"0\"/><c:val><c:numRef><c:f>S!$A$1:$A$3</c:f></c:numRef></c:val></c:ser>"
      "</c:barChart></c:plotArea></c:chart></c:chartSpace>";
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const xlx_test::Parts parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
      {"_rels/.rels", "<Relationships>" + Relationship("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + kRelationshipType +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships>" + Relationship("rId1", "worksheet", "worksheets/sheet1.xml") + "</Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + kRelationshipType +
           "\"><cols><col min=\"1\" max=\"8\" width=\"30\" customWidth=\"1\"/></cols><sheetData><row r=\"1\">"
           "<c r=\"A1\"><v>1</v></c></row></sheetData><drawing r:id=\"rId1\"/></worksheet>"},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       "<Relationships>" + Relationship("rId1", "drawing", "../drawings/drawing1.xml") + "</Relationships>"},
      {"xl/drawings/drawing1.xml", drawing},
      {"xl/drawings/_rels/drawing1.xml.rels", "<Relationships>" + Relationship("rId1", "chart", "../charts/chart1.xml") +
                                                  Relationship("rId2", "chart", "../charts/chart2.xml") + "</Relationships>"},
      {"xl/charts/chart1.xml", chart},
      {"xl/charts/chart2.xml", chart},
  };
  return xlx_test::Package(parts);
}

// A chart in a group of shapes stretches with the cells its group spans: a sheet whose columns are
// far wider than the drawing's writer assumed holds an ungrouped chart over B2:F12 and, anchored on
// the same cells, a group (sized for columns of the default width) whose chart fills its right half.
// The grouped chart covers the right half of its ungrouped twin, wherever the columns put it.
TEST(CelChartsFixture, GroupedChartsStretchWithTheirCells) {
  auto xfrm = [](const char* element, int64_t x, int64_t y, int64_t cx, int64_t cy, bool child) {
    std::string t = std::string("<") + element + "><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                    "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>";
    if (child) t += "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>";
    return t + "</" + element + ">";
  };
  // B2 to F12: four columns and ten rows as the writer saw them (64 and 20 pixels at 96 per inch).
  const int64_t width = 4 * 609600, height = 10 * 190500;
  const std::string cells = AnchorCells(1, 1, 5, 11);
  const std::string anchors =
      "<xdr:twoCellAnchor>" + cells + ChartFrame("Twin", "rId1", xfrm("xdr:xfrm", 0, 0, 0, 0, false)) +
      "<xdr:clientData/></xdr:twoCellAnchor><xdr:twoCellAnchor>" + cells +
      "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"3\" name=\"Group\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr>" +
      xfrm("a:xfrm", 0, 0, width, height, true) + "</xdr:grpSpPr>" +
      ChartFrame("Right half", "rId2", xfrm("xdr:xfrm", width / 2, 0, width / 2, height, false)) +
      "</xdr:grpSp><xdr:clientData/></xdr:twoCellAnchor>";
  const std::string work = officina::test::MakeTempDir();
  const std::string path = work + "/grouped.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, TwoChartPackage(anchors)));
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, nullptr));
  int32_t count = 0;
  ASSERT_EQ(0u, cel_chart_embedded_chart_count(file, 0, &count));
  ASSERT_EQ(count, 2);
  int32_t twin[4] = {}, grouped[4] = {};
  ASSERT_EQ(0u, cel_chart_embedded_get_anchor(file, 0, 0, &twin[0], &twin[1], &twin[2], &twin[3]));
  ASSERT_EQ(0u, cel_chart_embedded_get_anchor(file, 0, 1, &grouped[0], &grouped[1], &grouped[2], &grouped[3]));
  cel_close_file(file);
  cel_release_file_instance(&file);
  EXPECT_GT(twin[2], 2 * 256) << "the columns are wider than the drawing's writer assumed";
  EXPECT_NEAR(grouped[0], twin[0] + twin[2] / 2, 1);
  EXPECT_EQ(grouped[1], twin[1]);
  EXPECT_NEAR(grouped[2], twin[2] / 2, 1);
  EXPECT_EQ(grouped[3], twin[3]);
}

// A damaged drawing may anchor a chart at cells beyond the sheet: the chart is still listed and
// described, and its place answers 0x07370004, as the corner has no position.
// The workbook stream's bytes, to show that a command which failed wrote nothing.
std::vector<uint8_t> StreamBytes(cel_file* file) {
  brm_io* io = file->workbook->stream;
  std::vector<uint8_t> bytes(io->get_size(io->context));
  EXPECT_EQ(0u, io_read_exact(io, bytes.data(), unsigned(bytes.size()), 0));
  return bytes;
}

// The sheet table full (65,535 EXTERNSHEET entries, none for the new sheet Other): an edit that gives
// the chart a range on Other fails once its type and title are changed, an insert over Other fails
// once its sheet is made; both leave the stream as it was and the insert leaves no sheet.
TEST(CelChartsFixture, CommandsFailingPartWayLeaveTheWorkbookAsItWas) {
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenChartFixture(work, &file));
  ASSERT_EQ(0u, cel_insert_sheet(file, 1));
  xls_file* wb = file->workbook;
  {
    current_wb_scope scope(wb);
    for (uint32_t row = 0; row <= 4; ++row) {
      xls_write_cell_info cell{};
      cell.flags = kWriteValue;
      xls_value_double(&cell.value, row + 1.0);
      ASSERT_EQ(NO_ERROR, xls_write_cell(cel_listed_sheet(file, 1), 1, row, &cell, nullptr));
    }
    xls_sheet_t* data = cel_listed_sheet(file, 0);
    ASSERT_EQ(NO_ERROR, xls_file_add_sheet_ref(wb, data, data));
    const xls_extern_sheet_t entry = wb->extern_sheets[0];
    while (wb->extern_info.count < 0xFFFF) {
      ASSERT_EQ(NO_ERROR, xls_array_push(&wb->extern_info, reinterpret_cast<void**>(&wb->extern_sheets), &entry));
    }
  }
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  const std::vector<uint8_t> before = StreamBytes(file);
  const cel_cell_reference a1{0, 0}, b5{1, 4};
  const std::u16string title = Wide("Failed");

  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
  ASSERT_EQ(0u, cel_chart_set_type(info, 14));
  ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
  ASSERT_EQ(0u, cel_chart_set_data_range(info, 1, 1, &a1, &b5));
  EXPECT_NE(0u, cel_chart_commit_chart_info(file, info));
  cel_chart_release_chart_info(&info);
  EXPECT_TRUE(StreamBytes(file) == before) << "the failed edit changed the stream";
  ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
  int32_t type = -1;
  ASSERT_EQ(0u, cel_chart_get_type(info, &type));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(Title(cel_chart_get_title, info), "Sales bar");
  cel_chart_release_chart_info(&info);

  ASSERT_EQ(0u, cel_chart_create_chart_info(file, 1, &info));
  ASSERT_EQ(0u, cel_chart_set_type(info, 2));
  ASSERT_EQ(0u, cel_chart_set_data_range(info, 1, 1, &a1, &b5));
  ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
  EXPECT_NE(0u, cel_chart_insert_chart_sheet(file, 1, info));
  cel_chart_release_chart_info(&info);
  int32_t after = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &after));
  EXPECT_EQ(after, sheets);
  EXPECT_TRUE(StreamBytes(file) == before) << "the failed insert changed the stream";
  cel_close_file(file);
  cel_release_file_instance(&file);
}

TEST(CelChartsFixture, AnchorsBeyondTheSheetHaveNoPlace) {
  const std::string frame = ChartFrame("Far", "rId1", "<xdr:xfrm/>");
  const std::string anchors = "<xdr:twoCellAnchor>" + AnchorCells(1, 1, 20000, 11) + frame +
                              "<xdr:clientData/></xdr:twoCellAnchor><xdr:twoCellAnchor>" +
                              AnchorCells(1, 2000000, 5, 2000010) + ChartFrame("Low", "rId2", "<xdr:xfrm/>") +
                              "<xdr:clientData/></xdr:twoCellAnchor>";
  const std::string work = officina::test::MakeTempDir();
  const std::string path = work + "/far.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, TwoChartPackage(anchors)));
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, nullptr));
  int32_t count = 0;
  ASSERT_EQ(0u, cel_chart_embedded_chart_count(file, 0, &count));
  EXPECT_EQ(count, 2);
  for (int32_t k = 0; k < count; ++k) {
    cel_chart_info* info = nullptr;
    EXPECT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, k, &info)) << k;
    cel_chart_release_chart_info(&info);
    int32_t place[4] = {};
    EXPECT_EQ(kInvalid, cel_chart_embedded_get_anchor(file, 0, k, &place[0], &place[1], &place[2], &place[3])) << k;
  }
  cel_close_file(file);
  cel_release_file_instance(&file);
}

// The saved charts of workbooks as chart_records.py --series lists them (olefile), one line per chart
// substream: series links and counts, cached values, and the axes, vary-colours bit, 3-D options
// and plot-area frame.
std::vector<std::string> SeriesRecords(const std::vector<std::string>& workbooks) {
  std::vector<std::string> args = {"--series"};
  args.insert(args.end(), workbooks.begin(), workbooks.end());
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/cellarium-engine/interface/tests/chart_records.py", args, &out));
  std::vector<std::string> lines;
  for (const std::string& line : SplitText(out, '\n')) {
    if (!line.empty()) lines.push_back(line.substr(line.find('|') + 1));
  }
  return lines;
}

// The chart element, bar direction and grouping LibreOffice writes for a chart of the model's family
// and flags.
std::string ShapeOfModel(const cel_chart_t& chart) {
  const uint8_t f = chart.flags;
  const bool three_d = (f & CHART_3D) != 0;
  const std::string grouping = (f & CHART_PERCENT) != 0 ? "percentStacked" : (f & CHART_STACKED) != 0 ? "stacked" : "";
  switch (chart.family) {
    case CHART_FAMILY_PIE: return std::string(three_d ? "pie3DChart" : chart.gap != 0 ? "doughnutChart" : "pieChart") + "||";
    case CHART_FAMILY_BAR:
      return std::string(three_d ? "bar3DChart" : "barChart") + "|" + ((f & CHART_HORIZONTAL) != 0 ? "bar" : "col") +
             "|" + (grouping.empty() ? "clustered" : grouping);
    case CHART_FAMILY_LINE:
      if ((f & CHART_HILO) != 0) return "stockChart||";
      return std::string(three_d ? "line3DChart" : "lineChart") + "||" + (grouping.empty() ? "standard" : grouping);
    case CHART_FAMILY_AREA:
      return std::string(three_d ? "area3DChart" : "areaChart") + "||" + (grouping.empty() ? "standard" : grouping);
    default: return "scatterChart||";
  }
}

// A range formula as both sides are compared: without its sign and quotes, the host sheet named
// where the formula leaves it out.
std::string RangeText(std::string text, const std::string& host) {
  if (!text.empty() && text[0] == '=') text.erase(0, 1);
  text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
  if (!text.empty() && text.find('!') == std::string::npos) text = host + "!" + text;
  return text;
}

std::string FormulaOf(xls_sheet_t* sheet, const xls_packed_expr_t* formula, uint8_t valid, const std::string& host) {
  if (valid == 0) return "";
  uint16_t* text = nullptr;
  std::string out;
  if (xls_expr_to_input_str(sheet, 0, 0, formula, &text, nullptr) == NO_ERROR) out = calc_test::Utf8(text);
  std::free(text);
  return RangeText(out, host);
}

// A chart as the engine read it: its shape (empty for a combination chart) and each series'
// categories and values. LibreOffice leaves out a series whose values are a deleted reference, and
// writes no categories for deleted ones: they are left out and emptied here alike.
struct ReadChart {
  std::string shape;
  std::vector<std::pair<std::string, std::string>> series;  // categories, values
};

bool ReadModel(cel_file* file, int32_t s, int32_t k, const std::string& host, ReadChart* out) {
  xls_sheet_t* sheet = cel_listed_sheet(file, s);
  current_wb_scope scope(file->workbook);
  cel_chart_t chart{};
  cel_chart_init(&chart, &file->workbook->pool);
  bool frees = false;
  const bool read = sheet != nullptr && xls_read_chart(sheet, &chart, &frees, k) == NO_ERROR;
  if (read) {
    out->shape = chart.group_count > 1 ? "" : ShapeOfModel(chart);
    for (uint32_t i = 0; i < cel_chart_series_count(&chart); ++i) {
      const cel_chart_series_t* series = cel_chart_series_at(&chart, i);
      const std::string values = FormulaOf(sheet, &series->y_formula, series->has_y_formula, host);
      const std::string categories = FormulaOf(sheet, &series->x_formula, series->has_x_formula, host);
      if (!values.empty() && values != "#REF!") out->series.emplace_back(categories == "#REF!" ? "" : categories, values);
    }
  }
  xls_free_chart(&chart);
  return read;
}

// LibreOffice's line chart over Data!A1:C5 whose two series carry error bars above and below
// (fixtures/make_error_bars_fixture.py); the file holds the bars as four more series, each naming its
// own. The chart has two series. Made a column chart, and narrowed to its first series, each saved:
// LibreOffice reads every series left with its error bars and no other series, and the engine reads
// the series again.
TEST(CelChartsFixture, ErrorBarsFollowTheirSeriesThroughEdits) {
  const std::string work = officina::test::MakeTempDir();
  const std::string fixture = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/chart_error_bars.xls";
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  const struct {
    const char* name;
    int32_t last_column;  // of the narrowed range, or -1 to keep it
    int32_t series;
    const char* read;     // the series' values and error bars as LibreOffice reads the saved file
  } cases[] = {
      {"column", -1, 2, "Data!$B$2:$B$5=both;Data!$C$2:$C$5=both"},
      {"narrowed", 1, 1, "Data!$B$2:$B$5=both"},
  };
  std::vector<std::string> saved;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0u, CopyAndOpen(file, fixture, work + "/chart_error_bars.xls"));
    cel_chart_info* info = nullptr;
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
    int32_t count = -1;
    EXPECT_EQ(0u, cel_chart_get_series_count(info, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SeriesTitle(info, 0), "North");
    EXPECT_EQ(SeriesTitle(info, 1), "South");
    ASSERT_EQ(0u, cel_chart_set_type(info, 2));
    if (c.last_column >= 0) {
      const cel_cell_reference first{0, 0}, last{c.last_column, 4};
      ASSERT_EQ(0u, cel_chart_set_data_range(info, 0, 0, &first, &last));
    }
    ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
    cel_chart_release_chart_info(&info);
    saved.push_back(work + "/" + c.name + ".xls");
    uint32_t signature[2] = {0, 0};
    ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved.back())), signature));
    cel_close_file(file);
    ASSERT_EQ(0u, CopyAndOpen(file, saved.back(), work + "/again.xls"));
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
    EXPECT_EQ(0u, cel_chart_get_series_count(info, &count));
    EXPECT_EQ(count, c.series);
    cel_chart_release_chart_info(&info);
    cel_close_file(file);
  }
  cel_release_file_instance(&file);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  std::vector<std::string> args = {"--error-bars"};
  for (const auto& c : cases) args.push_back(converted + "/" + c.name + ".xlsx");
  const std::vector<std::string> lines = ConvertedCharts(args);
  ASSERT_EQ(lines.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(lines[k], std::string(cases[k].name) + ".xlsx 0|" + cases[k].read);
  }
}

// Every corpus chart the engine describes agrees with LibreOffice's reading of the same workbook (its
// .xlsx conversion): the chart type where the chart has one group, the number of series, and each
// series' category and value ranges. Charts are paired within a workbook by their series.
TEST(CelChartsCorpus, LoadedChartsAgreeWithLibreOffice) {
  const std::vector<std::string> files = officina::test::CorpusFiles({".xls"});
  if (files.empty()) GTEST_SKIP() << "corpus absent: skipped";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::pair<std::string, ReadChart>> read;  // workbook name without extension, chart
  std::vector<std::string> with_charts;
  for (const std::string& path : files) {
    const std::string name = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5);
    if (CopyAndOpen(file, path, work + "/" + name + ".xls") != 0) continue;
    int32_t sheets = 0;
    EXPECT_EQ(0u, cel_get_sheet_count(file, &sheets));
    const size_t before = read.size();
    for (int32_t s = 0; s < sheets; ++s) {
      int32_t is_chart = 0, embedded = 0;
      EXPECT_EQ(0u, cel_chart_is_chart_sheet(file, s, &is_chart));
      EXPECT_EQ(0u, cel_chart_embedded_chart_count(file, s, &embedded));
      uint16_t title[64];
      int32_t length = 0;
      EXPECT_EQ(0u, cel_get_sheet_title(file, s, title, 64, &length));
      for (int32_t k = is_chart ? -1 : 0; k < (is_chart ? 0 : embedded); ++k) {
        cel_chart_info* info = nullptr;
        const cel_result described =
            k < 0 ? cel_chart_get_chart_info(file, s, &info) : cel_chart_get_embedded_chart_info(file, s, k, &info);
        cel_chart_release_chart_info(&info);
        ReadChart chart;
        if (described == 0 && ReadModel(file, s, k, RangeText(calc_test::Utf8(title), ""), &chart)) {
          read.emplace_back(name, chart);
        }
      }
    }
    if (read.size() > before) with_charts.push_back(path);
    cel_close_file(file);
  }
  cel_release_file_instance(&file);
  if (read.empty()) GTEST_SKIP() << "no corpus charts";
  const std::vector<std::string> lines = OfficeCopiesCharts(with_charts);
  std::vector<bool> used(lines.size(), false);
  int agreed = 0, unread = 0, deleted = 0;
  std::vector<std::string> problems;
  // LibreOffice lists a chart's series in its own order: charts pair by their sorted value ranges.
  auto values_of = [](const std::vector<std::pair<std::string, std::string>>& series) {
    std::vector<std::string> values;
    for (const auto& s : series) values.push_back(s.second);
    std::sort(values.begin(), values.end());
    return values;
  };
  for (const auto& [name, chart] : read) {
    // A chart of deleted references alone is no chart LibreOffice reads.
    if (chart.series.empty()) {
      ++deleted;
      continue;
    }
    const std::string prefix = name + ".xlsx ";
    std::vector<std::pair<std::string, std::string>> theirs;
    size_t found = lines.size();
    bool others = false;
    for (size_t l = 0; l < lines.size() && found == lines.size(); ++l) {
      if (used[l] || lines[l].rfind(prefix, 0) != 0) continue;
      others = true;
      theirs.clear();
      for (const ConvertedSeries& series : SeriesOf(lines[l])) {
        theirs.emplace_back(RangeText(series.categories, ""), RangeText(series.values, ""));
      }
      if (values_of(theirs) == values_of(chart.series)) found = l;
    }
    std::string ours;
    for (const auto& series : chart.series) ours += series.first + "~" + series.second + ";";
    if (found == lines.size()) {
      // LibreOffice reads some workbooks' charts not at all (their sheets' drawings): nothing to pair.
      if (!others) {
        ++unread;
      } else {
        problems.push_back(name + ": no chart of LibreOffice's has the series " + ours);
      }
      continue;
    }
    used[found] = true;
    const std::string& line = lines[found];
    const std::string shape = Field(line, 0) + "|" + Field(line, 1) + "|" + Field(line, 2);
    if (!chart.shape.empty() && chart.shape != shape) {
      problems.push_back(name + ": type " + chart.shape + ", LibreOffice " + shape);
      continue;
    }
    // LibreOffice holds one category range where the chart type shares categories: a series may show
    // the first series' categories instead of its own.
    bool same = true;
    for (const auto& series : chart.series) {
      const auto match = std::find_if(theirs.begin(), theirs.end(), [&series](const auto& t) { return t.second == series.second; });
      same = same && match != theirs.end() && (match->first == series.first || match->first == theirs[0].first);
    }
    if (!same) {
      problems.push_back(name + ": categories " + ours + " LibreOffice " + line);
      continue;
    }
    ++agreed;
  }
  std::printf(
      "corpus charts against LibreOffice: %d agree, %zu differ, %d of deleted references alone, %d in workbooks whose "
      "charts it does not read, of %zu\n",
      agreed, problems.size(), deleted, unread, read.size());
  for (const std::string& problem : problems) std::printf("  %s\n", problem.c_str());
  EXPECT_TRUE(problems.empty());
}

// The series written for new charts, on the records: counts, links to the cells of each role (the
// data sheet named through EXTERNSHEET, another sheet too), names, and the cached values of every
// point under SIINDEX 2 (categories or X values) and 1 (values). Text cells are cached as their text.
// A title no sheet may be named after leaves the new sheet its generated name.
class ChartRecords : public entry_test::NewBookTest {};

TEST_F(ChartRecords, NewChartsWriteTheirLinksCountsAndCachedValues) {
  struct Case {
    const char* name;
    int32_t type, sheet;
    cel_cell_reference first, last;
    size_t long_name;   // a series name of this many characters, or 0
    std::string sheet_name;
    std::string records;  // as chart_records.py --series lists them
  };
  const std::vector<Case> cases = {
      {"Columns", 2, 0, {0, 0}, {2, 3}, 0, "Columns",
       "4/4 n=T8 v=0!0,0:3,0 c=-;4/4 n=T8 v=0!0,1:3,1 c=-;4/4 n=T8 v=0!0,2:3,2 c=-"
       "|2= 1=11,21,31,41,12,22,32,42,13,23,33,43 3=|axes=2 vary=0 3d=- frame=1"},
      {"Scatter", 18, 0, {0, 0}, {2, 4}, 0, "Scatter",
       "5/5 n=T8 v=0!0,1:4,1 c=0!0,0:4,0;5/5 n=T8 v=0!0,2:4,2 c=0!0,0:4,0"
       "|2=11,21,31,41,51,11,21,31,41,51 1=12,22,32,42,52,13,23,33,43,53 3=|axes=2 vary=0 3d=- frame=1"},
      {"Long name", 2, 0, {1, 0}, {1, 3}, 300, "Long name",
       "4/4 n=T255 v=0!0,1:3,1 c=-|2= 1=12,22,32,42 3=|axes=2 vary=0 3d=- frame=1"},
      {"Text point", 14, 0, {4, 1}, {4, 3}, 0, "Text point",
       "3/3 n=T8 v=0!1,4:3,4 c=-|2= 1=25,'x',45 3=|axes=2 vary=0 3d=- frame=1"},
      {"Second sheet", 2, 1, {0, 0}, {0, 3}, 0, "Second sheet",
       "4/4 n=T8 v=1!0,0:3,0 c=-|2= 1=7,8,9,10 3=|axes=2 vary=0 3d=- frame=1"},
      {"Pie", 0, 0, {0, 0}, {0, 3}, 0, "Pie", "4/4 n=T8 v=0!0,0:3,0 c=-|2= 1=11,21,31,41 3=|axes=2 vary=1 3d=- frame=1"},
      {"Sales/Costs", 4, 0, {0, 0}, {1, 1}, 0, "",
       "2/2 n=T8 v=0!0,0:1,0 c=-;2/2 n=T8 v=0!0,1:1,1 c=-|2= 1=11,21,12,22 3=|axes=2 vary=0 3d=- frame=1"},
  };
  // A1:E5 of the first sheet hold 10 (row + 1) + column + 1, E3 the text x; A1:A4 of a second sheet 7 to 10.
  for (int32_t row = 0; row < 5; ++row) {
    for (int32_t column = 0; column < 5; ++column) {
      ASSERT_NO_FATAL_FAILURE(Put(column, row, row == 2 && column == 4 ? "x" : std::to_string(10 * (row + 1) + column + 1)));
    }
  }
  ASSERT_EQ(0u, cel_insert_sheet(file, 1));
  ASSERT_EQ(0u, cel_set_active_sheet(file, 1));
  for (int32_t row = 0; row < 4; ++row) ASSERT_NO_FATAL_FAILURE(Put(0, row, std::to_string(7 + row)));
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cel_chart_info* info = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewChartInfo(file, c.sheet, c.type, 1, c.first, c.last, &info));
    const std::u16string title = Wide(c.name);
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    if (c.long_name != 0) {
      const std::u16string name(c.long_name, u'n');
      ASSERT_EQ(0u, cel_chart_set_series_title(info, 0, U16(name), int32_t(name.size())));
    }
    ASSERT_EQ(0u, cel_chart_insert_chart_sheet(file, c.sheet, info));
    cel_chart_release_chart_info(&info);
    uint16_t name[64];
    int32_t length = 0;
    ASSERT_EQ(0u, cel_get_sheet_title(file, sheets, name, 64, &length));
    if (!c.sheet_name.empty()) EXPECT_EQ(Narrow(name), c.sheet_name);
    if (c.sheet_name.empty()) EXPECT_EQ(Narrow(name).rfind("Chart", 0), 0u) << Narrow(name);
    ++sheets;
  }
  const std::string saved = docs + "/records.xls";
  uint32_t saved_signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), saved_signature));
  const std::vector<std::string> lines = SeriesRecords({saved});
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(lines[k], cases[k].records) << cases[k].name;
}

// A high-low-close chart of four series, inserted new or made of a line chart: both put the close's
// tick on the third series, the close, and no marker on the others (the line chart's own markers go
// as they came with it). olefile lists the saved markers; LibreOffice, whose stock type takes only
// the price series, reads both alike: lines without a line, the third marked by the tick (which it
// names "triangle" in a package).
TEST_F(ChartRecords, TheCloseTickIsTheThirdSeriesOfNewAndEditedStockCharts) {
  const char* const kTable[5][5] = {{"Day", "High", "Low", "Close", "Volume"}, {"Mon", "12", "8", "10", "3"},
                                    {"Tue", "14", "9", "13", "4"}, {"Wed", "15", "11", "12", "2"},
                                    {"Thu", "13", "10", "11", "5"}};
  for (int32_t row = 0; row < 5; ++row) {
    for (int32_t column = 0; column < 5; ++column) ASSERT_NO_FATAL_FAILURE(Put(column, row, kTable[row][column]));
  }
  for (int32_t type : {16, 14}) {
    cel_chart_info* info = nullptr;
    const cel_cell_reference a1{0, 0}, e5{4, 4};
    ASSERT_NO_FATAL_FAILURE(NewChartInfo(file, 0, type, 1, a1, e5, &info));
    ASSERT_EQ(0u, cel_chart_insert_chart_sheet(file, 0, info));
    cel_chart_release_chart_info(&info);
  }
  int32_t sheets = 0;
  ASSERT_EQ(0u, cel_get_sheet_count(file, &sheets));
  cel_chart_info* info = nullptr;
  ASSERT_EQ(0u, cel_chart_get_chart_info(file, sheets - 1, &info));
  ASSERT_EQ(0u, cel_chart_set_type(info, 16));
  ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
  cel_chart_release_chart_info(&info);
  const std::string saved = docs + "/stock.xls";
  uint32_t saved_signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), saved_signature));
  std::string out;
  ASSERT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/interface/tests/chart_records.py",
                                         {"--markers", saved}, &out));
  EXPECT_EQ(out, "stock.xls 0|- - 6 -\nstock.xls 1|- - 6 -\n");
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore({saved}, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  const std::vector<std::string> styles = ConvertedCharts({"--styles", converted + "/stock.xlsx"});
  EXPECT_EQ(styles, (std::vector<std::string>{"stock.xlsx 0|lineChart|none/none;none/none;none/triangle;none/none",
                                              "stock.xlsx 1|lineChart|none/none;none/none;none/triangle;none/none"}));
}

// Edits of LibreOffice's charts, on the records: a pie without axes made a column chart gains both
// axes and loses the vary-colours bit; a column chart made 3-D gains CHART3D and loses the plot
// area's frame; an edit that keeps the data range changes no series, link or cached value, one that
// narrows it drops the series outside and caches the values of those left.
TEST(CelChartsFixture, EditsChangeOnlyWhatTheDescriptionChanges) {
  struct Case {
    const char* name;
    const char* fixture;
    int32_t type;
    cel_cell_reference first, last;  // the new range; none keeps the fixture's (B2:C5, A labels, 1 names)
    std::string records;      // as chart_records.py --series lists them; "" for the fixture's own
    std::string shape;
  };
  const cel_cell_reference kKept{-1, -1};
  const std::vector<Case> cases = {
      {"pie_made_columns", "chart_pie.xls", 2, kKept, kKept, "", "axes=2 vary=0 3d=- frame=1"},
      {"columns_made_3d", "chart_bar.xls", 3, kKept, kKept, "", "axes=2 vary=0 3d=0006 frame=0"},
      {"columns_made_lines", "chart_bar.xls", 14, kKept, kKept, "", "axes=2 vary=0 3d=- frame=1"},
      {"columns_narrowed", "chart_bar.xls", 2, {0, 0}, {1, 4},
       "4/4 n=0!0,1:0,1 v=0!1,1:4,1 c=0!1,0:4,0|2='Q1','Q2','Q3','Q4' 1=10,20,30,40 3=", "axes=2 vary=0 3d=- frame=1"},
      // Its second series' values on the sheet Other: the series form no range, so a new one leaves them.
      {"irregular_given_a_range", "chart_irregular.xls", 14, {0, 0}, {1, 4}, "", "axes=2 vary=0 3d=- frame=1"},
  };
  const std::string fixtures = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/";
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = work + "/" + c.name + ".xls";
    ASSERT_EQ(0u, CopyAndOpen(file, fixtures + c.fixture, copy));
    cel_chart_info* info = nullptr;
    ASSERT_EQ(0u, cel_chart_get_embedded_chart_info(file, 0, 0, &info));
    const std::u16string title = Wide(c.name);
    ASSERT_EQ(0u, cel_chart_set_type(info, c.type));
    ASSERT_EQ(0u, cel_chart_set_title(info, U16(title), int32_t(title.size())));
    if (c.last.column >= 0) ASSERT_EQ(0u, cel_chart_set_data_range(info, 0, 0, &c.first, &c.last));
    ASSERT_EQ(0u, cel_chart_commit_chart_info(file, info));
    cel_chart_release_chart_info(&info);
    const std::string saved = work + "/" + c.name + "_saved.xls";
    ASSERT_EQ(0u, SaveAndClose(file, saved));
    const std::vector<std::string> before = SeriesRecords({fixtures + c.fixture});
    const std::vector<std::string> after = SeriesRecords({saved});
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    const std::string kept = before[0].substr(0, before[0].rfind('|'));
    EXPECT_EQ(after[0], (c.records.empty() ? kept : c.records) + "|" + c.shape);
  }
  cel_release_file_instance(&file);
}

TEST(CelChartsCorpus, EditedChartsSurviveSaving) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent: skipped";
  const std::string folder = corpus + "/spreadsheet";
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  // Originals and edited copies go to LibreOffice together: one office converts both sets.
  std::vector<std::string> conversions;
  std::vector<EditedChart> edited;
  for (const std::string& path : officina::test::CorpusFiles({".xls"})) {
    if (path.compare(0, folder.size(), folder) != 0) continue;
    const std::string name = path.substr(folder.size() + 1, path.size() - folder.size() - 5);
    if (CopyAndOpen(file, path, work + "/" + name + ".xls") != 0) continue;
    int32_t sheets = 0;
    EXPECT_EQ(0u, cel_get_sheet_count(file, &sheets));
    int index = 0;
    size_t edits = edited.size();
    for (int32_t s = 0; s < sheets; ++s) {
      int32_t is_chart = 0, embedded = 0;
      EXPECT_EQ(0u, cel_chart_is_chart_sheet(file, s, &is_chart));
      EXPECT_EQ(0u, cel_chart_embedded_chart_count(file, s, &embedded));
      for (int32_t k = is_chart ? -1 : 0; k < (is_chart ? 0 : embedded); ++k, ++index) {
        cel_chart_info* info = nullptr;
        if ((k < 0 ? cel_chart_get_chart_info(file, s, &info) : cel_chart_get_embedded_chart_info(file, s, k, &info)) != 0) {
          cel_chart_release_chart_info(&info);
          continue;
        }
        int32_t type = -1;
        EXPECT_EQ(0u, cel_chart_get_type(info, &type));
        const int32_t new_type = type == 2 ? 14 : 2;
        const std::string title = "Edited " + std::to_string(index);
        const std::u16string wide = Wide(title);
        EXPECT_EQ(0u, cel_chart_set_type(info, new_type));
        EXPECT_EQ(0u, cel_chart_set_title(info, U16(wide), int32_t(wide.size())));
        const cel_result rc = cel_chart_commit_chart_info(file, info);
        // A workbook holding formulas the engine cannot represent refuses every edit.
        EXPECT_TRUE(rc == 0 || rc == 0x07371715u) << name << " chart " << index;
        if (rc == 0) edited.push_back(EditedChart{name, index, new_type, title});
        cel_chart_release_chart_info(&info);
      }
    }
    if (edited.size() > edits) {
      const std::string target = work + "/" + name + ".edited.xls";
      uint32_t signature[2] = {0, 0};
      EXPECT_EQ(0u, cel_save_file_as(file, U16(Wide(target)), signature)) << name;
      conversions.push_back(path);
      conversions.push_back(target);
    }
    cel_close_file(file);
  }
  cel_release_file_instance(&file);
  if (edited.empty()) GTEST_SKIP() << "no corpus charts";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::vector<std::string> lines = OfficeCopiesCharts(conversions);
  const std::vector<std::string> layouts = OfficeCopiesCharts(conversions, {"--layout"});
  // LibreOffice may list a workbook's charts in another order: the edited chart is found by its new
  // title, and the original at the same place in LibreOffice's list.
  auto find = [&lines](const std::string& prefix, const std::string& title) {
    for (const std::string& line : lines) {
      if (line.rfind(prefix, 0) == 0 && Field(line, 4) == title) return line;
    }
    return std::string();
  };
  auto count = [&lines](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  int checked = 0;
  for (size_t k = 0; k < edited.size(); ++k) {
    const EditedChart& c = edited[k];
    // LibreOffice's session sometimes reads fewer charts of an original than of its saved copy
    // (49581.xls: one of eight); a copy may not show fewer than its original.
    const bool original_read_short = count(c.file + ".xlsx ") < count(c.file + ".edited.xlsx ");
    if (k == 0 || edited[k - 1].file != c.file) {
      EXPECT_LE(count(c.file + ".xlsx "), count(c.file + ".edited.xlsx ")) << c.file << ": LibreOffice lost a chart";
    }
    SCOPED_TRACE(c.file + " chart " + std::to_string(c.index));
    const std::string line = find(c.file + ".edited.xlsx ", c.title);
    std::string original;
    if (!line.empty()) {
      const std::string place = line.substr(line.find(' ') + 1, line.find('|') - line.find(' '));
      for (const std::string& candidate : lines) {
        if (candidate.rfind(c.file + ".xlsx " + place, 0) == 0) original = candidate;
      }
    }
    if (line.empty()) continue;  // LibreOffice reads no title of this chart
    if (original.empty() && original_read_short) continue;
    ASSERT_FALSE(original.empty()) << line;
    const std::string place = line.substr(0, line.find('|') + 1);
    const auto layout = std::find_if(layouts.begin(), layouts.end(),
                                     [&place](const std::string& l) { return l.rfind(place, 0) == 0; });
    ASSERT_NE(layout, layouts.end()) << line;
    const std::vector<std::string> elements = SplitText(Field(*layout, 0), ' ');
    const std::string shape = ShapeOf(c.type);
    if (elements.size() > 1) {
      // A combination chart changes the group it is described by, its last; the others keep theirs.
      EXPECT_EQ(elements.back(), shape.substr(0, shape.find('|'))) << *layout;
    } else {
      EXPECT_EQ(Field(line, 0) + "|" + Field(line, 1) + "|" + Field(line, 2), shape) << line;
    }
    EXPECT_EQ(Field(line, 4), c.title) << line;
    ExpectSameSeries(original, line);
    // Every edit gives a chart with axes (pies among them): its first axis group shows both.
    EXPECT_EQ(Field(*layout, 1).rfind("catAx valAx", 0), 0u) << *layout;
    ++checked;
  }
  std::printf("edited corpus charts: %zu edited and saved, %d read back by LibreOffice\n", edited.size(), checked);
}

}  // namespace
