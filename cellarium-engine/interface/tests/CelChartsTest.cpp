// Chart entry points: chart-info objects and their accessors over the entry-point workbook, and
// every chart of the corpus's binary workbooks described through them.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cellarium-engine/interface/tests/EntryTestSupport.h"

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

}  // namespace
