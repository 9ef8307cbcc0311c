// Cells, formats, row heights and frozen panes of real workbooks as the cell operations give them,
// against an independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/FontChecks.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/tests/CellsTestWorkbook.h"
#include "cellarium-engine/util/Utf8.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::Bytes;
using officina::test::CellsWorkbook;

// Turns text into the form the oracle prints: the hex digits of its UTF-8 bytes, so that é becomes
// "c3a9".
std::string Hex(const uint16_t* text) {
  std::string utf8 = text != nullptr ? officina::test::Utf8(reinterpret_cast<const char16_t*>(text)) : "";
  std::string hex;
  char buffer[3];
  for (unsigned char byte : utf8) {
    std::snprintf(buffer, sizeof buffer, "%02x", byte);
    hex += buffer;
  }
  // Null and empty text both give "-". An empty field would vanish when a line is split at spaces,
  // and the fields after it would shift.
  return hex.empty() ? "-" : hex;
}

// Reverses Hex into zero-terminated UTF-16, the form the sheet lookup takes. A lone "-" has no
// digit pair and gives just the terminator.
std::vector<uint16_t> FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  std::vector<uint16_t> units;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = bytes[i];
    uint32_t c = b;
    // The lead byte tells how many bytes follow: 0xC3 has one, so its low five bits (3) and the
    // six bits of 0xA9 (0x29) make 0xE9.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    for (int k = 1; k <= extra && i + k < bytes.size(); ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
    i += 1 + extra;
    // Characters above 0xFFFF take two units: 0x1F600 becomes 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(c));
    }
  }
  units.push_back(0);
  return units;
}

// What the cell operations say about one line of the oracle's view; empty when they agree.
std::string CheckCell(xls_sheet_t* sheet, uint32_t row, uint32_t column, int type, const std::string& value,
                      uint16_t xf) {
  xls_read_cell_info info{};
  info.flags = kReadCell | kReadXf;
  if (xls_read_cell(sheet, column, row, &info, nullptr) != 0) return "unreadable";
  if (info.cell == nullptr) return "missing";
  std::string problem;
  const xls_value_t& v = info.cell->value;
  // A formula is judged by its cached result, a constant by its own value.
  const xls_basic_value_t& basic = v.kind == XLS_KIND_FORMULA ? v.formula.cached : v.constant;
  if (info.xf != xf) problem = "xf " + std::to_string(info.xf) + " not " + std::to_string(xf);
  // The workbook reader keeps a formula's empty text result as an empty value.
  const bool empty_result = v.kind == XLS_KIND_FORMULA && basic.type == XLS_VALUE_EMPTY && value == "-";
  if (type == 1 && !empty_result && (basic.type != XLS_VALUE_TEXT || Hex(basic.text) != value)) {
    problem += " text of type " + std::to_string(basic.type) + " kind " + std::to_string(v.kind);
  }
  // Types 2 and 3 are both compared as plain numbers, and only for constants; a formula's numeric
  // result is not compared. Types without a branch here are checked for their xf alone.
  if ((type == 2 || type == 3) && v.kind == XLS_KIND_CONSTANT) {
    // Whole numbers may be stored in the integer field, so the type decides which field is read.
    const double number = basic.type == XLS_VALUE_INTEGER ? basic.integer : basic.number;
    if ((basic.type != XLS_VALUE_NUMBER && basic.type != XLS_VALUE_INTEGER) || number != std::stod(value)) {
      problem += " number";
    }
  }
  if (type == 6 && basic.type != XLS_VALUE_EMPTY) problem += " blank";
  // Released only now, because the value and its text are read through the cell up to this point.
  cel_cell_cache_release(info.cell);
  return problem;
}

