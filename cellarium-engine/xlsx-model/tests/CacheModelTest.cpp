// The cached workbook model through the workbook store's public operations, over packages built
// here: construction defaults, cells, formats, rows and columns, view settings, protection and the
// sheet list, with the checks that keep damaged packages from reaching memory they do not own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/FormatCells.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/XlsOpen.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/CacheFormats.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "testsupport/TestSupport.h"

namespace {

using open_test::Wide;
using xlx_test::Parts;

const char kStyledTypes[] =
    "<Types><Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>";

// XF 0 plain; 1 bold red font, number format 164, solid yellow fill, thin left border, centred and
// wrapped, unlocked; 2 names a font that does not exist; 3 inherits its fill from cell style 1.
const char kStyles[] =
    "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><name val=\"Arial\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders><border/><border><left style=\"thin\"/></border></borders>"
    "<cellStyleXfs><xf/><xf fillId=\"2\" applyFill=\"1\"/></cellStyleXfs>"
    "<cellXfs><xf/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\" applyNumberFormat=\"1\" applyFont=\"1\" "
    "applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\" applyProtection=\"1\">"
    "<alignment horizontal=\"center\" wrapText=\"1\"/><protection locked=\"0\"/></xf>"
    "<xf fontId=\"9\" applyFont=\"1\"/>"
    "<xf xfId=\"1\"/></cellXfs></styleSheet>";

std::string Sheet(const std::string& data, const std::string& before = "", const std::string& after = "") {
  return "<worksheet>" + before + "<sheetData>" + data + "</sheetData>" + after + "</worksheet>";
}

struct Book {
  open_test::Document document;
  xls_file* wb = nullptr;
  BrmResult rc = NO_ERROR;

  explicit Book(const Parts& changes) {
    document.file.bytes = xlx_test::Package(changes);
    document.pool.document = document.file.Io(false);
    rc = xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr);
  }
  ~Book() { xls_open_release(&wb); }
  xls_sheet_t* sheet() { return xls_sheet_handle(wb, 0); }

  xls_read_cell_info Read(uint32_t column, uint32_t row, BrmResult* result = nullptr) {
    xls_read_cell_info info{};
    info.flags = kReadCell | kReadNumberFormat | kReadFont | kReadXf | kReadFill;
    const BrmResult read = xls_read_cell(sheet(), column, row, &info, nullptr);
    if (result != nullptr) *result = read;
    cel_cell_cache_release(info.cell);
    info.cell = nullptr;
    return info;
  }
  double Number(uint32_t column, uint32_t row) {
    auto_value_t value{};
    if (xls_get_cell_value(sheet(), column, row, &value) != NO_ERROR || value.cell == nullptr) return -1;
    const double number = xls_value_todouble(&value.cell->value);
    auto_value_release(&value);
    return number;
  }
  BrmResult WriteNumber(uint32_t column, uint32_t row, double number) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, number);
    return xls_write_cell(sheet(), column, row, &info, nullptr);
  }
  BrmResult WriteFormula(uint32_t column, uint32_t row, const char* text) {
    const std::vector<uint16_t> wide = Wide(text);
    const xls_parser_workbook book = xls_parser_workbook_of(wb);
    xls_parser_error_t error{};
    xls_packed_expr_t packed{};
    BrmResult result = xls_parser(wide.data(), nullptr, &book, sheet(), static_cast<int32_t>(column),
                                  static_cast<int32_t>(row), &error, &packed);
    if (result != NO_ERROR || error.code != 0) return result != NO_ERROR ? result : generalErrUnknownError;
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_create_expr_value(&info.value, &packed, nullptr);
    result = xls_write_cell(sheet(), column, row, &info, nullptr);
    xls_free_value(&info.value);
    return result;
  }
};

Parts Plain(const std::string& sheet) { return Parts{{"xl/worksheets/sheet1.xml", sheet}}; }

Parts Styled(const std::string& sheet) {
  return Parts{{"[Content_Types].xml", kStyledTypes}, {"xl/styles.xml", kStyles}, {"xl/worksheets/sheet1.xml", sheet}};
}

bool SameRgb(const DRGBValue& colour, uint32_t rgb) {
  return colour.red == (rgb >> 16 & 0xFF) && colour.green == (rgb >> 8 & 0xFF) && colour.blue == (rgb & 0xFF);
}

