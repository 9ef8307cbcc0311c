/*
 * Checks inserting and deleting rows, columns and sheets in a workbook: references, names, cell
 * values, column widths, frozen panes, charts and drawing anchors must follow the edit. The
 * in-memory tests type formulas through the Workbook fixture, run an edit with Apply or a direct
 * xls_sheet call, and read back the formula text or the calculated result. The file tests save the
 * edited book, reopen it and compare it again, and some hand the saved files to xlrd and
 * LibreOffice as independent readers. Columns and rows are passed as zero-based numbers with the
 * column first, while formula text counts rows from 1, so A7 is column 0, row 6. Tests that need
 * corpus files or LibreOffice skip when these are absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/chart/ChartReader.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/Drawing.h"
#include "cellarium-engine/model/XlsSheets.h"
#include "cellarium-engine/save/tests/EditOracles.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "cellarium-engine/save/tests/SavedFormulas.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/structure/tests/StructureTestOps.h"
#include "testsupport/TestText.h"

namespace {

using save_test::Book;
using save_test::Corpus;
using save_test::HaveCorpus;
using save_test::Hex;
using save_test::OfficeFormulaCells;
using save_test::OfficeLines;
using save_test::SavedTokens;


using officina::test::Narrow;

// A cell's value as the oracles write it, "(empty)" without a cell.
std::string ResultOf(Book* book, uint32_t sheet, uint32_t column, uint32_t row) {
  // The scope lasts until the function returns, so it covers both the read and the release of the
  // value.
  current_wb_scope scope(book->wb);
  auto_value_t value{};
  if (xls_get_cell_value(book->Sheet(sheet), column, row, &value) != NO_ERROR || value.cell == nullptr) {
    return "(empty)";
  }
  // The text is built before the release because value.cell is reached through the value being
  // released.
  const std::string out = open_test::OracleForm(value.cell->value);
  auto_value_release(&value);
  return out;
}

// A new workbook of three sheets with formulas typed into it.
class Workbook {
 public:
  // A gtest ASSERT contains a return statement and cannot stand in a constructor, so a failed
  // creation is reported with EXPECT and the test runs on.
  Workbook() { EXPECT_EQ(book_.Create(), NO_ERROR); }

  xls_file* wb() { return book_.wb; }
  xls_sheet_t* sheet(uint32_t k) { return book_.Sheet(k); }
  Book& book() { return book_; }

  // A failing ASSERT leaves only this helper, not the test that called it; the test carries on and
  // its later checks run against a book without the number.
  void Number(uint32_t sheet, uint32_t column, uint32_t row, double value) {
    ASSERT_EQ(book_.WriteNumber(sheet, column, row, value), NO_ERROR);
  }

  // Parses the text as if typed at the given cell, wraps the packed expression in a cell value and
  // writes it there. The cell's position goes to the parser as well as to the write, so both must
  // name the same cell. As in Number, a failure ends the helper and not the test.
  void Formula(uint32_t sheet, uint32_t column, uint32_t row, const std::string& text) {
    const xls_parser_workbook parser = xls_parser_workbook_of(book_.wb);
    // The parser takes the formula without its "=".
    const std::vector<uint16_t> wide = open_test::Wide(text.substr(text.rfind('=', 0) == 0 ? 1 : 0));
    xls_parser_error_t error{};
    xls_packed_expr_t packed{};
    current_wb_scope scope(book_.wb);
    ASSERT_EQ(xls_parser(wide.data(), nullptr, &parser, book_.Sheet(sheet), static_cast<int32_t>(column),
                         static_cast<int32_t>(row), &error, &packed),
              NO_ERROR)
        << text;
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_create_expr_value(&info.value, &packed, nullptr);
    ASSERT_EQ(xls_write_cell(book_.Sheet(sheet), column, row, &info, nullptr), NO_ERROR) << text;
    xls_free_value(&info.value);
  }

  // The formula as the formula bar shows it, "(empty)" without a cell and "(value)" for a constant.
  std::string Text(uint32_t sheet, uint32_t column, uint32_t row) {
    current_wb_scope scope(book_.wb);
    auto_value_t value{};
    if (xls_get_cell_value(book_.Sheet(sheet), column, row, &value) != NO_ERROR || value.cell == nullptr) {
      return "(empty)";
    }
    // This stays the answer for a constant, and also for a formula whose text cannot be produced,
    // so a test expecting formula text fails visibly in both cases.
    std::string out = "(value)";
    if (value.cell->value.kind == XLS_KIND_FORMULA) {
      uint16_t* text = nullptr;
      // The row comes before the column here, the reverse of xls_get_cell_value and the parser.
      // Swapping them would still compile, as both are plain integers.
      if (xls_expr_to_input_str(book_.Sheet(sheet), static_cast<int32_t>(row), static_cast<int32_t>(column),
                                &value.cell->value.formula.expr, &text, nullptr) == NO_ERROR) {
        out = Narrow(text);
      }
      // The text is freed on both paths: it starts as null and std::free accepts null.
      std::free(text);
    }
    auto_value_release(&value);
    return out;
  }

  std::string Result(uint32_t sheet, uint32_t column, uint32_t row) { return ResultOf(&book_, sheet, column, row); }

 private:
  Book book_;
};

using namespace structure_test;  // NOLINT: the row and column edits by name

// A formula typed at one cell, an edit of the first sheet, and where the formula is then and what it
// reads.
struct ReferenceCase {
  const char* what;
  // The edit is made on sheet 0 in each case, so a nonzero sheet means the formula stands outside
  // the edited sheet and must not move itself.
  uint32_t sheet, column, row;
  const char* formula;
  Op op;
  // The first row or column of the band, counted from 0, and its length; the op decides which of
  // the two is meant.
  uint32_t first, count;
  // Where the formula must be found after the edit, on the same sheet as before. It differs from
  // column and row only when the formula itself lies at or after the band.
  uint32_t new_column, new_row;
  const char* expected;
};

// A single cell shifts when it is at or after the band and becomes #REF! when it is deleted or
// pushed off. With first 5 and count 2, A7 is row 6 and becomes A9. A range survives while part of
// it remains: deleting rows 2 to 4 turns A4:A10 (rows 3 to 9) into A3:A7, its start falling to the
// band's start, and A1:A4 into A1:A2, its end falling to the row before the band. An end pushed
// past the last row stays at 65536.
const ReferenceCase kReferenceCases[] = {
    // Inserting 2 rows at row 5 (rows counted from 0).
    {"target above, formula below", 0, 0, 9, "=A3", kInsertRows, 5, 2, 0, 11, "=A3"},
    {"target and formula below", 0, 0, 9, "=A7", kInsertRows, 5, 2, 0, 11, "=A9"},
    {"formula above, target below", 0, 0, 1, "=A6", kInsertRows, 5, 2, 0, 1, "=A8"},
    {"absolute target below", 0, 0, 1, "=$A$6", kInsertRows, 5, 2, 0, 1, "=$A$8"},
    {"ten rows above A1", 0, 1, 0, "=A1", kInsertRows, 0, 10, 1, 10, "=A11"},
    {"rows below the target", 0, 1, 0, "=A1", kInsertRows, 1, 10, 1, 0, "=A1"},
    {"pushed off the sheet", 0, 1, 0, "=A65536", kInsertRows, 5, 1, 1, 0, "=#REF!"},
    {"range end pushed off", 0, 1, 0, "=SUM(A65530:A65536)", kInsertRows, 5, 1, 1, 0, "=SUM(A65531:A65536)"},
    {"whole column", 0, 1, 0, "=SUM(A:A)", kInsertRows, 5, 3, 1, 0, "=SUM(A:A)"},
    {"other sheet's formula", 1, 0, 0, "=Sheet1!A6", kInsertRows, 5, 2, 0, 0, "='Sheet1'!A8"},
    {"other sheet's own reference", 1, 0, 0, "=A6", kInsertRows, 5, 2, 0, 0, "=A6"},
    // Deleting rows 5 to 7.
    {"target in the band moves up", 0, 1, 0, "=A7+1", kDeleteRows, 5, 3, 1, 0, "=#REF!+1"},
    {"target after the band", 0, 1, 0, "=A10", kDeleteRows, 5, 3, 1, 0, "=A7"},
    {"formula after the band", 0, 1, 12, "=A2", kDeleteRows, 5, 3, 1, 9, "=A2"},
    {"other sheet, after the band", 1, 0, 0, "=Sheet1!A10", kDeleteRows, 5, 3, 0, 0, "='Sheet1'!A7"},
    // Deleting rows 3 to 5 (first 2, count 3).
    {"single target deleted", 0, 2, 0, "=A4", kDeleteRows, 2, 3, 2, 0, "=#REF!"},
    {"range shrinks", 0, 2, 0, "=SUM(A1:A10)", kDeleteRows, 2, 3, 2, 0, "=SUM(A1:A7)"},
    {"range start deleted", 0, 2, 0, "=SUM(A4:A10)", kDeleteRows, 2, 3, 2, 0, "=SUM(A3:A7)"},
    {"range inside the band", 0, 2, 0, "=SUM(A4:A5)", kDeleteRows, 2, 3, 2, 0, "=SUM(#REF!)"},
    {"range end deleted", 0, 2, 0, "=SUM(A1:A4)", kDeleteRows, 2, 3, 2, 0, "=SUM(A1:A2)"},
    {"range end deleted, other sheet", 1, 2, 0, "=SUM(Sheet1!A1:A4)", kDeleteRows, 2, 3, 2, 0, "=SUM('Sheet1'!A1:A2)"},
    {"relative range, formula moves", 0, 2, 20, "=SUM(A1:A10)", kDeleteRows, 2, 3, 2, 17, "=SUM(A1:A7)"},
    // Columns.
    {"column insert", 0, 0, 0, "=C1+$D$2", kInsertColumns, 1, 2, 0, 0, "=E1+$F$2"},
    {"column delete", 0, 0, 0, "=D1+B1", kDeleteColumns, 1, 2, 0, 0, "=B1+#REF!"},
    {"formula moves right", 0, 3, 0, "=A1", kInsertColumns, 1, 1, 4, 0, "=A1"},
    {"whole row", 0, 0, 5, "=SUM(1:1)", kInsertColumns, 1, 1, 0, 5, "=SUM(1:1)"},
    // Rows of one sheet leave a range over several sheets as it is, as the spreadsheet programs do.
    {"3-D range over the edited sheet", 2, 0, 0, "=SUM(Sheet1:Sheet2!B1:B10)", kDeleteRows, 0, 2, 0, 0,
     "=SUM('Sheet1:Sheet2'!B1:B10)"},
};

TEST(StructureEdit, ReferencesFollowInsertedAndDeletedRowsAndColumns) {
  for (const ReferenceCase& c : kReferenceCases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new workbook, so one edit cannot shift the cells of the next case.
    Workbook book;
    book.Formula(c.sheet, c.column, c.row, c.formula);
    // Sheet 0 is edited even when the formula is on another sheet; this is how references across
    // sheets are exercised.
    ASSERT_EQ(Apply(book.sheet(0), c.op, c.first, c.count), NO_ERROR);
    EXPECT_EQ(book.Text(c.sheet, c.new_column, c.new_row), c.expected);
  }
}

// A deleted reference is saved as the deleted form of its own token: a cell as tRefErr, an area as
// tAreaErr, each in the class its place asks for (value class 0x40 where an operator or a value
// argument takes it, reference class 0x20 as SUM's argument); one naming a sheet as tRefErr3d or
// tAreaErr3d with its sheet's entry. LibreOffice reads each as #REF! and keeps it as the argument
// it was, so that ERROR.TYPE still tells the deleted reference.
TEST(StructureEdit, DeletedReferencesAreSavedAsDeletedReferenceTokens) {
  struct Case {
    const char* formula;
    const char* tokens;
    const char* text;    // read back from the saved file
    const char* office;  // LibreOffice's formula and result, as its .xlsx copy holds them
  };
  // The edit deletes rows 2 to 4 counted from 0, so A4 and A4:A5 of the first sheet vanish, while
  // A1:A10 ends at row 9 - 3 = 6 and becomes A1:A7. In the case that adds two sheets only the
  // Sheet1 operand is lost, because Sheet2 is not edited.
  const Case cases[] = {
      {"=A4", "4A 00 00 00 00", "=#REF!", "=#REF! | #REF!"},
      {"=A4+1", "4A 00 00 00 00 1E 01 00 03", "=#REF!+1", "=#REF!+1 | #REF!"},
      {"=SUM(A4)", "2A 00 00 00 00 42 01 04 00", "=SUM(#REF!)", "=SUM(#REF!) | #REF!"},
      {"=ERROR.TYPE(A4)", "4A 00 00 00 00 41 05 01", "=ERROR.TYPE(#REF!)", "=ERROR.TYPE(#REF!) | 4"},
      {"=SUM(A4:A5)", "2B 00 00 00 00 00 00 00 00 42 01 04 00", "=SUM(#REF!)", "=SUM(#REF!) | #REF!"},
      {"=SUM(A1:A10)", "25 00 00 06 00 00 C0 00 C0 42 01 04 00", "=SUM(A1:A7)", "=SUM(A1:A7) | 0"},
      {"=Sheet2!A4+Sheet1!A4", "5A 00 00 03 00 00 C0 5C 01 00 00 00 00 00 03", "='Sheet2'!A4+#REF!",
       "=Sheet2!A4+#REF! | #REF!"},
      {"=SUM(Sheet1!A4)", "3C 00 00 00 00 00 00 42 01 04 00", "=SUM(#REF!)", "=SUM(#REF!) | #REF!"},
      {"=ERROR.TYPE(Sheet1!A4)", "5C 00 00 00 00 00 00 41 05 01", "=ERROR.TYPE(#REF!)",
       "=ERROR.TYPE(#REF!) | 4"},
      {"=ERROR.TYPE(Sheet1!A4:A5)", "5D 00 00 00 00 00 00 00 00 00 00 41 05 01", "=ERROR.TYPE(#REF!)",
       "=ERROR.TYPE(#REF!) | 4"},
      {"=SUM(Sheet1!A4:A5)", "3D 00 00 00 00 00 00 00 00 00 00 42 01 04 00", "=SUM(#REF!)",
       "=SUM(#REF!) | #REF!"},
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> saved_files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Workbook book;
    // The formula goes into B1, above the deleted band, so it stays at column 1, row 0 for all the
    // readings below.
    book.Formula(0, 1, 0, c.formula);
    ASSERT_EQ(Apply(book.sheet(0), kDeleteRows, 2, 3), NO_ERROR);
    std::vector<uint8_t> saved;
    ASSERT_EQ(book.book().Save(false, &saved), NO_ERROR);
    // The tokens are taken from the saved bytes and not from the workbook in memory, so this
    // checks what the writer produced.
    EXPECT_EQ(Hex(SavedTokens(saved, 1, 0)), c.tokens);
    // Each file is named by its place in the list, so file k belongs to case k and its LibreOffice
    // copy can be looked up as k.xlsx after the loop.
    saved_files.push_back(dir + "/" + std::to_string(saved_files.size()) + ".xls");
    ASSERT_TRUE(officina::test::WriteFileBytes(saved_files.back(), saved));
    Book reopened;
    ASSERT_EQ(reopened.OpenBytes(saved), NO_ERROR);
    current_wb_scope scope(reopened.wb);
    auto_value_t value{};
    ASSERT_EQ(xls_get_cell_value(reopened.Sheet(0), 1, 0, &value), NO_ERROR);
    ASSERT_NE(value.cell, nullptr);
    uint16_t* text = nullptr;
    ASSERT_EQ(xls_expr_to_input_str(reopened.Sheet(0), 0, 1, &value.cell->value.formula.expr, &text, nullptr),
              NO_ERROR);
    EXPECT_EQ(Narrow(text), c.text);
    std::free(text);
    auto_value_release(&value);
  }
  const std::string office = OfficeFormulaCells(saved_files);
  // The token and reopening checks have already run for every case by now, so without LibreOffice
  // only its own readings are skipped.
  if (office.empty()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  for (size_t k = 0; k < saved_files.size(); ++k) {
    SCOPED_TRACE(cases[k].formula);
    // The listing must hold exactly one formula cell, B1, with its formula and result, for example
    // "B1 =SUM(A1:A7) | 0".
    EXPECT_EQ(OfficeLines(office, std::to_string(k) + ".xlsx"), std::vector<std::string>{std::string("B1 ") + cases[k].office});
  }
}

TEST(StructureEdit, ValuesMoveAndFormulasKeepTheirResults) {
  Workbook book;
  // A1 to A10 hold 1 to 10, which makes the sum 55 and the doubled last value 20.
  for (uint32_t row = 0; row < 10; ++row) book.Number(0, 0, row, row + 1);
  book.Formula(0, 1, 0, "=SUM(A1:A10)");
  book.Formula(1, 0, 0, "=Sheet1!A10*2");
  ASSERT_EQ(book.Result(0, 1, 0), "N 55");
  // Four rows go in before row 3: the value 4 moves from row 3 to row 7, row 3 is left without a
  // cell, and the range A1:A10 grows to A1:A14. The new rows are empty, so the sum stays 55.
  ASSERT_EQ(xls_sheet_insertrows(book.sheet(0), 3, 4, nullptr), NO_ERROR);
  EXPECT_EQ(book.Result(0, 0, 2), "N 3");
  EXPECT_EQ(book.Text(0, 0, 3), "(empty)");
  EXPECT_EQ(book.Result(0, 0, 7), "N 4");
  EXPECT_EQ(book.Text(0, 1, 0), "=SUM(A1:A14)");
  EXPECT_EQ(book.Result(0, 1, 0), "N 55");
  EXPECT_EQ(book.Result(1, 0, 0), "N 20");
  // Writing into the moved range recalculates through the rebuilt chain.
  book.Number(0, 0, 13, 100);
  // Row 13 held the moved 10, so the sum becomes 55 - 10 + 100 = 145 and the formula on the second
  // sheet 100 * 2 = 200.
  EXPECT_EQ(book.Result(0, 1, 0), "N 145");
  EXPECT_EQ(book.Result(1, 0, 0), "N 200");
  // Rows 0 to 4 include row 0, so the SUM formula in B1 goes with them. The value 4 moves from row
  // 7 to row 2, and the other sheet's formula still finds its 100, now at row 13 - 5 = 8.
  ASSERT_EQ(xls_sheet_deleterows(book.sheet(0), 0, 5, nullptr), NO_ERROR);
  EXPECT_EQ(book.Text(0, 1, 0), "(empty)");
  EXPECT_EQ(book.Result(0, 0, 2), "N 4");
  EXPECT_EQ(book.Result(1, 0, 0), "N 200");
}

TEST(StructureEdit, RefusalsComeBeforeAnyChange) {
  struct Case {
    const char* what;
    Op op;
    uint32_t first, count;
    uint32_t value_column, value_row;  // a value placed before the edit
    BrmResult expected;
  };
  // The last row is 65535 and the last column 255. A value in column 254 moved by 2 would land at
  // 256, and one in row 65535 moved by 1 at 65536. Inserting at the last row or column itself is
  // refused even though the value stands in A1.
  const Case cases[] = {
      {"a row at the last row", kInsertRows, 65535, 1, 0, 0, kStructErrPushedOff},
      {"a value in the last row", kInsertRows, 10, 1, 3, 65535, kStructErrPushedOff},
      {"a column at the last column", kInsertColumns, 255, 1, 0, 0, kStructErrPushedOff},
      {"a value in the last column", kInsertColumns, 0, 2, 254, 7, kStructErrPushedOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook book;
    book.Number(0, c.value_column, c.value_row, 7);
    book.Formula(0, 1, 1, "=A3");
    EXPECT_EQ(Apply(book.sheet(0), c.op, c.first, c.count), c.expected);
    // After the refusal the value and the formula must still be at their old places. In the last
    // case a partly applied edit would have carried the formula from column 1 to column 3.
    EXPECT_EQ(book.Result(0, c.value_column, c.value_row), "N 7");
    EXPECT_EQ(book.Text(0, 1, 1), "=A3");
  }
}

// The counterpart to the refusals above: a value in the last row stops an insertion, but once the
// cell has been cleared the same insertion must succeed.
TEST(StructureEdit, AnEmptyDefaultCellIsPushedOffTheSheet) {
  Workbook book;
  book.Number(0, 0, 65535, 1);
  {
    current_wb_scope scope(book.wb());
    ASSERT_EQ(xls_clear_cell(book.sheet(0), 0, 65535, nullptr, false, false), NO_ERROR);
  }
  EXPECT_EQ(xls_sheet_insertrows(book.sheet(0), 0, 1, nullptr), NO_ERROR);
}

TEST(StructureEdit, ChartSheetsAndUnsupportedCellsRefuse) {
  Workbook book;
  xls_sheet_t* chart = nullptr;
  // The 2 is the sheet type that SeriesFormulas below also tests for to recognise a chart sheet.
  // This half needs no corpus file, so it runs before the skip.
  ASSERT_EQ(xls_sheet_insertnew(book.wb(), nullptr, &chart, 2, nullptr), NO_ERROR);
  EXPECT_EQ(xls_sheet_insertrows(chart, 0, 1, nullptr), kStructErrNotWorksheet);
  EXPECT_EQ(xls_sheet_deletecols(chart, 0, 1, nullptr), kStructErrNotWorksheet);
  if (!HaveCorpus("57231_MixedGasReport.xls")) GTEST_SKIP() << "corpus file absent";
  Book unsupported;
  ASSERT_EQ(unsupported.Open(Corpus("57231_MixedGasReport.xls")), NO_ERROR);
  ASSERT_TRUE(xls_has_unsupported_cells(unsupported.wb));
  // Each of the four row and column edits must be refused for the whole workbook state, whichever
  // direction it works in.
  for (Op op : {kInsertRows, kInsertColumns, kDeleteRows, kDeleteColumns}) {
    EXPECT_EQ(Apply(unsupported.Sheet(0), op, 0, 1), kCellErrUnsupportedCells);
  }
  // The count is taken before the refused deletion so that the check after it can show no sheet
  // was removed.
  const uint32_t sheets = unsupported.wb->sheet_info.count;
  EXPECT_EQ(xls_sheet_delete(unsupported.wb, unsupported.Sheet(0), nullptr), kCellErrUnsupportedCells);
  EXPECT_EQ(unsupported.wb->sheet_info.count, sheets);
}

TEST(StructureEdit, ColumnTableFollowsColumns) {
  Workbook book;
  xls_sheet_t* sheet = book.sheet(0);
  sheet->columns[0] = xls_column_t{3000, 20, 0x0001, 1};  // hidden, XF 20
  sheet->columns[2] = xls_column_t{20 * 256, 15, 0, 1};
  sheet->columns[255] = xls_column_t{4000, 15, 0, 1};
  // Removing column 1 moves entry 2 to 1 and entry 255 to 254. Nothing moves into 255, which keeps
  // the value it had, so the last two entries are then equal.
  ASSERT_EQ(xls_sheet_deletecols(sheet, 1, 1, nullptr), NO_ERROR);
  EXPECT_EQ(sheet->columns[1].width, 20 * 256);  // the former C
  EXPECT_EQ(sheet->columns[254].width, 4000);
  EXPECT_EQ(sheet->columns[255].width, 4000);  // the former last column's
  // The two new columns copy width and XF from column 0 on their left but not its hidden bit, or
  // freshly inserted columns would be invisible. The former C moves on from 1 to 3.
  ASSERT_EQ(xls_sheet_insertcols(sheet, 1, 2, nullptr), NO_ERROR);
  for (uint32_t c : {1u, 2u}) {
    EXPECT_EQ(sheet->columns[c].width, 3000);
    EXPECT_EQ(sheet->columns[c].xf, 20);
    EXPECT_EQ(sheet->columns[c].options & 0x0001, 0);  // not hidden
  }
  EXPECT_EQ(sheet->columns[3].width, 20 * 256);
}

TEST(StructureEdit, FrozenRowsFollowInsertionsAndKeepOneOnDeletion) {
  Workbook book;
  xls_sheet_t* sheet = book.sheet(0);
  biff_window2 window{};
  xls_sheet_get_WINDOW2(sheet, &window);
  // In the BIFF format a pane's y counts rows only while the window is frozen; otherwise it is a
  // split position in twips. The flag therefore belongs with the pane set below.
  window.options |= kWindow2Frozen;
  xls_sheet_set_WINDOW2(sheet, &window);
  const biff_pane frozen{0, 3, 3, 0, kPaneLowerLeft};
  xls_sheet_set_pane(sheet, &frozen);
  biff_pane pane{};
  // Row 1 lies inside the three frozen rows, so the frozen part grows from 3 to 4 and the first
  // row below it moves along.
  ASSERT_EQ(xls_sheet_insertrows(sheet, 1, 1, nullptr), NO_ERROR);
  xls_sheet_get_pane(sheet, &pane);
  EXPECT_EQ(pane.y, 4);
  EXPECT_EQ(pane.top_row, 4);
  ASSERT_EQ(xls_sheet_insertrows(sheet, 4, 1, nullptr), NO_ERROR);  // below the freeze line
  xls_sheet_get_pane(sheet, &pane);
  EXPECT_EQ(pane.y, 4);
  // The ten deleted rows cover all four frozen ones. The pane is kept with one frozen row instead
  // of dropping to 0.
  ASSERT_EQ(xls_sheet_deleterows(sheet, 0, 10, nullptr), NO_ERROR);
  xls_sheet_get_pane(sheet, &pane);
  EXPECT_EQ(pane.y, 1);
}

TEST(StructureEdit, InsertedRowsAndColumnsTakeTheirNeighboursFormats) {
  Workbook book;
  xls_sheet_t* sheet = book.sheet(0);
  book.Number(0, 1, 1, 5);
  biff_xf xf{};
  // The new format starts as a copy of an existing record with only the number format changed, so
  // the other attributes stay valid; the call below returns the index of a matching record or of a
  // new one.
  ASSERT_EQ(xls_get_xf_record(book.wb(), 15, &xf), NO_ERROR);
  xf.format = 10;  // 0.00%
  uint16_t percent = 0;
  ASSERT_EQ(xls_find_or_create_xf_index(book.wb(), &xf, &percent), NO_ERROR);
  xls_write_cell_info info{};
  // Only the XF is written this time, which leaves the number 5 already in the cell out of the
  // call.
  info.flags = kWriteXf;
  info.xf = percent;
  {
    current_wb_scope scope(book.wb());
    ASSERT_EQ(xls_write_cell(sheet, 1, 1, &info, nullptr), NO_ERROR);
  }
  ASSERT_EQ(xls_sheet_insertrows(sheet, 2, 2, nullptr), NO_ERROR);
  ASSERT_EQ(xls_sheet_insertcols(sheet, 2, 1, nullptr), NO_ERROR);
  // The formatted cell is at column 1, row 1. Inserting rows 2 and 3 must carry its format down to
  // both, and inserting column 2 must carry it to the right. The new cells are empty constants:
  // the format is inherited, the 5 is not.
  for (auto [column, row] : {std::pair<uint32_t, uint32_t>{1, 2}, {1, 3}, {2, 1}}) {
    SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
    xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, column, row, nullptr);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->xf, percent);
    EXPECT_EQ(cell->value.kind, XLS_KIND_CONSTANT);
    EXPECT_EQ(cell->value.constant.type, XLS_VALUE_EMPTY);
    // The lookup hands out a cell that has to be given back, once for each cell found.
    cel_cell_cache_release(cell);
  }
}

TEST(SheetDelete, RefusesTheOnlySheetAndTheOnlyVisibleWorksheet) {
  Workbook book;
  // 0 is visible; 1 and 2 are two different hidden states, and the test needs both to count as not
  // visible.
  book.sheet(1)->visibility = 1;
  book.sheet(2)->visibility = 2;
  EXPECT_EQ(xls_sheet_delete(book.wb(), book.sheet(0), nullptr), kStructErrOnlyVisible);
  // While one sheet alone is visible, deleting a hidden one is refused with the same code as
  // deleting the visible one.
  EXPECT_EQ(xls_sheet_delete(book.wb(), book.sheet(1), nullptr), kStructErrOnlyVisible);
  EXPECT_EQ(book.wb()->sheet_info.count, 3u);
  // With two sheets visible, the hidden third can go and then the first. The survivor is both the
  // only sheet and the only visible one, and the code for the only sheet is the one returned.
  book.sheet(1)->visibility = 0;
  ASSERT_EQ(xls_sheet_delete(book.wb(), book.sheet(2), nullptr), NO_ERROR);
  ASSERT_EQ(xls_sheet_delete(book.wb(), book.sheet(0), nullptr), NO_ERROR);
  EXPECT_EQ(xls_sheet_delete(book.wb(), book.sheet(0), nullptr), kStructErrOnlySheet);
  EXPECT_EQ(Narrow(book.sheet(0)->name), "Sheet2");
  // The sheet deleted last was at index 0, so the active sheet must now be the one that remains.
  EXPECT_EQ(xls_get_active_sheet(book.wb()), book.sheet(0));
}

TEST(SheetDelete, ReferencesToTheSheetAreDeletedAndSheetRangesNarrowed) {
  Workbook book;
  book.Number(0, 0, 0, 2);
  book.Number(1, 0, 0, 3);
  book.Number(2, 0, 0, 5);
  book.Formula(2, 1, 0, "=Sheet2!A1+1");
  book.Formula(2, 1, 1, "=SUM(Sheet1:Sheet2!A1)");
  book.Formula(0, 1, 0, "=SUM(Sheet2:Sheet3!A1)");
  book.Formula(0, 1, 1, "=Sheet3!A1");
  // The range over the first two sheets adds 2 + 3. After the deletion the same formula must give
  // 2.
  ASSERT_EQ(book.Result(2, 1, 1), "N 5");
  // The sheets are remembered by pointer because deleting the middle one moves the third from
  // index 2 to index 1, and the extern entries checked below hold pointers.
  xls_sheet_t* first = book.sheet(0);
  xls_sheet_t* third = book.sheet(2);
  ASSERT_EQ(xls_sheet_delete(book.wb(), book.sheet(1), nullptr), NO_ERROR);
  ASSERT_EQ(book.wb()->sheet_info.count, 2u);
  // 23 is the BIFF error code for #REF!. The third sheet is now index 1, hence the changed first
  // argument in these calls.
  EXPECT_EQ(book.Result(1, 1, 0), "E 23");
  EXPECT_EQ(book.Text(1, 1, 1), "=SUM('Sheet1'!A1)");
  EXPECT_EQ(book.Result(1, 1, 1), "N 2");
  EXPECT_EQ(book.Text(0, 1, 0), "=SUM('Sheet3'!A1)");
  EXPECT_EQ(book.Result(0, 1, 0), "N 5");
  // A plain reference to a sheet after the deleted one still reads 5, although that sheet's index
  // has dropped by one.
  EXPECT_EQ(book.Result(0, 1, 1), "N 5");
  // The EXTERNSHEET entries follow: the sheet alone became the deleted marker, the ranges narrowed.
  bool deleted = false, narrowed_first = false, narrowed_last = false;
  for (uint32_t i = 0; i < book.wb()->extern_info.count; ++i) {
    const xls_extern_sheet_t& e = book.wb()->extern_sheets[i];
    deleted = deleted || (e.first == XLS_SHEET_DELETED && e.last == XLS_SHEET_DELETED);
    narrowed_first = narrowed_first || (e.first == first && e.last == first);
    narrowed_last = narrowed_last || (e.first == third && e.last == third);
  }
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(narrowed_first);
  EXPECT_TRUE(narrowed_last);
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.book().Save(true, &saved), NO_ERROR);
  Book again;
  ASSERT_EQ(again.OpenBytes(saved), NO_ERROR);
  ASSERT_EQ(again.wb->sheet_info.count, 2u);
  EXPECT_EQ(ResultOf(&again, 1, 1, 1), "N 2");
  EXPECT_EQ(ResultOf(&again, 1, 1, 0), "E 23");
}

// The series formulas of every chart of the workbook (chart sheets and embedded charts) as the
// formula bar would show them.
std::vector<std::string> SeriesFormulas(xls_file* wb) {
  std::vector<std::string> out;
  current_wb_scope scope(wb);
  std::vector<uint8_t> buffer(kBiffRecordBufferSize);
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = wb->sheets[s];
    // Embedded charts are listed on their sheet by the stream offset of their BOF record. A chart
    // sheet is itself a chart, so its own BOF offset joins the same list.
    std::vector<uint32_t> bofs(sheet->charts, sheet->charts + sheet->chart_info.count);
    if (sheet->type == 2) bofs.push_back(sheet->bof_offset);
    for (uint32_t bof : bofs) {
      uint16_t length = 0;
      EXPECT_EQ(cel_read_header(wb->stream, bof, nullptr, &length), NO_ERROR);
      cel_chart_t chart{};
      cel_chart_init(&chart, &wb->pool);
      // Reading starts behind the BOF record, whose length was taken from its header just above:
      // offset plus header size plus length.
      EXPECT_EQ(cel_xls_read_chart_records(sheet, &wb->pool, wb->stream, bof + kBiffHeaderSize + length, buffer.data(),
                                           &chart),
                NO_ERROR);
      for (uint32_t k = 0; k < cel_chart_series_count(&chart); ++k) {
        const cel_chart_series_t* series = cel_chart_series_at(&chart, k);
        for (const xls_packed_expr_t* formula : {&series->y_formula, &series->x_formula}) {
          uint16_t* text = nullptr;
          // A series may lack a formula, which shows as a count of 0. Such entries, and those
          // whose text cannot be produced, are left out, so the length of the list can change as
          // well as its contents.
          if (formula->count != 0 && xls_expr_to_input_str(sheet, 0, 0, formula, &text, nullptr) == NO_ERROR) {
            out.push_back(Narrow(text));
          }
          std::free(text);
        }
      }
      xls_free_chart(&chart);
    }
  }
  return out;
}

// The chart sheets' series follow rows inserted into their data sheet, the saved file keeps them
// moved, and they come back with the deletion.
TEST(StructureEdit, ChartSeriesFollowTheirRows) {
  const char* kFile = "44010-TwoCharts.xls";
  if (!HaveCorpus(kFile)) GTEST_SKIP() << "corpus file absent";
  Book book;
  ASSERT_EQ(book.Open(Corpus(kFile)), NO_ERROR);
  ASSERT_FALSE(xls_has_unsupported_cells(book.wb));
  xls_sheet_t* sheet = book.Sheet(0);
  const std::vector<std::string> before = SeriesFormulas(book.wb);
  // Without this check the comparisons below would pass on empty lists and prove nothing.
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(xls_sheet_insertrows(sheet, 0, 3, nullptr), NO_ERROR);
  const std::vector<std::string> moved = SeriesFormulas(book.wb);
  ASSERT_EQ(moved.size(), before.size());
  // Every formula has to change, which holds only while each series in this file reads the edited
  // sheet below the insertion.
  for (size_t k = 0; k < moved.size(); ++k) EXPECT_NE(moved[k], before[k]) << before[k];
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
  Book again;
  ASSERT_EQ(again.OpenBytes(saved), NO_ERROR);
  EXPECT_EQ(SeriesFormulas(again.wb), moved);
  // The deletion runs on the reopened copy, so the round trip back to the first list also depends
  // on what the file kept.
  ASSERT_EQ(xls_sheet_deleterows(again.Sheet(0), 0, 3, nullptr), NO_ERROR);
  EXPECT_EQ(SeriesFormulas(again.wb), before);
}

// The cell corners of every anchored shape of a sheet: first column, first row, last column, last row.
std::vector<std::vector<uint32_t>> Corners(xls_sheet_t* sheet) {
  std::vector<std::vector<uint32_t>> out;
  for (uint32_t i = 0; sheet != nullptr && i < sheet->shape_info.count; ++i) {
    const cel_shape_info_t& s = sheet->shapes[i];
    if (s.kind == 0) continue;  // a drawing record without an anchor of its own
    out.push_back({s.first_column, s.first_row, s.last_column, s.last_row});
  }
  return out;
}

// The first sheet with anchored shapes.
uint32_t DrawingSheet(Book* book) {
  for (uint32_t s = 0; s < book->wb->sheet_info.count; ++s) {
    if (!Corners(book->Sheet(s)).empty()) return s;
  }
  return 0;
}

// Embedded charts (moved and sized with their cells) and comment boxes (which follow their cells
// whatever their flags say) move with inserted rows and columns and come back with their deletion;
// the saved file keeps the moved anchors.
TEST(StructureEdit, DrawingAnchorsFollowTheirCells) {
  struct Case {
    const char* file;
    bool rows;
  };
  const Case kCases[] = {{"SimpleChart.xls", true}, {"SimpleChart.xls", false}, {"SimpleWithComments.xls", true},
                         {"SimpleWithComments.xls", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + (c.rows ? " rows" : " columns"));
    if (!HaveCorpus(c.file)) GTEST_SKIP() << "corpus file absent";
    Book book;
    ASSERT_EQ(book.Open(Corpus(c.file)), NO_ERROR);
    const uint32_t index = DrawingSheet(&book);
    xls_sheet_t* sheet = book.Sheet(index);
    const std::vector<std::vector<uint32_t>> before = Corners(sheet);
    ASSERT_FALSE(before.empty());
    // Inserting and deleting are picked as a pair of functions on the same axis, so that the
    // second undoes the first.
    const auto insert = c.rows ? xls_sheet_insertrows : xls_sheet_insertcols;
    const auto remove = c.rows ? xls_sheet_deleterows : xls_sheet_deletecols;
    ASSERT_EQ(insert(sheet, 0, 2, nullptr), NO_ERROR);
    std::vector<std::vector<uint32_t>> expected = before;
    for (auto& corners : expected) {
      // Corners alternate column and row, so rows stand at 1 and 3 and columns at 0 and 2.
      // Inserting before index 0 moves both ends by 2 and leaves the size unchanged.
      for (size_t k = c.rows ? 1 : 0; k < 4; k += 2) corners[k] += 2;
    }
    EXPECT_EQ(Corners(sheet), expected);
    std::vector<uint8_t> saved;
    ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
    Book again;
    ASSERT_EQ(again.OpenBytes(saved), NO_ERROR);
    EXPECT_EQ(Corners(again.Sheet(index)), expected);
    ASSERT_EQ(remove(again.Sheet(index), 0, 2, nullptr), NO_ERROR);
    EXPECT_EQ(Corners(again.Sheet(index)), before);
  }
}

// A deletion inside a chart's rows shrinks it; one over its first row moves its top to the band.
TEST(StructureEdit, DeletedRowsUnderAChartShrinkIt) {
  const char* kFile = "SimpleChart.xls";
  if (!HaveCorpus(kFile)) GTEST_SKIP() << "corpus file absent";
  Book book;
  ASSERT_EQ(book.Open(Corpus(kFile)), NO_ERROR);
  xls_sheet_t* sheet = book.Sheet(DrawingSheet(&book));
  const std::vector<uint32_t> chart = Corners(sheet).at(0);
  const uint32_t top = chart[1], bottom = chart[3];
  // These bounds keep the two deletions meaningful: top - 1 must exist, and the chart must be tall
  // enough to lose four rows and still have its end below its start.
  ASSERT_GT(top, 0u);
  ASSERT_GT(bottom, top + 4);
  // With top 5 and bottom 15, deleting rows 6 and 7 gives 5 to 13.
  ASSERT_EQ(xls_sheet_deleterows(sheet, top + 1, 2, nullptr), NO_ERROR);
  EXPECT_EQ(Corners(sheet).at(0), (std::vector<uint32_t>{chart[0], top, chart[2], bottom - 2}));
  // Continuing that example, rows 4 and 5 go. The chart's first row is among them, so its top
  // lands on row 4, the start of the band, and its bottom moves from 13 to 11.
  ASSERT_EQ(xls_sheet_deleterows(sheet, top - 1, 2, nullptr), NO_ERROR);
  EXPECT_EQ(Corners(sheet).at(0), (std::vector<uint32_t>{chart[0], top - 1, chart[2], bottom - 4}));
}

// Corpus workbooks edited, saved and read back by python3-xlrd and by LibreOffice (its .xlsx copy
// read by python3-openpyxl): the edited sheet's cells, comments, merged ranges, row heights and
// column widths moved as the edit moves them, every other sheet as before; every ROW record's column
// span, read with python3-olefile, covers its row's cells.
struct CorpusCase {
  const char* file;
  uint32_t sheet;
  // The edit by name, in the form the reading oracles receive it. "delete-sheet" has no Op of its
  // own and leaves first and count at 0.
  const char* op;
  uint32_t first, count;
};

const CorpusCase kCorpusCases[] = {
    {"SimpleWithComments.xls", 0, "insert-rows", 0, 2},
    {"SimpleWithComments.xls", 0, "delete-rows", 0, 1},
    {"SimpleWithComments.xls", 0, "insert-columns", 1, 1},
    {"SimpleWithComments.xls", 0, "delete-columns", 0, 1},
    {"47924.xls", 0, "delete-rows", 1, 2},
    {"44201.xls", 0, "insert-rows", 2, 3},
    {"12561-1.xls", 0, "insert-rows", 3, 2},
    {"12561-1.xls", 0, "delete-rows", 4, 3},
    {"12561-1.xls", 0, "delete-columns", 1, 2},
    {"26100.xls", 0, "insert-columns", 0, 3},
    {"bug69021.xls", 0, "delete-rows", 2, 2},
    // Its merged ranges stand among the cell records, before the window record.
    {"bug69021.xls", 0, "insert-columns", 2, 1},
    {"bug69021.xls", 0, "delete-columns", 1, 2},
    {"bug69021.xls", 0, "insert-rows", 1, 1},
    {"SimpleMultiCell.xls", 0, "insert-rows", 0, 1},
    {"SimpleWithComments.xls", 1, "delete-sheet", 0, 0},
    {"47924.xls", 0, "delete-sheet", 0, 0},
    {"12561-1.xls", 0, "insert-columns", 2, 3},
    {"44010-TwoCharts.xls", 0, "insert-rows", 1, 4},
    {"44010-TwoCharts.xls", 0, "delete-columns", 0, 1},
    {"SimpleMultiCell.xls", 0, "delete-columns", 0, 1},
    {"47924.xls", 0, "insert-columns", 0, 1},
};

// Any name not listed gives a column deletion, so "delete-sheet" must be handled before this is
// called.
Op OpNamed(const std::string& name) {
  if (name == "insert-rows") return kInsertRows;
  if (name == "insert-columns") return kInsertColumns;
  if (name == "delete-rows") return kDeleteRows;
  return kDeleteColumns;
}

TEST(StructureEdit, EditedCorpusWorkbooksReadBackMoved) {
  const std::string dir = officina::test::MakeTempDir();
  std::vector<save_test::EditCase> cases;
  // Missing corpus files are counted and passed over one by one, so the cases that are present
  // still run; the test skips only when none is left.
  size_t skipped = 0;
  for (const CorpusCase& c : kCorpusCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.op);
    if (!HaveCorpus(c.file)) {
      ++skipped;
      continue;
    }
    Book book;
    ASSERT_EQ(book.Open(Corpus(c.file)), NO_ERROR);
    ASSERT_FALSE(xls_has_unsupported_cells(book.wb));
    if (std::string(c.op) == "delete-sheet") {
      ASSERT_EQ(xls_sheet_delete(book.wb, book.Sheet(c.sheet), nullptr), NO_ERROR);
    } else {
      ASSERT_EQ(Apply(book.Sheet(c.sheet), OpNamed(c.op), c.first, c.count), NO_ERROR);
    }
    std::vector<uint8_t> saved;
    ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
    // The same corpus file appears in several cases, and the number in front keeps their saved
    // copies from overwriting each other.
    const std::string path = dir + "/" + std::to_string(cases.size()) + "-" + c.file;
    ASSERT_TRUE(officina::test::WriteFileBytes(path, saved));
    // Each entry pairs the untouched original with the edited file and describes the edit. The
    // oracles get the whole list after the loop.
    cases.push_back(save_test::EditCase{Corpus(c.file), path, c.sheet, c.op, std::to_string(c.first),
                                        std::to_string(c.count)});
  }
  if (cases.empty()) GTEST_SKIP() << "corpus absent";
  save_test::ExpectXlrdReadsTheEdits(cases);
  const bool office = save_test::ExpectOfficeReadsTheEdits(cases);
  std::printf("structure edits: %zu corpus edits checked with xlrd%s, %zu skipped without the corpus\n", cases.size(),
              office ? " and LibreOffice" : " (LibreOffice absent)", skipped);
}

// Rows and columns edited in a workbook LibreOffice wrote: its defined names move, grow, shrink or
// become deleted references as references do, and LibreOffice reads them so from the saved file (the
// expected contents in the form its .xlsx copy gives them); the edited workbook reads back moved in
// python3-xlrd and in LibreOffice. Names: Rate A2, Block A3:A8, Edge A5, Across B1:F1 of Data, and
// Elsewhere A1:B2 of Other.
TEST(StructureEdit, NamesFollowRowAndColumnEditsInAWorkbookAnotherProgramWrote) {
  struct Case {
    uint32_t sheet;
    const char* op;
    uint32_t first, count;
    bool formulas_by_place;  // the edit deletes cells formulas read
    const char* rate;
    const char* block;
    const char* edge;
    const char* across;
    const char* elsewhere;
  };
  // Names follow the rules of references. Block is rows 2 to 7 counted from 0: deleting rows 0 to
  // 2 moves its start to 0 and its end to 4, giving A1:A5, while Rate in row 1 is lost. Across is
  // columns 1 to 5, and deleting columns 2 and 3 leaves B1:D1. Edits of sheet 1 change only
  // Elsewhere.
  const Case cases[] = {
      {0, "insert-rows", 3, 2, false, "Data!$A$2", "Data!$A$3:$A$10", "Data!$A$7", "Data!$B$1:$F$1",
       "Other!$A$1:$B$2"},
      {0, "insert-rows", 0, 1, false, "Data!$A$3", "Data!$A$4:$A$9", "Data!$A$6", "Data!$B$2:$F$2", "Other!$A$1:$B$2"},
      {0, "delete-rows", 3, 2, true, "Data!$A$2", "Data!$A$3:$A$6", "#REF!", "Data!$B$1:$F$1", "Other!$A$1:$B$2"},
      {0, "delete-rows", 0, 3, true, "#REF!", "Data!$A$1:$A$5", "Data!$A$2", "#REF!", "Other!$A$1:$B$2"},
      // G5:G8 shrinks to G5, which merges nothing and goes.
      {0, "delete-rows", 5, 3, true, "Data!$A$2", "Data!$A$3:$A$5", "Data!$A$5", "Data!$B$1:$F$1", "Other!$A$1:$B$2"},
      {0, "insert-columns", 1, 2, false, "Data!$A$2", "Data!$A$3:$A$8", "Data!$A$5", "Data!$D$1:$H$1",
       "Other!$A$1:$B$2"},
      {0, "delete-columns", 2, 2, true, "Data!$A$2", "Data!$A$3:$A$8", "Data!$A$5", "Data!$B$1:$D$1",
       "Other!$A$1:$B$2"},
      {0, "delete-columns", 0, 1, true, "#REF!", "#REF!", "#REF!", "Data!$A$1:$E$1", "Other!$A$1:$B$2"},
      {1, "insert-rows", 1, 3, false, "Data!$A$2", "Data!$A$3:$A$8", "Data!$A$5", "Data!$B$1:$F$1", "Other!$A$1:$B$5"},
      {1, "delete-columns", 1, 1, false, "Data!$A$2", "Data!$A$3:$A$8", "Data!$A$5", "Data!$B$1:$F$1",
       "Other!$A$1:$A$2"},
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<save_test::EditCase> edits;
  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sheet) + " " + c.op + " " + std::to_string(c.first));
    Book book;
    // Every case starts from the same unedited fixture, so the expected names in the table do not
    // build on one another.
    ASSERT_EQ(book.Open(save_test::OfficeEditsFixture()), NO_ERROR);
    ASSERT_FALSE(xls_has_unsupported_cells(book.wb));
    ASSERT_EQ(Apply(book.Sheet(c.sheet), OpNamed(c.op), c.first, c.count), NO_ERROR);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(book.Save(true, &bytes), NO_ERROR);
    saved.push_back(dir + "/" + std::to_string(saved.size()) + "-edited.xls");
    ASSERT_TRUE(officina::test::WriteFileBytes(saved.back(), bytes));
    edits.push_back(save_test::EditCase{save_test::OfficeEditsFixture(), saved.back(), c.sheet, c.op,
                                        std::to_string(c.first), std::to_string(c.count), c.formulas_by_place});
  }
  save_test::ExpectXlrdReadsTheEdits(edits);
  // The xlrd comparison has already run by this point; without LibreOffice only the reading of the
  // names is lost.
  if (!save_test::ExpectOfficeReadsTheEdits(edits)) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const auto listings = save_test::OfficeListings(saved);
  for (size_t k = 0; k < saved.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::to_string(c.sheet) + " " + c.op + " " + std::to_string(c.first));
    std::vector<std::string> names;
    // Listings are keyed by file name without its extension, which the number in front keeps
    // distinct. at() throws if a file has no listing, so a missing one cannot pass unnoticed.
    for (const std::string& line : listings.at(save_test::Stem(saved[k]))) {
      // Lines starting with "D " describe defined names; the other lines of the listing do not
      // matter here.
      if (line.rfind("D ", 0) == 0) names.push_back(line);
    }
    // The comparison is by position, so these stand in the alphabetical order in which the listing
    // has to give them, which is not the order of the fields in Case.
    const std::vector<std::string> expected{
        std::string("D Across - ") + c.across, std::string("D Block - ") + c.block, std::string("D Edge - ") + c.edge,
        std::string("D Elsewhere - ") + c.elsewhere, std::string("D Rate - ") + c.rate};
    EXPECT_EQ(names, expected);
  }
}

}  // namespace