// Compares the whole view; returns the count of cells checked.
long CompareWithOracle(CellsWorkbook* book, const std::string& view, const std::string& name) {
  std::istringstream lines(view);
  std::string line;
  xls_sheet_t* sheet = nullptr;
  long cells = 0;
  int problems = 0;
  // Stops after five counted problems so that one bad workbook does not flood the output. The
  // returned count then covers only the lines read so far.
  while (std::getline(lines, line) && problems < 5) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "sheet") {
      std::string hex;
      int frozen = 0, rows = 0, columns = 0;
      fields >> hex >> frozen >> rows >> columns;
      sheet = xls_find_sheet_by_name(book->wb(), FromHex(hex).data(), -1);
      if (sheet == nullptr) {
        ADD_FAILURE() << name << ": no sheet " << hex;
        ++problems;
        // The sheet is null from here, so the row and cell lines that follow are passed over until
        // the next sheet line.
        continue;
      }
      // A frozen flag with neither rows nor columns split off counts as not frozen.
      EXPECT_EQ(xls_is_sheet_frozen(sheet), frozen != 0 && (rows != 0 || columns != 0)) << name;
      if (frozen != 0) {
        biff_pane pane{};
        xls_sheet_get_pane(sheet, &pane);
        EXPECT_EQ(pane.y, rows) << name;
        EXPECT_EQ(pane.x, columns) << name;
        // The argument is the number of frozen rows, not a row inside the pane: with three rows
        // frozen, 3 gives true and 2 gives false.
        if (rows != 0) EXPECT_TRUE(xls_is_row_frozen(sheet, rows)) << name;
      }
    } else if (kind == "row" && sheet != nullptr) {
      uint32_t row = 0, height = 0;
      fields >> row >> height;
      const uint32_t got = xls_get_row_height(sheet, row, nullptr);
      if (got != height) {
        biff_row_v2 record{};
        int missing = 0;
        // The row record is read only to explain the mismatch in the message; it does not affect
        // the result.
        const BrmResult rc = xls_sheet_read_row(sheet, row, &record, &missing);
        ADD_FAILURE() << name << ": row " << row << " height " << got << " not " << height << " (read " << rc << ", missing "
                      << missing << ", word " << record.height << ", options " << record.options << ", index at "
                      << sheet->index_offset << ")";
        ++problems;
      }
    } else if (kind == "cell" && sheet != nullptr) {
      uint32_t row = 0, column = 0;
      int type = 0, xf = 0;
      std::string value;
      fields >> row >> column >> type >> value >> xf;
      const std::string problem = CheckCell(sheet, row, column, type, value, static_cast<uint16_t>(xf));
      if (!problem.empty()) {
        ADD_FAILURE() << name << ": cell " << row << "," << column << ": " << problem;
        ++problems;
      }
      // A cell that disagrees is counted too: the count says how much was compared, not how much
      // matched.
      ++cells;
    }
  }
  return cells;
}

// Adds the cells compared to the caller's total. A file that either reader refuses is passed over
// without a failure, so callers must check the total to know that anything was compared.
void CompareFile(const std::string& path, long* cells) {
  Bytes stream;
  if (!officina::test::ReadWorkbookStream(path, &stream)) return;  // not a compound file the reader takes
  auto book = CellsWorkbook::Read(stream);
  if (book == nullptr) return;  // refused by the workbook reader (encrypted, older formats)
  const std::string view = officina::test::CellsOracle("view", path);
  if (view.rfind("oracle failed", 0) == 0) return;  // the independent reader refuses it too
  *cells += CompareWithOracle(book.get(), view, path);
}

TEST(CellsReader, FixturesReadAsAnIndependentReaderReadsThem) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  long cells = 0;
  for (const char* fixture : {"biff/tests/fixtures/lo_rows.xls", "biff/tests/fixtures/xlwt_rows.xls",
                              "calc/tests/fixtures/formulas.xls", "open/tests/fixtures/recalc.xls"}) {
    CompareFile(officina::test::SourceDir() + "/cellarium-engine/" + fixture, &cells);
  }
  // Fails if the fixtures were passed over instead of compared.
  EXPECT_GT(cells, 50);
}

