// Chart entry points: chart-info objects and their accessors over the entry-point workbook, and
// every chart of the corpus's binary workbooks described through them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "testsupport/LibreOffice.h"

namespace {

using entry_test::EntryTest;
using entry_test::kInvalid;
using entry_test::kNull;
using entry_test::U16;
using entry_test::Wide;

std::string Narrow(const uint16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

std::string Title(cel_result (*get)(cel_chart_info*, uint16_t*, uint16_t*), cel_chart_info* info) {
  uint16_t buffer[256] = {};
  uint16_t capacity = 255;
  EXPECT_EQ(0u, get(info, buffer, &capacity));
  return Narrow(buffer);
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
    ASSERT_EQ(0u, cel_chart_create_chart_info(file, entry_test::kData, &info));
    ASSERT_EQ(0u, cel_chart_set_type(info, type));
    ASSERT_EQ(0u, cel_chart_set_series_direction(info, 1));
    ASSERT_EQ(0u, cel_chart_set_data_range(info, entry_test::kData, entry_test::kData, &b2, &d5));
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
  for (int32_t type = 0; type < 19; ++type) {
    const std::string& line = lines[size_t(type)];
    SCOPED_TRACE(line);
    const std::string sheet = type == 0 ? "Sales" : "Sales" + std::to_string(type);
    EXPECT_EQ(line.rfind(sheet + "|" + kShapes[type] + "|", 0), 0u);
    const bool scatter = type == 18;
    EXPECT_NE(line.find(scatter ? "Data!$B$2:$B$5;Data!$C$2:$C$5" : "Data!$B$2:$B$5;\"Series 2\";Data!$C$2:$C$5"),
              std::string::npos);
    EXPECT_EQ(line.substr(line.rfind('|') + 1), type == 2 ? "Edited" : "Sales");
  }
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
    const std::string copy = work + "/" + name;
    std::vector<uint8_t> bytes;
    if (!officina::test::ReadFileBytes(folder + "/" + name, &bytes) || !officina::test::WriteFileBytes(copy, bytes)) {
      continue;
    }
    if (cel_open_file(file, U16(Wide(copy)), nullptr, nullptr) != 0) continue;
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
// the new chart element and title, and each series' formulas as it read them from the original.
struct EditedChart {
  std::string file;  // the workbook's name without extension
  int index;         // the chart's place among the workbook's charts
  int32_t type;
  std::string title;
};

// The chart element, bar direction and grouping LibreOffice writes for the two types the edits give.
std::string ShapeOf(int32_t type) { return type == 14 ? "lineChart||standard" : "barChart|col|clustered"; }

std::vector<std::string> ConvertedCharts(const std::vector<std::string>& xlsx) {
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(
                   officina::test::SourceDir() + "/cellarium-engine/interface/tests/converted_charts.py", xlsx, &out));
  std::vector<std::string> lines;
  for (size_t at = 0, end = 0; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (end > at) lines.push_back(out.substr(at, end - at));
  }
  return lines;
}

// The field of a converted chart's line: 0 the element, ..., 3 the formulas, 4 the title.
std::string Field(const std::string& line, int field) {
  size_t at = line.find('|');
  for (int k = 0; k < field && at != std::string::npos; ++k) at = line.find('|', at + 1);
  if (at == std::string::npos) return "";
  const size_t end = field == 4 ? std::string::npos : line.find('|', at + 1);
  return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(CelChartsCorpus, EditedChartsSurviveSaving) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent: skipped";
  const std::string folder = corpus + "/spreadsheet";
  const std::string work = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  std::vector<std::string> originals, saved;
  std::vector<EditedChart> edited;
  for (const std::string& path : officina::test::CorpusFiles({".xls"})) {
    if (path.compare(0, folder.size(), folder) != 0) continue;
    const std::string name = path.substr(folder.size() + 1, path.size() - folder.size() - 5);
    const std::string copy = work + "/" + name + ".xls";
    std::vector<uint8_t> bytes;
    if (!officina::test::ReadFileBytes(path, &bytes) || !officina::test::WriteFileBytes(copy, bytes)) continue;
    if (cel_open_file(file, U16(Wide(copy)), nullptr, nullptr) != 0) continue;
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
      const std::string target = work + "/edited/" + name + ".xls";
      ::mkdir((work + "/edited").c_str(), 0700);
      uint32_t signature[2] = {0, 0};
      EXPECT_EQ(0u, cel_save_file_as(file, U16(Wide(target)), signature)) << name;
      originals.push_back(path);
      saved.push_back(target);
    }
    cel_close_file(file);
  }
  cel_release_file_instance(&file);
  if (edited.empty()) GTEST_SKIP() << "no corpus charts";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string before = officina::test::LibreOfficeStore(originals, "Calc MS Excel 2007 XML", "xlsx");
  const std::string after = officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  std::vector<std::string> converted_before, converted_after;
  for (const std::string& path : saved) {
    const std::string name = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5);
    converted_before.push_back(before + "/" + name + ".xlsx");
    converted_after.push_back(after + "/" + name + ".xlsx");
  }
  const std::vector<std::string> lines_before = ConvertedCharts(converted_before);
  const std::vector<std::string> lines_after = ConvertedCharts(converted_after);
  // LibreOffice may list a workbook's charts in another order: the edited chart is found by its new
  // title, and the original at the same place in LibreOffice's list.
  auto find = [](const std::vector<std::string>& lines, const std::string& file, const std::string& title,
                 std::string* place) {
    for (const std::string& line : lines) {
      if (line.rfind(file + ".xlsx ", 0) == 0 && Field(line, 4) == title) {
        *place = line.substr(0, line.find('|') + 1);
        return line;
      }
    }
    return std::string();
  };
  int checked = 0;
  for (const EditedChart& c : edited) {
    SCOPED_TRACE(c.file + " chart " + std::to_string(c.index));
    std::string place;
    const std::string line = find(lines_after, c.file, c.title, &place);
    std::string original;
    for (const std::string& candidate : lines_before) {
      if (!place.empty() && candidate.rfind(place, 0) == 0) original = candidate;
    }
    if (original.empty() && line.empty()) continue;  // LibreOffice reads this chart in neither file
    ASSERT_FALSE(line.empty()) << "LibreOffice lost the edited chart";
    EXPECT_EQ(Field(line, 0) + "|" + Field(line, 1) + "|" + Field(line, 2), ShapeOf(c.type)) << line;
    EXPECT_EQ(Field(line, 4), c.title) << line;
    EXPECT_EQ(Field(line, 3), Field(original, 3)) << "series formulas\n  " << original << "\n  " << line;
    ++checked;
  }
  std::printf("edited corpus charts: %zu edited and saved, %d read back by LibreOffice\n", edited.size(), checked);
}

}  // namespace