TEST(CacheModel, PackageWithoutStylesGetsTheDefaults) {
  Book book({});
  ASSERT_EQ(book.rc, NO_ERROR);
  const cel_wb_cache_t* model = cel_cache_get(book.wb);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->cell_xfs.count, 1u);
  ASSERT_EQ(model->fonts.count, 1u);
  const cel_cache_font_t* font = cel_at<cel_cache_font_t>(&model->fonts, 0);
  EXPECT_EQ(ucs2_cmp(font->name, Wide("Calibri").data()), 0);
  EXPECT_EQ(font->size, 11u);
  ASSERT_EQ(model->fills.count, 2u);
  EXPECT_EQ(cel_at<cel_cache_fill_t>(&model->fills, 0)->pattern, 0u);
  EXPECT_EQ(cel_at<cel_cache_fill_t>(&model->fills, 1)->pattern, 17u);
  EXPECT_EQ(model->borders.count, 1u);
  EXPECT_NE(model->dependencies, nullptr);
}

TEST(CacheModel, ReadingACellGivesItsResolvedFormat) {
  Book book(Styled(Sheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1.5</v></c><c r=\"B1\" s=\"3\"><v>2</v></c></row>"
                         "<row r=\"2\" s=\"1\" customFormat=\"1\"/>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  const xls_read_cell_info a1 = book.Read(0, 0);
  EXPECT_NE(a1.flags & kReadCellExists, 0);
  EXPECT_EQ(ucs2_cmp(a1.format, Wide("0.000").data()), 0);
  EXPECT_EQ(a1.format_index, 164);
  ASSERT_NE(a1.font, nullptr);
  EXPECT_EQ(a1.font->height, 14 * 20);
  EXPECT_EQ(a1.font->weight, 700);
  EXPECT_TRUE(SameRgb(a1.font_colour, 0xFF0000));
  EXPECT_EQ(a1.fill_pattern, 1);
  EXPECT_TRUE(SameRgb(a1.background_colour, 0xFFFF00));  // a solid fill shows its foreground
  EXPECT_EQ(a1.alignment, 2 | kXfWrap);
  EXPECT_EQ(a1.border_left, 1);
  EXPECT_EQ(a1.type_protection & kXfLocked, 0);
  // A fill inherited from the cell style.
  EXPECT_TRUE(SameRgb(book.Read(1, 0).background_colour, 0xFFFF00));
  // An empty position of a formatted row shows the row's format, with XF index 0 when asked for none.
  xls_read_cell_info empty{};
  empty.flags = kReadXf;
  ASSERT_EQ(xls_read_cell(book.sheet(), 5, 1, &empty, nullptr), NO_ERROR);
  EXPECT_EQ(empty.flags & kReadCellExists, 0);
  EXPECT_EQ(empty.alignment, 2 | kXfWrap);
  // Unformatted and empty: the sheet's background.
  const xls_read_cell_info plain = book.Read(4, 4);
  EXPECT_EQ(plain.fill_pattern, 0);
  EXPECT_TRUE(SameRgb(plain.background_colour, 0xFFFFFF));
}

// Each font has a record of its own: reading a cell of another font leaves the first cell's record
// as it was, and cells of one font share its record.
TEST(CacheModel, EachFontHasARecordOfItsOwn) {
  Book book(Styled(Sheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\"><v>2</v></c>"
                         "<c r=\"C1\" s=\"1\"><v>3</v></c></row>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  const xls_font_t* bold = book.Read(0, 0).font;
  const xls_font_t* plain = book.Read(1, 0).font;
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(bold, plain);
  EXPECT_EQ(bold->weight, 700);
  EXPECT_EQ(bold->height, 14 * 20);
  EXPECT_EQ(plain->weight, 400);
  EXPECT_EQ(plain->height, 11 * 20);
  EXPECT_EQ(book.Read(2, 0).font, bold);
  const xls_font_t* through_xf = nullptr;
  ASSERT_EQ(cel_get_xf_biff_font(book.sheet(), 1, &through_xf), NO_ERROR);
  EXPECT_EQ(through_xf, bold);
}

TEST(CacheModel, DamagedStyleIndexesAreRefused) {
  // A cell naming XF 40 (of 4), an XF naming font 9 (of 2).
  Book book(Styled(Sheet("<row r=\"1\"><c r=\"A1\" s=\"40\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>1</v></c></row>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  BrmResult rc = NO_ERROR;
  book.Read(0, 0, &rc);
  EXPECT_EQ(rc, generalErrUnknownError);
  book.Read(1, 0, &rc);
  EXPECT_EQ(rc, generalErrUnknownError);
  biff_xf xf{};
  EXPECT_EQ(xls_get_xf_record(book.wb, 4, &xf), generalErrUnknownError);
  const xls_font_t* font = nullptr;
  EXPECT_EQ(xls_get_xf_biff_font(book.sheet(), 2, &font), generalErrUnknownError);
}

TEST(CacheModel, WritesRecalculateDependentFormulas) {
  Book book(Plain(Sheet("<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*3</f><v>99</v></c></row>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  EXPECT_EQ(book.Number(1, 0), 6);  // recalculated at open, not the stored 99
  ASSERT_EQ(book.WriteNumber(0, 0, 5), NO_ERROR);
  EXPECT_EQ(book.Number(1, 0), 15);
  ASSERT_EQ(book.WriteFormula(2, 3, "B1+A1"), NO_ERROR);
  EXPECT_EQ(book.Number(2, 3), 20);
  ASSERT_EQ(book.WriteNumber(0, 0, 1), NO_ERROR);
  EXPECT_EQ(book.Number(2, 3), 4);
  // A formula on its own cell changes nothing.
  EXPECT_EQ(book.WriteFormula(0, 0, "A1+1"), kCellErrCircular);
  EXPECT_EQ(book.Number(0, 0), 1);
  ASSERT_EQ(xls_clear_cell(book.sheet(), 0, 0, nullptr, false, true), NO_ERROR);
  EXPECT_EQ(book.Number(1, 0), 0);
  xls_orange used{};
  xls_sheet_dimensions(book.sheet(), &used);
  EXPECT_EQ(used.last_row, 3);
  EXPECT_EQ(used.last_column, 2);
}

TEST(CacheModel, ClearingAMemberOfASharedFormulaLeavesTheOthersTheirOwn) {
  Book book(Plain(Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1+1</f></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/></c></row>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  EXPECT_EQ(book.Number(1, 2), 4);
  ASSERT_EQ(xls_clear_cell(book.sheet(), 1, 0, nullptr, false, true), NO_ERROR);
  ASSERT_EQ(book.WriteNumber(0, 2, 10), NO_ERROR);
  EXPECT_EQ(book.Number(1, 2), 11);
  EXPECT_EQ(book.Number(1, 1), 3);
}

TEST(CacheModel, AWorkbookWithUnsupportedCellsKeepsItsResultsAndRefusesEdits) {
  // A formula the parser cannot read keeps its text and its stored result.
  Book book(Plain(Sheet("<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*)(</f><v>7</v></c>"
                  "<c r=\"C1\"><f>A1*3</f><v>42</v></c></row>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  ASSERT_TRUE(xls_has_unsupported_cells(book.wb));
  EXPECT_EQ(xls_dep_global(book.wb), nullptr);
  EXPECT_EQ(book.Number(2, 0), 42);
  EXPECT_EQ(book.WriteNumber(0, 0, 5), kCellErrUnsupportedCells);
  EXPECT_EQ(xls_clear_cell(book.sheet(), 0, 0, nullptr, false, true), kCellErrUnsupportedCells);
  EXPECT_EQ(xls_set_sheet_name(book.sheet(), Wide("Other").data()), kCellErrUnsupportedCells);
  EXPECT_EQ(book.Number(0, 0), 2);
}

TEST(CacheModel, ColumnsSplitAndPositionsFollowTheRecords) {
  Book book(Plain(Sheet("", "<cols><col min=\"1\" max=\"5\" width=\"12\" customWidth=\"1\"/></cols>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.sheet();
  const cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
  const uint32_t unit = cache->width_unit;
  ASSERT_EQ(xls_hide_col(sheet, 2, true), NO_ERROR);
  ASSERT_EQ(cache->columns.count, 3u);
  const cel_col_info_t* middle = cel_at<cel_col_info_t>(&cache->columns, 1);
  EXPECT_EQ(middle->first, 2u);
  EXPECT_EQ(middle->last, 2u);
  EXPECT_TRUE(xls_is_col_hidden(sheet, 2));
  EXPECT_FALSE(xls_is_col_hidden(sheet, 3));
  uint32_t left = 0;
  uint32_t right = 0;
  EXPECT_EQ(xls_get_col_width(sheet, 3, &left, &right), 12 * unit);
  EXPECT_EQ(left, 2 * 12 * unit);  // column C hidden adds nothing
  EXPECT_EQ(xls_get_col_width(sheet, 2, nullptr, nullptr), 0u);
  ASSERT_EQ(xls_set_col_width(sheet, 7, 300 * unit, 0), NO_ERROR);
  EXPECT_EQ(xls_get_col_width(sheet, 7, nullptr, nullptr), 255 * unit);
  EXPECT_EQ(xls_get_col_width(sheet, 6, nullptr, nullptr), cache->default_column_width * unit / 256);  // 1/256 characters
}

// A column's format or hiding, given and taken back, leaves the column as it was: one that followed
// the default width follows it still (and keeps no record), one with a width of its own keeps it.
TEST(CacheModel, ColumnsFollowTheDefaultWidthThroughFormatsAndHiding) {
  struct Case {
    const char* name;
    uint32_t column;  // B to F (1-5) have a width of their own, 12 characters
    bool hide;        // else the column gets XF 1 and back 0
  };
  const std::vector<Case> cases = {
      {"format of a default column", 7, false},
      {"hiding of a default column", 7, true},
      {"format of a column with its own width", 3, false},
      {"hiding of a column with its own width", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book(Styled(Sheet("", "<cols><col min=\"2\" max=\"6\" width=\"12\" customWidth=\"1\"/></cols>")));
    ASSERT_EQ(book.rc, NO_ERROR);
    xls_sheet_t* sheet = book.sheet();
    const cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
    const uint32_t width = xls_get_col_width(sheet, c.column, nullptr, nullptr);
    bool before = false;
    ASSERT_EQ(xls_col_uses_default_width(sheet, c.column, &before), NO_ERROR);
    const uint32_t records = cache->columns.count;
    ASSERT_EQ(c.hide ? xls_hide_col(sheet, c.column, true) : xls_set_col_xf(sheet, c.column, 1), NO_ERROR);
    bool during = false;
    ASSERT_EQ(xls_col_uses_default_width(sheet, c.column, &during), NO_ERROR);
    EXPECT_EQ(before, during);
    ASSERT_EQ(c.hide ? xls_hide_col(sheet, c.column, false) : xls_set_col_xf(sheet, c.column, 0), NO_ERROR);
    bool after = false;
    ASSERT_EQ(xls_col_uses_default_width(sheet, c.column, &after), NO_ERROR);
    EXPECT_EQ(before, after);
    EXPECT_EQ(width, xls_get_col_width(sheet, c.column, nullptr, nullptr));
    if (before) EXPECT_EQ(records, cache->columns.count) << "no record left behind";
  }
}

// A column given the default width, as columns show it, follows the default again, whether it had a
// width of its own (D, 12 characters) or followed the default before (H): so the undo of a width
// change gives a default column back without a record.
TEST(CacheModel, TheDefaultWidthGivesAColumnBackToTheDefault) {
  for (const uint32_t column : {3u, 7u}) {
    SCOPED_TRACE(column);
    Book book(Styled(Sheet("", "<cols><col min=\"2\" max=\"6\" width=\"12\" customWidth=\"1\"/></cols>")));
    ASSERT_EQ(book.rc, NO_ERROR);
    xls_sheet_t* sheet = book.sheet();
    const cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
    const uint32_t records = cache->columns.count;
    const uint32_t default_width = xls_get_col_width(sheet, 8, nullptr, nullptr);
    ASSERT_EQ(xls_set_col_width(sheet, column, 3000, 0), NO_ERROR);
    ASSERT_EQ(xls_set_col_width(sheet, column, default_width, 0), NO_ERROR);
    bool follows = false;
    ASSERT_EQ(xls_col_uses_default_width(sheet, column, &follows), NO_ERROR);
    EXPECT_TRUE(follows);
    EXPECT_EQ(default_width, xls_get_col_width(sheet, column, nullptr, nullptr));
    EXPECT_EQ(column == 7 ? records : records + 1, cache->columns.count);  // B:F split round D, which keeps none
  }
}

// A column its record gives no custom width shows the sheet's default, as a column without a record
// does, whatever width the record names; one with a custom width shows its own. The columns to the
// right stand where the widths shown add up to.
TEST(CacheModel, ColumnsWithoutACustomWidthShowTheDefault) {
  struct Case {
    const char* name;
    const char* attributes;  // of the record of columns C and D
    bool follows;
  };
  const std::vector<Case> cases = {
      {"a width without customWidth", "width=\"20\"", true},
      {"a width and a style", "width=\"20\" style=\"1\"", true},
      {"customWidth 0", "width=\"20\" customWidth=\"0\"", true},
      {"hidden, no width", "hidden=\"1\"", true},
      {"customWidth without a width", "customWidth=\"1\"", true},
      {"a custom width", "width=\"20\" customWidth=\"1\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book(Styled(Sheet("", std::string("<cols><col min=\"3\" max=\"4\" ") + c.attributes + "/></cols>")));
    ASSERT_EQ(book.rc, NO_ERROR);
    xls_sheet_t* sheet = book.sheet();
    const cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
    const double default_width = cache->default_column_width / 256.0 * cache->width_unit;
    bool follows = false;
    ASSERT_EQ(xls_col_uses_default_width(sheet, 2, &follows), NO_ERROR);
    EXPECT_EQ(c.follows, follows);
    const double shown = xls_is_col_hidden(sheet, 2) ? 0 : c.follows ? default_width : 20.0 * cache->width_unit;
    EXPECT_NEAR(shown, xls_get_col_width(sheet, 2, nullptr, nullptr), 1);
    uint32_t left = 0;
    xls_get_col_width(sheet, 4, &left, nullptr);
    EXPECT_NEAR(2 * default_width + 2 * shown, left, 1);
  }
}

// What python3-openpyxl reads of the first sheet's column records of a package.
std::string ColumnWidthsRead(const std::string& path) {
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/xlsx-model/tests/column_widths.py",
                                         {path}, &out));
  return out;
}

// A save keeps the widths column records name, with or without customWidth: other readers show them
// (openpyxl, and LibreOffice as the fixture script checks), so they read the saved package as they
// read the original, though the model shows the columns without a custom width at the default. The
// save writes the sheet anew: column K, a default column, is hidden, and saved at the default width.
TEST(CacheModel, SavesKeepTheColumnWidthsOtherReadersShow) {
  if (!officina::test::PythonHasModules({"openpyxl"})) GTEST_SKIP() << "python3-openpyxl is not installed";
  const std::string original = officina::test::SourceDir() + "/cellarium-engine/xlsx-model/tests/widths/unmarked.xlsx";
  open_test::Document document;
  ASSERT_TRUE(document.Load(original));
  xls_file* wb = nullptr;
  ASSERT_EQ(xls_open(&document.pool, &wb, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  xls_sheet_t* sheet = xls_sheet_handle(wb, 0);
  const bool own_width[] = {false, true, false, false, false, false};  // A to F: B alone has a custom width
  for (uint32_t column = 0; column < 6; ++column) {
    bool follows = false;
    ASSERT_EQ(xls_col_uses_default_width(sheet, column, &follows), NO_ERROR);
    EXPECT_EQ(own_width[column], !follows) << column;
  }
  ASSERT_EQ(xls_hide_col(sheet, 10, true), NO_ERROR);
  officina::test::MemStream saved;
  const brm_io io = saved.Io();
  ASSERT_EQ(xls_save_as(wb, &io, false), NO_ERROR);
  char column_k[64];
  std::snprintf(column_k, sizeof column_k, "col 10 width %.2f hidden 1\n",
                cel_sheet_cast(sheet)->default_column_width / 256.0);
  xls_open_release(&wb);
  const std::string path = officina::test::MakeTempDir() + "/saved.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, saved.bytes));
  EXPECT_EQ(ColumnWidthsRead(original) + column_k, ColumnWidthsRead(path));
}

// A sheet's default width keeps its fraction of a character: 10.96484375 characters is not 10.
TEST(CacheModel, DefaultColumnWidthKeepsItsFraction) {
  Book book(Plain(Sheet("", "<sheetFormatPr defaultColWidth=\"10.96484375\" defaultRowHeight=\"15\"/>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.sheet();
  const uint32_t unit = cel_sheet_cast(sheet)->width_unit;
  EXPECT_EQ(xls_get_col_width(sheet, 3, nullptr, nullptr), static_cast<uint32_t>(10.96484375 * unit));
  uint32_t left = 0;
  xls_get_col_width(sheet, 3, &left, nullptr);
  EXPECT_EQ(left, static_cast<uint32_t>(3 * 10.96484375 * unit));
}

// A sheet's default row height keeps its fraction of a point, in twips: rows without a height of their
// own (row 2 has a record only for being hidden, row 3 none) take it and stack by it.
TEST(CacheModel, DefaultRowHeightKeepsItsFraction) {
  const struct {
    const char* format;
    uint32_t twips;
  } cases[] = {
      {"<sheetFormatPr defaultRowHeight=\"12.75\"/>", 255},
      {"<sheetFormatPr defaultRowHeight=\"15\"/>", 300},
      {"<sheetFormatPr defaultRowHeight=\"14.4\"/>", 288},
      {"<sheetFormatPr defaultRowHeight=\"0.05\"/>", 1},
      {"<sheetFormatPr defaultRowHeight=\"409.5\"/>", 8190},
      {"<sheetFormatPr defaultRowHeight=\"409.55\"/>", 255},  // beyond the highest row: the default stays
      {"<sheetFormatPr defaultRowHeight=\"-3\"/>", 255},
      {"", 255},
  };
  for (const auto& c : cases) {
    Book book(Plain(Sheet("<row r=\"2\" hidden=\"1\"/><row r=\"5\" ht=\"20\" customHeight=\"1\"/>", c.format)));
    ASSERT_EQ(book.rc, NO_ERROR) << c.format;
    xls_sheet_t* sheet = book.sheet();
    EXPECT_EQ(xls_get_default_row_height(sheet), c.twips) << c.format;
    int32_t top = 0;
    EXPECT_EQ(xls_get_row_height(sheet, 0, &top), c.twips) << c.format;
    EXPECT_EQ(xls_get_row_height(sheet, 2, &top), c.twips) << c.format;
    EXPECT_EQ(top, static_cast<int32_t>(c.twips)) << c.format;  // row 2 is hidden
    EXPECT_EQ(xls_get_row_height(sheet, 5, &top), c.twips) << c.format;
    EXPECT_EQ(top, static_cast<int32_t>(3 * c.twips + 400)) << c.format;
  }
}

// The width in twips of a column of the first sheet of a fixture of widths/, 0 when it does not open.
uint32_t FixtureColumnWidth(const std::string& name, cel_format_t format, uint32_t column) {
  const std::string dir = officina::test::SourceDir() + "/cellarium-engine/xlsx-model/tests/widths/";
  open_test::Document document;
  xls_file* wb = nullptr;
  if (!document.Load(dir + name) || xls_open(&document.pool, &wb, 1, nullptr, format, nullptr) != NO_ERROR) return 0;
  const uint32_t width = xls_get_col_width(xls_sheet_handle(wb, 0), column, nullptr, nullptr);
  xls_open_release(&wb);
  return width;
}

// Column widths count characters of the workbook's default font: the widths of packages whose first
// font differs (made in widths/ by this file's fixture script, with the widths in twips LibreOffice
// shows, or for Calibri and Cambria the digit zero of their metric-compatible faces gives) agree to
// within 1 %. Calibri 11, the default of most packages, is 111 twips a character, not Arial's 122.
TEST(CacheModel, ColumnWidthsCountCharactersOfTheDefaultFont) {
  std::ifstream expected(officina::test::SourceDir() + "/cellarium-engine/xlsx-model/tests/widths/expected.txt");
  ASSERT_TRUE(expected.good());
  std::string name;
  uint32_t column = 0, twips = 0;
  size_t checked = 0;
  while (expected >> name >> column >> twips) {
    const uint32_t width = FixtureColumnWidth(name, CEL_FORMAT_XLSX, column);
    EXPECT_NEAR(double(width), double(twips), twips / 100.0) << name << " column " << column;
    ++checked;
  }
  EXPECT_EQ(checked, 14u);
}

// A binary workbook whose first font is Calibri 11 (the Calibri package as LibreOffice stores it)
// counts the same characters: its 20-character column is as wide as the package's.
TEST(CacheModel, BinaryWorkbookInCalibriCountsTheSameCharacters) {
  const uint32_t package = FixtureColumnWidth("Calibri-11.xlsx", CEL_FORMAT_XLSX, 1);
  EXPECT_EQ(2220u, package);
  EXPECT_EQ(package, FixtureColumnWidth("Calibri-11.xls", CEL_FORMAT_XLS, 1));
}

TEST(CacheModel, RowHeightsHidingAndFinding) {
  Book book(Plain(Sheet("<row r=\"2\" ht=\"30\" customHeight=\"1\"/><row r=\"3\" hidden=\"1\"/>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.sheet();
  const uint32_t standard = xls_get_default_row_height(sheet);
  int32_t top = 0;
  EXPECT_EQ(xls_get_row_height(sheet, 1, &top), 600u);
  EXPECT_EQ(top, static_cast<int32_t>(standard));
  EXPECT_TRUE(xls_row_height_is_hard(sheet, 1));
  EXPECT_TRUE(xls_is_row_hidden(sheet, 2));
  EXPECT_EQ(xls_get_row_height(sheet, 3, &top), standard);
  EXPECT_EQ(top, static_cast<int32_t>(standard + 600));
  EXPECT_EQ(xls_find_row(sheet, static_cast<int32_t>(standard + 10)), 1u);
  EXPECT_EQ(xls_find_row(sheet, static_cast<int32_t>(standard + 600)), 3u);
  // Setting the height of a hidden row shows it; 0x8000 goes back to the default.
  ASSERT_EQ(xls_set_row_height(sheet, 2, 400, false), NO_ERROR);
  EXPECT_FALSE(xls_is_row_hidden(sheet, 2));
  bool uses_default = true;
  ASSERT_EQ(xls_row_uses_default_height(sheet, 2, &uses_default), NO_ERROR);
  EXPECT_FALSE(uses_default);
  ASSERT_EQ(xls_set_row_height(sheet, 2, kCacheDefaultHeight, false), NO_ERROR);
  ASSERT_EQ(xls_row_uses_default_height(sheet, 2, &uses_default), NO_ERROR);
  EXPECT_TRUE(uses_default);
  uint32_t last_column = 0;
  uint32_t last_row = 0;
  xls_sheet_max_dimensions(sheet, &last_column, &last_row);
  EXPECT_EQ(last_column, 255u);
  EXPECT_EQ(last_row, 65535u);
}

TEST(CacheModel, FormatsOfCellsRowsAndColumns) {
  Book book(Styled(Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c></row>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  const cel_wb_cache_t* model = cel_cache_get(book.wb);
  const uint32_t formats = model->num_fmts.count;
  const std::vector<uint16_t> date = Wide("m/d/yyyy");
  const uint16_t* built_in_14 = xls_get_number_format(book.wb, 14, nullptr);
  ASSERT_NE(built_in_14, nullptr);
  xls_format_cell_p change{};
  change.number_format = built_in_14;
  const xls_sheet_apos a1{0, 0, 0};
  ASSERT_EQ(xls_format_cell(book.wb, &a1, &change), NO_ERROR);
  EXPECT_EQ(book.Read(0, 0).format_index, 14);
  EXPECT_EQ(model->num_fmts.count, formats);  // a built-in format adds nothing
  const std::vector<uint16_t> own = Wide("0.0000");
  change.number_format = own.data();
  ASSERT_EQ(xls_format_cell(book.wb, &a1, &change), NO_ERROR);
  EXPECT_EQ(book.Read(0, 0).format_index, 165);  // after the package's 164
  // Bolding row 1 formats its cells; an empty position keeps showing the row's XF.
  xls_format_cell_p bold{};
  bold.font_weight = 700;
  ASSERT_EQ(xls_format_row(book.sheet(), 0, &bold), NO_ERROR);
  EXPECT_EQ(book.Read(2, 0).font->weight, 700);
  EXPECT_EQ(book.Read(1, 0).font->weight, 700);
  uint16_t row_xf = 0;
  EXPECT_EQ(xls_get_row_xf(book.sheet(), 0, &row_xf), 0);
  EXPECT_NE(row_xf, 0);
  ASSERT_EQ(xls_clear_row_format(book.sheet(), 0), NO_ERROR);
  EXPECT_EQ(xls_get_row_xf(book.sheet(), 0, &row_xf), 1);
}

TEST(CacheModel, PanesSelectionAndProtection) {
  Book book(Plain(Sheet("", "", "<sheetProtection sheet=\"1\" sort=\"0\"/>")));
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.sheet();
  biff_pane pane{};
  pane.x = 1;
  pane.y = 2;
  xls_sheet_set_pane(sheet, &pane);
  xls_sheet_get_pane(sheet, &pane);
  EXPECT_EQ(pane.active_pane, 3);
  pane.x = 0;
  xls_sheet_set_pane(sheet, &pane);
  xls_sheet_get_pane(sheet, &pane);
  EXPECT_EQ(pane.active_pane, 2);
  ASSERT_EQ(xls_sheet_set_sel(sheet, 0, 1, 0, 3), NO_ERROR);
  xls_sheet_get_pane(sheet, &pane);
  EXPECT_EQ(pane.active_pane, 2);
  ASSERT_EQ(xls_sheet_set_sel(sheet, 0, 0, 0, 2), NO_ERROR);
  xls_sheet_get_pane(sheet, &pane);
  EXPECT_EQ(pane.active_pane, 0);
  uint32_t column = 9;
  uint32_t row = 9;
  uint32_t other_column = 9;
  uint32_t other_row = 9;
  xls_sheet_get_sel(sheet, &column, &row, &other_column, &other_row);
  EXPECT_EQ(row, 0u);
  EXPECT_EQ(other_row, 2u);
  EXPECT_TRUE(xls_is_sheet_protected(sheet));
  EXPECT_TRUE(xls_is_action_permitted(sheet, 0x0800));
  EXPECT_FALSE(xls_is_action_permitted(sheet, 0x0004));
  EXPECT_TRUE(xls_cell_locked(sheet, 0, 0));
  EXPECT_EQ(book.WriteNumber(0, 0, 1), NO_ERROR);  // the command layer checks the lock, not the store
  EXPECT_EQ(xls_clear_cell(sheet, 0, 0, nullptr, false, true), kCellErrLocked);
  xls_sheet_setprotect(sheet, 0);
  EXPECT_FALSE(xls_cell_locked(sheet, 0, 0));
}

TEST(CacheModel, SheetNamesAndNewSheets) {
  Book book({});
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.sheet();
  const struct {
    const char* name;
    BrmResult expected;
  } cases[] = {
      {"S", NO_ERROR},
      {"s", NO_ERROR},  // compared with case
      {"", sdmErrSheetNameMustNotBeBlank},
      {"abcdefghijabcdefghijabcdefghij1", NO_ERROR},
      {"abcdefghijabcdefghijabcdefghij12", sdmErrSheetNameLongerThan31Chars},
      {"a[b", sdmErrSheetNameHasInvalidChars},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xls_set_sheet_name(sheet, Wide(c.name).data()), c.expected) << c.name;
  }
  xls_sheet_t* added = nullptr;
  ASSERT_EQ(xls_sheet_insertnew(book.wb, sheet, &added, nullptr), NO_ERROR);
  ASSERT_EQ(xls_sheet_count(book.wb), 2u);
  EXPECT_EQ(xls_sheet_handle(book.wb, 0), added);
  EXPECT_EQ(xls_sheet_index(added), 0);
  EXPECT_EQ(xls_sheet_index(sheet), 1);
  EXPECT_EQ(xls_get_default_row_height(added), 255u);
  biff_window2 window{};
  xls_sheet_get_WINDOW2(added, &window);
  EXPECT_EQ(window.options, 0x00B6);
  EXPECT_EQ(xls_set_sheet_name(added, xls_sheet_name(sheet)), sdmErrSheetNameAlreadyExists);
  ASSERT_EQ(xls_set_active_sheet(book.wb, added), NO_ERROR);
  EXPECT_EQ(xls_get_active_sheet(book.wb), added);
}

TEST(CacheModel, SharedStringCellsPointIntoThePool) {
  const std::string text = "shared";
  Book book({{"[Content_Types].xml",
              std::string(xlx_test::kContentTypes)},
             {"xl/sharedStrings.xml", "<sst><si><t>" + text + "</t></si></sst>"},
             {"xl/worksheets/sheet1.xml", Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")}});
  ASSERT_EQ(book.rc, NO_ERROR);
  auto_value_t value{};
  ASSERT_EQ(xls_get_cell_value(book.sheet(), 0, 0, &value), NO_ERROR);
  ASSERT_NE(value.cell, nullptr);
  EXPECT_EQ(ucs2_cmp(value.cell->value.constant.text, Wide("shared").data()), 0);
  EXPECT_TRUE(xls_is_sst_str(book.wb, value.cell->value.constant.text));
  auto_value_release(&value);
}

}  // namespace
