// Row and column formats in captures and pastes: empty source cells carry their row's or column's
// format into the destination; entire columns or rows hand their formats on, repeated across a
// destination that is a whole multiple of them; undo, redo and a replay of the journal agree, and the
// saved workbook reads back as the model holds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CmdTestSupport.h"
#include "SavedFacts.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/commands/CellCapture.h"
#include "cellarium-engine/commands/CellText.h"

namespace {

using cmd_test::Opened;
using cmd_test::Session;

constexpr uint16_t kLastRow = 65535;
constexpr uint16_t kLastColumn = 255;
constexpr int32_t kData = 1;  // the fixture's second sheet: B2 holds 42, A1, B1 and A2 are empty

std::u16string kPasteTwoDecimals = u"0.00";
std::u16string kPercent = u"0%";

// Gives the range of the sheet a number format through the format command, so that a replay of the
// journal gives it again; entire rows or columns get it as their row or column format.
BrmResult FormatRange(Opened& s, int32_t sheet, const xls_orange& range, std::u16string& format) {
  s.Select(sheet, range);
  xls_cmd_format_changes changes{};
  changes.number_format = reinterpret_cast<uint16_t*>(&format[0]);
  return xls_do_format_cells(s.cmd, &changes);
}

xls_orange Columns(uint16_t first, uint16_t last) { return xls_orange{0, first, kLastRow, last}; }
xls_orange Rows(uint16_t first, uint16_t last) { return xls_orange{first, 0, last, kLastColumn}; }

std::string Entries(const log_fbar_xf_cells& cells) {
  std::string out;
  for (uint32_t k = 0; k < cells.count; ++k) {
    out += std::to_string(cells.cells[k].index) + " '" + workbook_dump::Utf8Name(cells.cells[k].fbar) + "' xf " +
           std::to_string(cells.cells[k].xf) + "\n";
  }
  return out;
}

// An XF like the default cell XF but with the number format, as a file may give a row or column.
uint16_t XfWithFormat(xls_file* wb, uint16_t format) {
  biff_xf xf{};
  EXPECT_EQ(NO_ERROR, xls_get_xf_record(wb, 15, &xf));
  xf.format = format;
  uint16_t index = 15;
  EXPECT_EQ(NO_ERROR, xls_find_or_create_xf_index(wb, &xf, &index));
  return index;
}

struct Entry {
  int32_t index;
  const char* text;
  char format;  // 'R' the row's, 'C' the column's, 'O' the cell's own
};

struct CaptureCase {
  const char* name;
  bool row_format;  // row 2 gets one
  int32_t column;   // this column gets one, or -1
  xls_orange range;
  std::vector<Entry> expected;
};

// A range that is not entire rows or columns gives a missing cell an entry when its row, else its
// column, has a format; entire columns give entries for existing cells only. The formats are the
// file's own, set in the store: a file may format a row and a column without a cell where they meet.
TEST(CellCapture, EmptyCellsGetTheirRowsElseTheirColumnsFormat) {
  const std::vector<CaptureCase> cases = {
      {"row 2: index 2 empty in the row's format, index 3 B2",
       true,
       -1,
       xls_orange{0, 0, 1, 1},
       {{2, "", 'R'}, {3, "42", 'O'}}},
      {"column A too: A1 in the column's format, A2 in the row's",
       true,
       0,
       xls_orange{0, 0, 1, 1},
       {{0, "", 'C'}, {2, "", 'R'}, {3, "42", 'O'}}},
      {"column B: B1 in the column's format", false, 1, xls_orange{0, 0, 1, 1}, {{1, "", 'C'}, {3, "42", 'O'}}},
      {"nothing formatted: B2 alone", false, -1, xls_orange{0, 0, 1, 1}, {{3, "42", 'O'}}},
      {"entire column B: existing cells only", true, 1, Columns(1, 1), {{1, "42", 'O'}}},
      // B2, and the merged range's G2 and its blank H2 as the file holds them.
      {"entire rows 1 and 2: existing cells only",
       true,
       0,
       Rows(0, 1),
       {{257, "42", 'O'}, {262, "merged", 'O'}, {263, "", 'O'}}},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Opened s;
    xls_file* wb = s.cmd->workbook;
    xls_sheet_t* data = xls_sheet_handle(wb, kData);
    const uint16_t row_xf = XfWithFormat(wb, 2), column_xf = XfWithFormat(wb, 9);
    if (c.row_format) ASSERT_EQ(NO_ERROR, xls_set_row_xf(data, 1, row_xf));
    if (c.column >= 0) ASSERT_EQ(NO_ERROR, xls_set_col_xf(data, uint32_t(c.column), column_xf));
    std::string expected;
    for (const Entry& e : c.expected) {
      const uint32_t width = uint32_t(c.range.last_column - c.range.first_column + 1);
      xls_read_cell_info own{};
      ASSERT_EQ(NO_ERROR, xls_read_cell(data, c.range.first_column + uint32_t(e.index) % width,
                                        c.range.first_row + uint32_t(e.index) / width, &own, nullptr));
      const uint16_t xf = e.format == 'R' ? row_xf : e.format == 'C' ? column_xf : own.xf;
      expected += std::to_string(e.index) + " '" + e.text + "' xf " + std::to_string(xf) + "\n";
    }
    log_fbar_xf_cells captured{};
    ASSERT_EQ(NO_ERROR, xls_sheet_to_fbar_xf(wb, data, c.range, &captured, s.cmd->locale));
    EXPECT_EQ(expected, Entries(captured));
    xls_cmd_free_cells(&captured);
  }
}

// The XF a position shows: its cell's, else its row's, else its column's.
uint16_t PositionXf(xls_sheet_t* sheet, uint32_t row, uint32_t column) {
  uint16_t* text = nullptr;
  bool exists = false;
  uint16_t xf = 0;
  EXPECT_EQ(NO_ERROR, xls_cmd_cell_text(sheet, column, row, false, nullptr, &text, &exists, &xf));
  std::free(text);
  return exists ? xf : xls_default_cell_xf(sheet, column, row);
}

uint16_t RowXf(xls_sheet_t* sheet, uint32_t row) {
  uint16_t xf = 0;
  return xls_get_row_xf(sheet, row, &xf) == 0 ? xf : uint16_t(15);
}

uint16_t ColumnXf(xls_sheet_t* sheet, uint32_t column) {
  uint16_t xf = 0;
  return xls_get_col_xf(sheet, column, &xf) == 0 ? xf : uint16_t(15);
}

struct Formatted {
  xls_orange range;
  std::u16string* format;
};

struct PasteCase {
  const char* name;
  std::vector<Formatted> formats;  // given on the source sheet before D0
  bool cut;
  xls_orange from;  // on the source sheet
  xls_orange to;    // the selection on the destination sheet
  int32_t to_sheet = 0;
};

constexpr int32_t kSource = kData;

// The formats the paste must give: per column of entire columns, per row of entire rows, else per
// cell of the source range, row-major.
std::vector<uint16_t> SourceFormats(xls_sheet_t* sheet, const xls_orange& from) {
  std::vector<uint16_t> out;
  if (from.first_row == 0 && from.last_row == kLastRow) {
    for (uint32_t c = from.first_column; c <= from.last_column; ++c) out.push_back(ColumnXf(sheet, c));
  } else if (from.first_column == 0 && from.last_column == kLastColumn) {
    for (uint32_t r = from.first_row; r <= from.last_row; ++r) out.push_back(RowXf(sheet, r));
  } else {
    for (uint32_t r = from.first_row; r <= from.last_row; ++r) {
      for (uint32_t c = from.first_column; c <= from.last_column; ++c) out.push_back(PositionXf(sheet, r, c));
    }
  }
  return out;
}

// How often the source goes into the selection: a copy onto a whole multiple repeats, else once.
uint32_t Repeats(uint32_t source, uint32_t selection, bool cut) {
  return !cut && selection % source == 0 ? selection / source : 1;
}

// After the paste: every column, row or cell of the paste range has its source's format, the
// source repeating; the column or row behind the paste range kept its own; a cut of entire columns
// or rows left the source columns or rows outside the paste range without a format.
void ExpectFormatsCarried(Opened& s, const PasteCase& c, const std::vector<uint16_t>& source, uint16_t behind) {
  xls_sheet_t* from = xls_sheet_handle(s.cmd->workbook, kSource);
  xls_sheet_t* to = xls_sheet_handle(s.cmd->workbook, c.to_sheet);
  const bool same_sheet = c.to_sheet == kSource;
  const uint32_t height = c.from.last_row - c.from.first_row + 1u,
                 width = c.from.last_column - c.from.first_column + 1u;
  const uint32_t across = Repeats(width, c.to.last_column - c.to.first_column + 1u, c.cut);
  const uint32_t down = Repeats(height, c.to.last_row - c.to.first_row + 1u, c.cut);
  if (height == 65536u) {
    for (uint32_t k = 0; k < width * across; ++k)
      EXPECT_EQ(source[k % width], ColumnXf(to, c.to.first_column + k)) << k;
    EXPECT_EQ(behind, ColumnXf(to, c.to.first_column + width * across));
    for (uint32_t k = c.from.first_column; c.cut && k <= c.from.last_column; ++k) {
      if (!same_sheet || k < c.to.first_column || k >= c.to.first_column + width) EXPECT_EQ(15, ColumnXf(from, k)) << k;
    }
    return;
  }
  if (width == 256u) {
    for (uint32_t k = 0; k < height * down; ++k) EXPECT_EQ(source[k % height], RowXf(to, c.to.first_row + k)) << k;
    EXPECT_EQ(behind, RowXf(to, c.to.first_row + height * down));
    for (uint32_t k = c.from.first_row; c.cut && k <= c.from.last_row; ++k) {
      if (!same_sheet || k < c.to.first_row || k >= c.to.first_row + height) EXPECT_EQ(15, RowXf(from, k)) << k;
    }
    return;
  }
  for (uint32_t r = 0; r < height * down; ++r) {
    for (uint32_t k = 0; k < width * across; ++k) {
      EXPECT_EQ(source[(r % height) * width + k % width], PositionXf(to, c.to.first_row + r, c.to.first_column + k))
          << r << "," << k;
    }
  }
}

uint16_t Behind(Opened& s, const PasteCase& c) {
  xls_sheet_t* to = xls_sheet_handle(s.cmd->workbook, c.to_sheet);
  const uint32_t height = c.from.last_row - c.from.first_row + 1u,
                 width = c.from.last_column - c.from.first_column + 1u;
  if (height == 65536u)
    return ColumnXf(to, c.to.first_column + width * Repeats(width, c.to.last_column - c.to.first_column + 1u, c.cut));
  if (width == 256u)
    return RowXf(to, c.to.first_row + height * Repeats(height, c.to.last_row - c.to.first_row + 1u, c.cut));
  return 15;
}

// Each case on each format: the formats given, D0; the paste, D1 with the formats carried; a replay
// of the journal gives D1, undo D0, redo D1; the saved D1 reads back as the model holds it.
void ExpectPasteCarriesFormats(cel_format_t format, const PasteCase& c) {
  Opened s(format);
  for (const Formatted& f : c.formats) ASSERT_EQ(NO_ERROR, FormatRange(s, kSource, f.range, *f.format));
  const std::vector<uint16_t> source = SourceFormats(xls_sheet_handle(s.cmd->workbook, kSource), c.from);
  ASSERT_NE(std::vector<uint16_t>(source.size(), uint16_t(15)), source) << "the case formats its source";
  const uint16_t behind = Behind(s, c);
  const std::string d0 = s.Dump();
  s.Select(kSource, c.from);
  ASSERT_EQ(NO_ERROR, c.cut ? xls_do_cut(s.cmd) : xls_do_copy(s.cmd));
  s.Select(c.to_sheet, c.to);
  ASSERT_EQ(NO_ERROR, xls_do_paste(s.cmd));
  const std::string d1 = s.Dump();
  ExpectFormatsCarried(s, c, source, behind);
  {
    Session replayed(s.Text(), true, format);
    ASSERT_EQ(NO_ERROR, replayed.OpenFile());
    EXPECT_EQ(d1, replayed.Dump()) << "replay";
  }
  saved_facts::ExpectSavedAsModelled(s.cmd->workbook);
  ASSERT_EQ(NO_ERROR, xls_undo(s.cmd));
  EXPECT_EQ(d0, s.Dump()) << "undo";
  ASSERT_EQ(NO_ERROR, xls_redo_undo(s.cmd));
  EXPECT_EQ(d1, s.Dump()) << "redo";
}

// The cases, on both formats.
TEST(PasteFormats, RowAndColumnFormatsGoWithThePaste) {
  const std::vector<PasteCase> cases = {
      {"empty source cells in their row's format",
       {{Rows(0, 0), &kPasteTwoDecimals}},
       false,
       xls_orange{0, 0, 1, 1},
       xls_orange{8, 4, 8, 4}},
      {"empty source cells in their column's format",
       {{Columns(0, 0), &kPercent}},
       false,
       xls_orange{0, 0, 2, 1},
       xls_orange{8, 4, 8, 4}},
      {"row and column formats, repeated over a multiple",
       {{Columns(0, 0), &kPercent}, {Rows(0, 0), &kPasteTwoDecimals}},
       false,
       xls_orange{0, 0, 1, 1},
       xls_orange{8, 4, 11, 7}},
      {"row formats of a cut", {{Rows(0, 0), &kPasteTwoDecimals}}, true, xls_orange{0, 0, 1, 1}, xls_orange{8, 4, 8, 4}},
      {"entire columns repeated over a multiple",
       {{Columns(0, 0), &kPasteTwoDecimals}, {Columns(1, 1), &kPercent}},
       false,
       Columns(0, 1),
       Columns(3, 6)},
      {"entire columns onto no multiple: once",
       {{Columns(0, 0), &kPasteTwoDecimals}, {Columns(1, 1), &kPercent}},
       false,
       Columns(0, 1),
       Columns(3, 5)},
      {"entire rows repeated over a multiple",
       {{Rows(0, 0), &kPasteTwoDecimals}, {Rows(2, 2), &kPercent}},
       false,
       Rows(0, 2),
       Rows(10, 15)},
      {"entire columns cut: the source columns lose their formats",
       {{Columns(0, 0), &kPasteTwoDecimals}, {Columns(2, 2), &kPercent}},
       true,
       Columns(0, 2),
       Columns(4, 6)},
      {"entire rows cut", {{Rows(0, 0), &kPasteTwoDecimals}, {Rows(3, 3), &kPercent}}, true, Rows(0, 3), Rows(20, 23)},
      {"entire columns cut onto an overlapping place",
       {{Columns(0, 0), &kPasteTwoDecimals}, {Columns(1, 1), &kPercent}},
       true,
       Columns(0, 1),
       Columns(1, 2),
       kSource},
      {"entire rows cut onto an overlapping place",
       {{Rows(4, 4), &kPasteTwoDecimals}, {Rows(5, 5), &kPercent}},
       true,
       Rows(4, 5),
       Rows(5, 6),
       kSource},
  };
  for (const cel_format_t format : {CEL_FORMAT_XLS, CEL_FORMAT_XLSX}) {
    for (const PasteCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == CEL_FORMAT_XLSX ? " (.xlsx)" : " (.xls)"));
      ExpectPasteCarriesFormats(format, c);
    }
  }
}

}  // namespace
