// The charts of make_chart_fixtures.py: one workbook per chart family as openpyxl writes it and as
// LibreOffice stores it again, each chart read into the model as the script describes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/SheetList.h"
#include "cellarium-engine/xlsx/tests/XlxChartTestSupport.h"

namespace {

using chart_test::Keys;

// Checks the chart reader in two ways: against written expectations for the fixtures, and for
// orderly behavior on a corpus of packages. For the fixtures, ReadExpected turns each line of
// expected.txt into a file, a sheet, a chart index and key-value pairs; the test opens the file,
// has the chart described as keys of the same kind and compares them, while DialectReason excuses
// differences that come from the program that wrote the file. The corpus test has no expected
// values: it lists and reads each chart and counts the results.
struct Expected {
  std::string file;
  std::string sheet;
  int32_t index = 0;
  Keys keys;
};

// Fields are parted by tabs: file, sheet, index, then any number of key=value pairs. A file that
// cannot be opened gives an empty list, which the test rejects.
std::vector<Expected> ReadExpected(const std::string& path) {
  std::vector<Expected> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::stringstream fields(line);
    Expected e;
    std::string index;
    std::getline(fields, e.file, '\t');
    std::getline(fields, e.sheet, '\t');
    std::getline(fields, index, '\t');
    // Blank lines end here, before std::stoi, which throws on an empty index.
    if (e.file.empty()) continue;
    e.index = std::stoi(index);
    for (std::string pair; std::getline(fields, pair, '\t');) {
      // The split is at the first equals sign, so a value may hold more of them: "a=b=c" gives key
      // "a" and value "b=c".
      const size_t eq = pair.find('=');
      e.keys[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    out.push_back(e);
  }
  return out;
}

// What a writer stores otherwise than the script asked, with the reason: the file ("openpyxl" for
// every file openpyxl wrote) and the key's beginning.
struct Dialect {
  const char* file;
  // Matched as a prefix: "cached." covers every key that starts so, and "errors.1" would cover
  // "errors.10" as well.
  const char* key;
  const char* reason;
};

// A row permits a difference without requiring it: a value that does match passes too. A shorter
// key or a wider file therefore silences more comparisons.
const Dialect kDialects[] = {
    {"openpyxl", "cached.", "openpyxl writes references without cached points unless given them"},
    {"openpyxl", "name.", "openpyxl writes series names without their cached text unless given them"},
    {"stock.lo.xlsx", "idx.", "LibreOffice numbers the series of a stock chart from 1"},
    {"cached.lo.xlsx", "cached.", "LibreOffice stores the points it computed from the cells"},
    {"surface.lo.xlsx", "unsupported", "LibreOffice stores a surface chart as a 3-D column chart"},
    {"ofpie.lo.xlsx", "unsupported", "LibreOffice stores a pie of pie as a pie"},
    {"line.lo.xlsx", "title.formula", "LibreOffice stores a title taken from a cell as the cell's text"},
    {"bar.lo.xlsx", "style", "LibreOffice leaves the chart style out"},
    {"line3d.lo.xlsx", "axes", "LibreOffice writes the series axis of a 3-D line chart as a category axis"},
    {"scatter.lo.xlsx", "errors.1", "LibreOffice stores error bars without a direction as Y error bars"},
};

// The suffix has 8 characters, and the length test keeps size() - 8 from wrapping around on
// shorter names. "bar.lo.xlsx" is compared from position 3; "bar.xlsx", 8 long, is turned away at
// once.
bool IsLibreOffice(const std::string& file) {
  return file.size() > 8 && file.compare(file.size() - 8, 8, ".lo.xlsx") == 0;
}

// The first fitting row wins, and null means the difference counts. "stock.lo.xlsx" with a key
// beginning "idx." is excused by its own row; the same key in "stock.xlsx" is tried against the
// openpyxl rows, fits none and is reported.
const char* DialectReason(const std::string& file, const std::string& key) {
  for (const Dialect& d : kDialects) {
    const std::string which = d.file;
    const bool matches = which == "openpyxl" ? !IsLibreOffice(file) : which == file;
    if (matches && key.rfind(d.key, 0) == 0) return d.reason;
  }
  return nullptr;
}

TEST(XlxCharts, FixturesReadAsTheScriptDescribes) {
  const std::string dir = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/charts/";
  const std::vector<Expected> expected = ReadExpected(dir + "expected.txt");
  ASSERT_FALSE(expected.empty());
  // Differences are gathered and reported after the loop, so one run shows them all; only a file
  // that fails to load or open stops the test early.
  std::vector<std::string> mismatches;
  size_t charts = 0, compared = 0;
  std::string open_file;
  open_test::Document* document = nullptr;
  xls_file* wb = nullptr;
  // The workbook goes before the document whose pool it was opened with. The first call comes
  // before any file is open, with both pointers null.
  auto close = [&] {
    xls_open_release(&wb);
    delete document;
    document = nullptr;
  };
  for (const Expected& e : expected) {
    // A workbook stays open while consecutive lines name the same file, so keeping a file's lines
    // together in expected.txt saves reopening it.
    if (e.file != open_file) {
      close();
      open_file = e.file;
      document = new open_test::Document;
      ASSERT_TRUE(document->Load(dir + e.file)) << e.file;
      ASSERT_EQ(xls_open(&document->pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR) << e.file;
    }
    const std::vector<uint16_t> name = open_test::Wide(e.sheet);
    xls_sheet_t* sheet = cel_sheet_find_by_name(wb, name.data(), -1);
    cel_cache_chart_t* entry = sheet != nullptr ? cel_cache_chart_at(sheet, e.index) : nullptr;
    if (entry == nullptr) {
      mismatches.push_back(e.file + " " + e.sheet + " " + std::to_string(e.index) + ": no such chart");
      continue;
    }
    ++charts;
    const Keys ours = chart_test::Describe(sheet, entry);
    // A chart that was read with an error code is a mismatch even if the script lists no "read"
    // key, and no dialect excuses it here.
    if (ours.count("read") != 0 && ours.at("read") != "0x00000000") {
      mismatches.push_back(e.file + " " + e.sheet + ": read " + ours.at("read"));
    }
    // Only keys the script lists are compared; further keys in our description pass unnoticed. A
    // listed key we lack is taken as "(none)" and can still be excused.
    for (const auto& [key, value] : e.keys) {
      ++compared;
      const auto found = ours.find(key);
      const std::string got = found != ours.end() ? found->second : "(none)";
      if (got != value && DialectReason(e.file, key) == nullptr) {
        mismatches.push_back(e.file + " " + e.sheet + " " + std::to_string(e.index) + " " + key + ": " + got +
                             " instead of " + value);
      }
    }
  }
  close();
  for (const std::string& m : mismatches) ADD_FAILURE() << m;
  std::printf("chart fixtures: %zu charts of %zu entries, %zu values compared, %zu mismatches\n", charts,
              expected.size(), compared, mismatches.size());
}

}  // namespace

namespace {

// Entry names stand in a zip file as they are.
bool HasChartParts(const std::string& path) {
  std::vector<uint8_t> bytes;
  // A file that cannot be read counts as having no charts and is left out of the test.
  if (!officina::test::ReadFileBytes(path, &bytes)) return false;
  static const std::string kName = "xl/charts/chart";
  return std::search(bytes.begin(), bytes.end(), kName.begin(), kName.end()) != bytes.end();
}

// Every corpus package with chart parts lists its charts and reads each, or answers a code.
TEST(XlxCharts, CorpusChartsListAndRead) {
  std::vector<std::string> paths;
  for (const std::string& path : officina::test::CorpusFiles({".xlsx", ".xlsm"})) {
    if (HasChartParts(path)) paths.push_back(path);
  }
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  size_t opened = 0, listed = 0, read = 0, unsupported = 0;
  std::map<BrmResult, size_t> refused, failed;
  for (const std::string& path : paths) {
    open_test::Document document;
    ASSERT_TRUE(document.Load(path)) << path;
    xls_file* wb = nullptr;
    const BrmResult rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
    // A refused package does not fail the test; its code is tallied and printed at the end.
    if (rc != NO_ERROR) {
      ++refused[rc];
      continue;
    }
    ++opened;
    for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
      xls_sheet_t* sheet = cel_sheet_handle(wb, static_cast<int32_t>(s));
      xls_array* charts = cel_cache_charts(sheet);
      for (uint32_t k = 0; k < charts->count; ++k) {
        auto* entry = static_cast<cel_cache_chart_t*>(xls_array_slot(charts, k));
        if (entry->part_name == nullptr) continue;
        ++listed;
        // Charts are parsed on demand: the entry holds none after opening and must hold one after
        // a successful xls_read_chart.
        EXPECT_EQ(entry->chart, nullptr) << path << ": opening parses no chart";
        cel_chart_t copy{};
        // Starts as true so that the check below proves the call cleared it; the test accordingly
        // does not free the copy.
        bool frees = true;
        const BrmResult got = xls_read_chart(sheet, &copy, &frees, static_cast<int32_t>(k));
        EXPECT_FALSE(frees) << path;
        // Tested before the result code, so a chart of an unsupported type is never counted as
        // read or failed, whatever the call returned.
        if (entry->unsupported) {
          ++unsupported;
        } else if (got == NO_ERROR) {
          ++read;
          EXPECT_NE(entry->chart, nullptr) << path;
        } else {
          ++failed[got];
        }
      }
    }
    xls_open_release(&wb);
  }
  // Writes each code with its count: code 0x1E met twice becomes " 0x0000001Ex2".
  auto codes = [](const std::map<BrmResult, size_t>& list) {
    std::string out;
    for (const auto& [rc, count] : list) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, " 0x%08Xx%zu", rc, count);
      out += buffer;
    }
    return out.empty() ? std::string(" none") : out;
  };
  std::printf("chart corpus: %zu packages with chart parts, %zu opened, refused:%s; %zu charts listed, %zu read, "
              "%zu of types not drawn, failed:%s\n",
              paths.size(), opened, codes(refused).c_str(), listed, read, unsupported, codes(failed).c_str());
  // Since refusals and failures are only counted, this keeps the test from passing when not one
  // chart could be read.
  EXPECT_GT(read, 0u);
}

}  // namespace