// Number formats, fonts, fills and column widths as the cell operations give them; returns the count
// of cells checked.
long CompareFormats(CellsWorkbook* book, const std::string& view, const std::string& name) {
  std::istringstream lines(view);
  std::string line;
  xls_sheet_t* sheet = nullptr;
  long cells = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "sheet") {
      std::string hex;
      fields >> hex;
      sheet = xls_find_sheet_by_name(book->wb(), FromHex(hex).data(), -1);
      EXPECT_NE(sheet, nullptr) << name;
    } else if (kind == "col" && sheet != nullptr) {
      uint32_t column = 0, width = 0, hidden = 0;
      fields >> column >> width >> hidden;
      // The stored width is compared for hidden columns as well; only the width asked for below
      // becomes 0.
      EXPECT_EQ(sheet->columns[column].width, width) << name << " column " << column;
      EXPECT_EQ(xls_is_col_hidden(sheet, column), hidden != 0) << name << " column " << column;
      const uint32_t digit = book->wb()->default_digit_width;
      // Widths are in 256ths of a digit: 2560 at a digit width of 105 gives 2560 * 105 / 256 =
      // 1050, rounded down when it is not whole.
      EXPECT_EQ(xls_get_col_width(sheet, column, nullptr, nullptr), hidden ? 0 : (width * digit) >> 8);
    } else if (kind == "fmt" && sheet != nullptr) {
      uint32_t row = 0, column = 0;
      int bold = 0, italic = 0, pattern = 0;
      std::string format;
      fields >> row >> column >> format >> bold >> italic >> pattern;
      xls_read_cell_info info{};
      // The cell itself is not requested, so there is nothing to release afterwards.
      info.flags = kReadNumberFormat | kReadFont | kReadXf | kReadFill;
      EXPECT_EQ(xls_read_cell(sheet, column, row, &info, nullptr), 0u);
      EXPECT_EQ(Hex(info.format), format) << name << " cell " << row << "," << column;
      EXPECT_EQ(font_is_bold(info.font), bold != 0) << name << " cell " << row << "," << column;
      EXPECT_EQ(font_is_italic(info.font), italic != 0) << name << " cell " << row << "," << column;
      EXPECT_EQ(info.fill_pattern, pattern) << name << " cell " << row << "," << column;
      ++cells;
    }
  }
  return cells;
}

TEST(CellsReader, FormatsWidthsAndFrozenPanesOfAnXlwtWorkbook) {
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string path = officina::test::SourceDir() + "/cellarium-engine/cells/tests/fixtures/xlwt_view.xls";
  Bytes stream;
  ASSERT_TRUE(officina::test::ReadWorkbookStream(path, &stream));
  auto book = CellsWorkbook::Read(stream);
  ASSERT_NE(book, nullptr);
  // Must be set before CompareFormats, which works out the expected column widths from it.
  book->wb()->default_digit_width = 105;
  // The exact count, 69, also shows that no line was skipped and that the comparison did not stop
  // early.
  EXPECT_EQ(CompareWithOracle(book.get(), officina::test::CellsOracle("view", path), path), 12 * 5 + 8 + 1);
  EXPECT_EQ(CompareFormats(book.get(), officina::test::CellsOracle("formats", path), path), 12 * 5 + 8 + 1);
  xls_sheet_t* frozen = book->sheet(0);
  EXPECT_TRUE(xls_is_sheet_frozen(frozen));
  EXPECT_TRUE(xls_is_row_frozen(frozen, 3));
  EXPECT_TRUE(xls_is_col_frozen(frozen, 2));
  EXPECT_FALSE(xls_is_row_frozen(frozen, 2));
  EXPECT_TRUE(xls_is_row_frozen(book->sheet(1), 5));
  EXPECT_FALSE(xls_is_sheet_frozen(book->sheet(2)));
  // Unfreezing and freezing again at the same cell gives the same panes.
  ASSERT_EQ(xls_sheet_set_sel(frozen, 2, 3, 2, 3), 0u);
  xls_sheet_unfreeze_panes(frozen);
  EXPECT_FALSE(xls_is_sheet_frozen(frozen));
  // The split comes from the selection made above: column 2 and row 3 give x 2 and y 3.
  xls_sheet_freeze_panes(frozen);
  biff_pane pane{};
  xls_sheet_get_pane(frozen, &pane);
  EXPECT_EQ(pane.y, 3);
  EXPECT_EQ(pane.x, 2);
  // Pane 0 is the lower right one, the scrolling part when both rows and columns are frozen.
  EXPECT_EQ(pane.active_pane, 0);
}

TEST(CellsReader, SmallCorpusWorkbooks) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "the shared corpus is absent";
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is not installed";
  // The size comes first in the pair, so sorting orders the files by size and then by path.
  std::vector<std::pair<off_t, std::string>> files;
  for (const std::string& path : officina::test::CorpusFiles({".xls"})) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size < 64 * 1024) files.emplace_back(st.st_size, path);
  }
  std::sort(files.begin(), files.end());
  long cells = 0;
  size_t compared = 0;
  // Spreads up to 25 picks over the sorted sizes: 130 files give a step of 5 and the indices 0, 5
  // and so on to 120. With fewer than 50 files the step is 1 and the smallest are taken. Refused
  // files use up a pick too.
  for (size_t i = 0; i < files.size() && compared < 25; i += std::max<size_t>(1, files.size() / 25), ++compared) {
    CompareFile(files[i].second, &cells);
  }
  // Fails when not one of the picked files could be compared.
  EXPECT_GT(cells, 0);
}

}  // namespace
