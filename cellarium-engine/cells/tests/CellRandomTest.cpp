/*
 * Runs 600 random writes and clears through the engine and mirrors each one in a map keyed by
 * sheet, row and column. The finished map is then checked against the cells, formats, row records
 * and cell counts the engine reports. Last, the workbook is saved and an independent reader must
 * list the same rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"

namespace {

using officina::test::CellsWorkbook;

struct Expected {
  double number;  // NaN for a cleared cell
  uint16_t xf;
};

// Random writes and clears over three sheets against a map of what each cell should hold.
TEST(CellRandom, WritesAndClearsAgreeWithAModel) {
  auto book = CellsWorkbook::Empty();
  std::mt19937 random(77);
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, Expected> model;
  for (int step = 0; step < 600; ++step) {
    const uint32_t k = random() % 3;
    // Two draws in three stay in the first 8 columns, so cells are often hit again; the rest span
    // all 256 columns.
    const uint32_t column = random() % 3 == 0 ? random() % 256 : random() % 8;
    const uint32_t row = random() % 4 == 0 ? random() % 65536 : random() % 200;
    xls_sheet_t* sheet = book->sheet(k);
    const auto key = std::make_tuple(k, row, column);
    if (random() % 5 == 0) {
      ASSERT_EQ(xls_clear_cell(sheet, column, row, nullptr, false, false), 0u);
      auto it = model.find(key);
      // A clear keeps the format, so xf stays. Clearing a cell never written must not create one,
      // so the model gains no entry.
      if (it != model.end()) it->second.number = std::nan("");
      continue;
    }
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    // Eighths are exact in binary (12345 / 8 = 1543.125), which lets the check below compare with
    // plain equality.
    const double number = static_cast<double>(random() % 100000) / 8;
    xls_value_double(&info.value, number);
    const bool with_xf = random() % 4 == 0;
    if (with_xf) {
      info.flags |= kWriteXf;
      info.xf = static_cast<uint16_t>(15 + random() % 6);
    }
    ASSERT_EQ(xls_write_cell(sheet, column, row, &info, nullptr), 0u);
    auto it = model.find(key);
    // A write without a format keeps the cell's earlier one, even after a clear; a new cell gets
    // 15.
    const uint16_t xf = with_xf ? info.xf : it != model.end() ? it->second.xf : 15;
    model[key] = Expected{number, xf};
  }
  std::set<std::pair<uint32_t, uint32_t>> rows;
  std::map<uint32_t, uint32_t> counts;
  for (const auto& [key, expected] : model) {
    const auto [k, row, column] = key;
    xls_read_cell_info info{};
    info.flags = kReadCell | kReadXf;
    ASSERT_EQ(xls_read_cell(book->sheet(k), column, row, &info, nullptr), 0u);
    ASSERT_NE(info.cell, nullptr);
    if (std::isnan(expected.number)) {
      EXPECT_EQ(info.cell->value.constant.type, XLS_VALUE_EMPTY);
    } else {
      EXPECT_EQ(info.cell->value.constant.number, expected.number);
    }
    EXPECT_EQ(info.xf, expected.xf);
    cel_cell_cache_release(info.cell);
    biff_row_v2 record{};
    int missing = 1;
    ASSERT_EQ(xls_sheet_read_row(book->sheet(k), row, &record, &missing), 0u);
    EXPECT_EQ(missing, 0) << "sheet " << k << " row " << row;
    rows.insert({k, row});
    ++counts[k];
  }
  // Cleared cells still count, as their entries stay in the model.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(cel_cell_cache_count(&book->sheet(k)->cells), counts[k]);

  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string path = officina::test::MakeTempDir() + "/random.xls";
  ASSERT_TRUE(book->Save(path));
  std::istringstream lines(officina::test::CellsOracle("rows", path));
  std::set<std::pair<uint32_t, uint32_t>> seen;
  std::string line;
  while (std::getline(lines, line)) {
    const size_t bang = line.find('!');
    ASSERT_NE(bang, std::string::npos) << line;
    // The digit before the bang gives the sheet: "Sheet3!100" becomes sheet 2, row 100.
    const uint32_t k = static_cast<uint32_t>(line[bang - 1] - '1');
    seen.insert({k, static_cast<uint32_t>(std::stoul(line.substr(bang + 1)))});
  }
  EXPECT_EQ(seen, rows);
}

}  // namespace
