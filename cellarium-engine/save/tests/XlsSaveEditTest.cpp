#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/io/tests/WorkbookStreamOf.h"
#include "cellarium-engine/save/tests/EditOracles.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "cellarium-engine/structure/StructureEdit.h"

namespace {

using save_test::Book;
using save_test::Corpus;
using save_test::HaveCorpus;


// What xlrd reads from files: per file, "sheet-hex row col" -> "N 1.5" / "T <hex>" / ...
std::map<std::string, std::map<std::string, std::string>> Xlrd(const std::vector<std::string>& paths) {
  std::string out;
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/open/tests/xlrd_cells.py";
  EXPECT_EQ(officina::test::RunPython(script, paths, &out), 0);
  std::map<std::string, std::map<std::string, std::string>> files;
  std::istringstream in(out);
  std::string line, file, sheet;
  while (std::getline(in, line)) {
    if (line.rfind("F ", 0) == 0) file = line.substr(2);
    else if (line.rfind("R ", 0) == 0) files[file]["refused"] = line.substr(2);
    else if (line.rfind("S ", 0) == 0) sheet = line.substr(2);
    else if (line.rfind("C ", 0) == 0) {
      std::istringstream fields(line.substr(2));
      std::string row, column, kind, value;
      fields >> row >> column >> kind;
      std::getline(fields, value);
      files[file][sheet + " " + row + " " + column] = kind + value;
    }
  }
  return files;
}

std::string Key(const xls_sheet_t* sheet, uint32_t row, uint32_t column) {
  return open_test::Hex16(sheet->name) + " " + std::to_string(row) + " " + std::to_string(column);
}

std::string TextForm(const std::string& text) { return "T " + open_test::Hex16(open_test::Wide(text).data()); }

// An edit on a workbook, and the cell xlrd must then read.
struct Edit {
  const char* file;  // corpus file, or null for the new empty workbook
  uint32_t sheet;
  uint32_t column;
  uint32_t row;
  bool text;
  double number;
  const char* words;
  bool fixture = false;  // file is the committed fixture, not a corpus file
};

const Edit kEdits[] = {
    {nullptr, 0, 0, 0, false, 42, nullptr},           // the empty workbook
    {nullptr, 2, 5, 70, true, 0, "third sheet"},       // a later sheet, a new row block
    {"SimpleMultiCell.xls", 0, 1, 1, false, 0.5, nullptr},
    {"SimpleMultiCell.xls", 0, 3, 300, true, 0, "past the last row"},
    {"StringFormulas.xls", 0, 2, 0, true, 0, "beside formulas"},
    {"ex47747-sharedFormula.xls", 0, 7, 2, false, 1e100, nullptr},
    {"rk.xls", 0, 0, 0, false, 123, nullptr},
    {"duprich2.xls", 0, 6, 6, true, 0, "rich strings stay"},
    // office_edits.xls: formulas filled down C1:C8 and in D1:D3, merged G1:H2 and G5:G8.
    {"office_edits.xls", 0, 5, 2, false, 8.5, nullptr, true},             // F3 between formulas and merged ranges
    {"office_edits.xls", 0, 2, 8, true, 0, "below filled formulas", true},  // C9
    // B1 over a text in a name, then C1 over the first filled-down formula
    {"office_edits.xls", 0, 1, 0, false, -3, nullptr, true},
    {"office_edits.xls", 1, 3, 0, true, 0, "second sheet", true},
    {"office_edits.xls", 0, 1, 300, false, 1e-5, nullptr, true},            // past the last row
    // office_array.xls: the same with an array formula over E1:E3; F3 and G3 beside its last cell (G2
    // lies under the merged G1:H2, whose covered cells LibreOffice drops).
    {"office_array.xls", 0, 5, 2, false, 2.5, nullptr, true},
};

// Each edit is saved, edited again beside itself and saved again. The engine, python3-xlrd and
// LibreOffice (its .xlsx copy read by python3-openpyxl) read both written cells, and every other cell,
// number format, comment, merged range, defined name and sheet name as in the original.
TEST(XlsSaveEdits, EditedCellsReadBackWithTheRestUnchanged) {
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> saved;
  std::vector<std::string> expected;
  std::vector<std::string> keys;
  std::vector<save_test::EditCase> cases;
  size_t skipped = 0;
  for (size_t k = 0; k < sizeof kEdits / sizeof kEdits[0]; ++k) {
    const Edit& e = kEdits[k];
    Book book;
    if (e.file != nullptr && !e.fixture && !HaveCorpus(e.file)) {
      ++skipped;
      continue;
    }
    const std::string source = e.fixture ? save_test::Fixture(e.file) : e.file != nullptr ? Corpus(e.file) : "";
    ASSERT_EQ(e.file != nullptr ? book.Open(source) : book.Create(), NO_ERROR) << k;
    if (xls_has_unsupported_cells(book.wb)) {
      // Saved as an unchanged copy, so the edit is refused rather than lost.
      EXPECT_EQ(book.WriteNumber(e.sheet, e.column, e.row, 1), kCellErrUnsupportedCells) << k;
      ++skipped;
      continue;
    }
    save_test::EditCase check{source, dir + "/" + std::to_string(k) + ".xls", e.sheet, "write-cells", ""};
    if (e.file == nullptr) {
      // The new workbook as it was before the edit is the original.
      std::vector<uint8_t> unedited;
      ASSERT_EQ(book.Save(false, &unedited), NO_ERROR) << k;
      check.original = dir + "/" + std::to_string(k) + "-original.xls";
      ASSERT_TRUE(officina::test::WriteFileBytes(check.original, unedited));
    }
    const BrmResult rc = e.text ? book.WriteText(e.sheet, e.column, e.row, e.words)
                                : book.WriteNumber(e.sheet, e.column, e.row, e.number);
    ASSERT_EQ(rc, NO_ERROR) << k;
    // Save, edit again, save again: the positions taken over from the first save hold.
    std::vector<uint8_t> first, second;
    ASSERT_EQ(book.Save(true, &first), NO_ERROR) << k;
    ASSERT_EQ(book.WriteNumber(e.sheet, e.column + 1, e.row, 7), NO_ERROR) << k;
    ASSERT_EQ(book.Save(true, &second), NO_ERROR) << k;
    ASSERT_TRUE(officina::test::WriteFileBytes(check.saved, second));
    saved.push_back(check.saved);
    check.first = (e.text ? save_test::WrittenText(e.row, e.column, e.words)
                          : save_test::WrittenNumber(e.row, e.column, e.number)) +
                  ";" + save_test::WrittenNumber(e.row, e.column + 1, 7);
    cases.push_back(check);
    xls_sheet_t* sheet = book.Sheet(e.sheet);
    keys.push_back(Key(sheet, e.row, e.column));
    expected.push_back(e.text ? TextForm(e.words) : "N " + std::to_string(e.number));
    // Reopened by the engine, the edit is there too.
    Book again;
    ASSERT_EQ(again.OpenBytes(second), NO_ERROR) << k;
    auto_value_t value{};
    ASSERT_EQ(xls_get_cell_value(again.Sheet(e.sheet), e.column, e.row, &value), NO_ERROR) << k;
    ASSERT_NE(value.cell, nullptr) << k;
    const std::string form = open_test::OracleForm(value.cell->value);
    EXPECT_TRUE(open_test::SameForm(form, e.text ? TextForm(e.words) : "N " + std::to_string(e.number)) ||
                (!e.text && value.cell->value.constant.number == e.number))
        << k << " " << form;
    auto_value_release(&value);
  }
  const auto files = Xlrd(saved);
  for (size_t k = 0; k < saved.size(); ++k) {
    auto file = files.find(saved[k]);
    ASSERT_NE(file, files.end()) << saved[k];
    ASSERT_EQ(file->second.count("refused"), 0u) << saved[k] << " " << file->second.at("refused");
    auto cell = file->second.find(keys[k]);
    ASSERT_NE(cell, file->second.end()) << saved[k] << " " << keys[k];
    if (expected[k].rfind("N ", 0) == 0) {
      EXPECT_EQ(std::strtod(cell->second.c_str() + 2, nullptr), std::strtod(expected[k].c_str() + 2, nullptr))
          << saved[k];
    } else {
      EXPECT_EQ(cell->second, expected[k]) << saved[k];
    }
  }
  save_test::ExpectXlrdReadsTheEdits(cases);
  const bool office = save_test::ExpectOfficeReadsTheEdits(cases);
  std::printf("xls save edits: %zu edited and saved twice, read by xlrd%s, %zu refused or without the corpus\n",
              saved.size(), office ? " and LibreOffice" : " (LibreOffice absent)", skipped);
}

// A typed formula naming another sheet gets the EXTERNSHEET entry its tokens refer to.
TEST(XlsSaveEdits, TypedFormulaNamingAnotherSheetIsSaved) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  ASSERT_EQ(book.WriteNumber(1, 0, 0, 21), NO_ERROR);
  ASSERT_EQ(book.wb->extern_info.count, 0u);
  const xls_parser_workbook parser = xls_parser_workbook_of(book.wb);
  const std::vector<uint16_t> text = open_test::Wide("Sheet2!A1*2");
  xls_parser_error_t error{};
  xls_packed_expr_t packed{};
  {
    current_wb_scope scope(book.wb);
    ASSERT_EQ(xls_parser(text.data(), nullptr, &parser, book.Sheet(0), 0, 0, &error, &packed), NO_ERROR);
    ASSERT_EQ(error.code, 0u);
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_create_expr_value(&info.value, &packed, nullptr);
    ASSERT_EQ(xls_write_cell(book.Sheet(0), 0, 0, &info, nullptr), NO_ERROR);
    xls_free_value(&info.value);
  }
  EXPECT_EQ(book.wb->extern_info.count, 1u);
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
  Book again;
  ASSERT_EQ(again.OpenBytes(saved), NO_ERROR);
  auto_value_t value{};
  ASSERT_EQ(xls_get_cell_value(again.Sheet(0), 0, 0, &value), NO_ERROR);
  ASSERT_NE(value.cell, nullptr);
  EXPECT_EQ(value.cell->value.kind, XLS_KIND_FORMULA);
  EXPECT_EQ(open_test::OracleForm(value.cell->value), "N 42");
  auto_value_release(&value);
  const std::string path = officina::test::MakeTempDir() + "/formula.xls";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, saved));
  const auto files = Xlrd({path});
  EXPECT_EQ(files.at(path).at(Key(book.Sheet(0), 0, 0)), "N 42.0");
}

TEST(XlsSaveEdits, UnsupportedCellsRefuseEditsAndSaveAnUnchangedCopy) {
  Book book;
  if (!HaveCorpus("57231_MixedGasReport.xls")) GTEST_SKIP() << "corpus file absent";
  ASSERT_EQ(book.Open(Corpus("57231_MixedGasReport.xls")), NO_ERROR);
  ASSERT_TRUE(xls_has_unsupported_cells(book.wb));
  EXPECT_EQ(book.WriteNumber(0, 0, 0, 1), kCellErrUnsupportedCells);
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
  EXPECT_EQ(saved, book.document.file.bytes);
}

// The ARRAY records of a workbook stream, whole: header and body.
std::vector<std::vector<uint8_t>> ArrayRecords(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> stream;
  EXPECT_TRUE(officina::test::WorkbookStreamOf(file.data(), file.size(), SIZE_MAX, &stream));
  std::vector<std::vector<uint8_t>> records;
  for (size_t at = 0; at + 4 <= stream.size();) {
    const uint16_t opcode = uint16_t(stream[at] | stream[at + 1] << 8);
    const size_t length = size_t(stream[at + 2] | stream[at + 3] << 8);
    if (at + 4 + length > stream.size()) break;
    if (opcode == BIFF_ARRAY) records.emplace_back(stream.begin() + at, stream.begin() + at + 4 + length);
    at += 4 + length;
  }
  return records;
}

// The cells of an array formula (E1:E3 of office_array.xls, {=A1*10}, each 10) keep their stored results and
// are changed only as a whole: each write, clear or structure edit that would change part of the
// range is refused with 0x07371714 before anything changes, and the workbook then saves its ARRAY
// record byte for byte.
TEST(XlsSaveEdits, CellsOfAnArrayFormulaRefuseEditsThatChangePartOfIt) {
  Book book;
  ASSERT_EQ(book.Open(save_test::Fixture("office_array.xls")), NO_ERROR);
  ASSERT_FALSE(xls_has_unsupported_cells(book.wb));
  xls_sheet_t* sheet = book.Sheet(0);
  enum Op { kWrite, kClear, kClearRange, kInsertRows, kDeleteRows, kInsertColumns, kDeleteColumns };
  const struct {
    const char* what;
    Op op;
    uint32_t column, row;  // of the cell, or the first column or row of the edit
    uint32_t count;        // rows or columns of the edit; columns of the cleared range
  } kRefused[] = {
      {"a value into E1", kWrite, 4, 0, 0},
      {"a value into E2", kWrite, 4, 1, 0},
      {"a value into E3", kWrite, 4, 2, 0},
      {"E1 cleared", kClear, 4, 0, 0},
      {"E3 cleared", kClear, 4, 2, 0},
      {"E2:F2 cleared", kClearRange, 4, 1, 2},
      {"a row inserted above E2", kInsertRows, 0, 1, 1},
      {"a row inserted above E3", kInsertRows, 0, 2, 3},
      {"row 2 deleted", kDeleteRows, 0, 1, 1},
      {"rows 3 and 4 deleted", kDeleteRows, 0, 2, 2},
      {"rows 2 and 3 deleted", kDeleteRows, 0, 1, 2},
      {"E1 cleared as a range", kClearRange, 4, 0, 1},
  };
  std::vector<uint8_t> before;
  ASSERT_EQ(book.Save(false, &before), NO_ERROR);
  for (const auto& c : kRefused) {
    current_wb_scope scope(book.wb);
    const cell_rect_t range{int32_t(c.row), int32_t(c.column), int32_t(c.row), int32_t(c.column + c.count - 1)};
    BrmResult rc = NO_ERROR;
    switch (c.op) {
      case kWrite: rc = book.WriteNumber(0, c.column, c.row, 1); break;
      case kClear: rc = xls_clear_cell(sheet, c.column, c.row, nullptr, false, true); break;
      case kClearRange: rc = xls_clear_range_arrays(sheet, range, nullptr); break;
      case kInsertRows: rc = xls_sheet_insertrows(sheet, c.row, c.count, nullptr); break;
      case kDeleteRows: rc = xls_sheet_deleterows(sheet, c.row, c.count, nullptr); break;
      case kInsertColumns: rc = xls_sheet_insertcols(sheet, c.column, c.count, nullptr); break;
      case kDeleteColumns: rc = xls_sheet_deletecols(sheet, c.column, c.count, nullptr); break;
    }
    EXPECT_EQ(rc, kCellErrArrayFormula) << c.what;
    std::vector<uint8_t> after;
    ASSERT_EQ(book.Save(false, &after), NO_ERROR) << c.what;
    EXPECT_EQ(after, before) << c.what << ": the refused edit changed the workbook";
  }
  // The stored results stand: the engine computes no array formula.
  for (uint32_t row = 0; row < 3; ++row) {
    auto_value_t value{};
    ASSERT_EQ(xls_get_cell_value(sheet, 4, row, &value), NO_ERROR);
    ASSERT_NE(value.cell, nullptr);
    EXPECT_TRUE(expr_is_array(&value.cell->value)) << row;
    EXPECT_EQ(open_test::OracleForm(value.cell->value), "N 10") << row;
    auto_value_release(&value);
  }
  EXPECT_EQ(ArrayRecords(before), ArrayRecords(book.document.file.bytes));
  ASSERT_EQ(ArrayRecords(before).size(), 1u);
}

// Row and column edits that leave an array formula whole move it: its range, its first cell and the
// ARRAY record the save writes there. xlrd and LibreOffice read the moved results, everything else
// moved or kept as the edit says, and the engine reads the array back at its new place.
TEST(XlsSaveEdits, ArrayFormulasMoveWholeWithRowAndColumnEdits) {
  const std::string dir = officina::test::MakeTempDir();
  const struct {
    const char* op;
    uint32_t first, count;
    uint32_t column, row;  // of the array's first cell after the edit
  } kMoves[] = {
      {"insert-rows", 0, 2, 4, 2},
      {"insert-columns", 3, 1, 5, 0},
      {"insert-rows", 3, 1, 4, 0},  // below it: nothing moves
      {"delete-rows", 4, 2, 4, 0},  // below it, where D1's sum reads
  };
  std::vector<save_test::EditCase> cases;
  for (size_t k = 0; k < sizeof kMoves / sizeof kMoves[0]; ++k) {
    const auto& m = kMoves[k];
    Book book;
    ASSERT_EQ(book.Open(save_test::Fixture("office_array.xls")), NO_ERROR);
    xls_sheet_t* sheet = book.Sheet(0);
    const std::string op = m.op;
    BrmResult rc = NO_ERROR;
    if (op == "insert-rows") rc = xls_sheet_insertrows(sheet, m.first, m.count, nullptr);
    if (op == "insert-columns") rc = xls_sheet_insertcols(sheet, m.first, m.count, nullptr);
    if (op == "delete-rows") rc = xls_sheet_deleterows(sheet, m.first, m.count, nullptr);
    ASSERT_EQ(rc, NO_ERROR) << k;
    std::vector<uint8_t> saved;
    ASSERT_EQ(book.Save(true, &saved), NO_ERROR) << k;
    Book again;
    ASSERT_EQ(again.OpenBytes(saved), NO_ERROR) << k;
    ASSERT_FALSE(xls_has_unsupported_cells(again.wb)) << k;
    for (uint32_t row = 0; row < 3; ++row) {
      auto_value_t value{};
      ASSERT_EQ(xls_get_cell_value(again.Sheet(0), m.column, m.row + row, &value), NO_ERROR) << k;
      ASSERT_NE(value.cell, nullptr) << k << " row " << row;
      EXPECT_TRUE(expr_is_array(&value.cell->value)) << k << " row " << row;
      EXPECT_EQ(open_test::OracleForm(value.cell->value), "N 10") << k;
      auto_value_release(&value);
    }
    // The array's cell refused a write at its new place, and a write beside it works.
    EXPECT_EQ(again.WriteNumber(0, m.column, m.row + 1, 1), kCellErrArrayFormula) << k;
    save_test::EditCase check{save_test::Fixture("office_array.xls"), dir + "/" + std::to_string(k) + ".xls", 0, op,
                              std::to_string(m.first), std::to_string(m.count), op == "delete-rows"};
    ASSERT_TRUE(officina::test::WriteFileBytes(check.saved, saved));
    cases.push_back(check);
  }
  save_test::ExpectXlrdReadsTheEdits(cases);
  save_test::ExpectOfficeReadsTheEdits(cases);
}

// An array formula moved by a row inserted at the top of its sheet is saved in the tokens it was read
// with, its references moved: the writers of these files gave its operands the array class and wrote
// a one-argument SUM as an attribute, where this engine writes value-class operands and a function
// call. Each record as expected (the range one row down, the reserved field 0); xlrd and LibreOffice
// read the edited workbooks against the originals (not BooleanFunctionsTestCaseData.xls, whose cells
// the edit recomputes: AND and OR pass over missing arguments, its writer did not).
TEST(XlsSaveEdits, AMovedArrayKeepsTheTokensItWasReadWith) {
  const struct {
    const char* file;
    bool fixture;
    uint32_t sheet;                    // holding the arrays
    bool read_by_oracles;
    std::vector<const char*> records;  // the ARRAY bodies after the edit, in hexadecimal
  } kFiles[] = {
      {"office_array.xls", true, 0, true, {"010003000404020000000000090044010000c01e0a0005"}},
      {"TestValueAsArrayFunction.xls", false, 0, true, {"0100010000000200000000001000650200040001c001c061210019100000"}},
      {"BooleanFunctionsTestCaseData.xls",
       false,
       1,
       false,
       {"05000a000101000000000000" "0f0045" "05000a0004c004c0" "418100412600",
        "0c000c000101000000000000" "17001e010065" "05000a0004c004c0" "6181006126000519100000",
        "0d000d000101000000000000" "150065" "05000a0004c004c0" "618100612600131319100000"}},
  };
  const auto hex = [](const char* text) {
    std::vector<uint8_t> out;
    for (const char* p = text; p[0] != 0 && p[1] != 0; p += 2) out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<save_test::EditCase> cases;
  for (const auto& f : kFiles) {
    if (!f.fixture && !HaveCorpus(f.file)) {
      std::cout << "[ SKIPPED  ] " << f.file << ": corpus file absent\n";
      continue;
    }
    const std::string original = f.fixture ? save_test::Fixture(f.file) : Corpus(f.file);
    Book book;
    ASSERT_EQ(book.Open(original), NO_ERROR) << f.file;
    ASSERT_FALSE(xls_has_unsupported_cells(book.wb)) << f.file;
    {
      current_wb_scope scope(book.wb);
      ASSERT_EQ(xls_sheet_insertrows(book.Sheet(f.sheet), 0, 1, nullptr), NO_ERROR) << f.file;
    }
    std::vector<uint8_t> saved;
    ASSERT_EQ(book.Save(true, &saved), NO_ERROR) << f.file;
    const auto records = ArrayRecords(saved);
    ASSERT_EQ(records.size(), f.records.size()) << f.file;
    for (size_t r = 0; r < records.size(); ++r) {
      const std::vector<uint8_t> body = hex(f.records[r]);
      std::vector<uint8_t> expected{0x21, 0x02, uint8_t(body.size()), uint8_t(body.size() >> 8)};
      expected.insert(expected.end(), body.begin(), body.end());
      EXPECT_EQ(records[r], expected) << f.file << " record " << r;
    }
    save_test::EditCase check{original, dir + "/moved_" + f.file, f.sheet, "insert-rows", "0", "1"};
    ASSERT_TRUE(officina::test::WriteFileBytes(check.saved, saved));
    if (f.read_by_oracles) cases.push_back(check);
  }
  save_test::ExpectXlrdReadsTheEdits(cases);
  save_test::ExpectOfficeReadsTheEdits(cases);
}

TEST(XlsSaveEdits, EncryptedWorkbookIsSavedEncryptedWithAFreshSalt) {
  if (!HaveCorpus("password.xls")) GTEST_SKIP() << "corpus file absent";
  Book book;
  ASSERT_EQ(book.Open(Corpus("password.xls"), "password"), NO_ERROR);
  ASSERT_TRUE(book.wb->encrypted);
  ASSERT_EQ(book.WriteText(0, 0, 10, "edited under a password"), NO_ERROR);
  std::vector<uint8_t> first, second;
  ASSERT_EQ(book.Save(false, &first), NO_ERROR);
  ASSERT_EQ(book.Save(true, &second), NO_ERROR);
  EXPECT_FALSE(save_test::Contains(first, "edited under"));
  EXPECT_FALSE(save_test::Contains(second, "edited under"));
  // Two saves never share a keystream: their FILEPASS salts differ.
  EXPECT_NE(first, second);
  const std::string dir = officina::test::MakeTempDir();
  const std::string path = dir + "/encrypted.xls";
  const std::string plain = dir + "/plain.xls";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, second));
  std::string out;
  ASSERT_EQ(officina::test::RunCommand({"/usr/bin/python3", "-m", "msoffcrypto", "-p", "password", path, plain}, &out),
            0)
      << out;
  const auto files = Xlrd({plain});
  ASSERT_EQ(files.at(plain).count(Key(book.Sheet(0), 10, 0)), 1u);
  EXPECT_EQ(files.at(plain).at(Key(book.Sheet(0), 10, 0)), TextForm("edited under a password"));
  // The workbook goes on over the saved file and reopens from it with the password.
  Book again;
  EXPECT_EQ(again.OpenBytes(second, "password"), NO_ERROR);
  Book wrong;
  EXPECT_EQ(wrong.OpenBytes(second, "wrong"), sdmErrFilePasswordWrong);
}

TEST(XlsSaveEdits, FailedSaveLeavesTheWorkbookEditableOnItsOldStream) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  ASSERT_EQ(book.WriteNumber(0, 0, 0, 1), NO_ERROR);
  for (int allowed : {0, 1, 5, 40}) {
    officina::test::MemStream failing;
    failing.fail_writes_after = allowed;
    brm_io io = failing.Io(true);
    EXPECT_NE(xls_save_as(book.wb, &io, true), NO_ERROR) << allowed;
    EXPECT_EQ(book.WriteNumber(0, 1, 0, allowed), NO_ERROR) << allowed;
  }
  std::vector<uint8_t> saved;
  ASSERT_EQ(book.Save(true, &saved), NO_ERROR);
  Book again;
  ASSERT_EQ(again.OpenBytes(saved), NO_ERROR);
  auto_value_t value{};
  ASSERT_EQ(xls_get_cell_value(again.Sheet(0), 1, 0, &value), NO_ERROR);
  ASSERT_NE(value.cell, nullptr);
  EXPECT_EQ(open_test::OracleForm(value.cell->value), "N 40");
  auto_value_release(&value);
}

TEST(XlsSaveEdits, ReplacedTextLeavesNoTraceInTheSavedFile) {
  Book book;
  ASSERT_EQ(book.Create(), NO_ERROR);
  ASSERT_EQ(book.WriteText(0, 0, 0, "SecretWordOne"), NO_ERROR);
  for (uint32_t row = 1; row < 400; ++row) ASSERT_EQ(book.WriteNumber(0, 1, row, row + 0.25), NO_ERROR);
  std::vector<uint8_t> first, second;
  ASSERT_EQ(book.Save(true, &first), NO_ERROR);
  ASSERT_TRUE(save_test::Contains(first, "SecretWordOne"));
  ASSERT_EQ(book.WriteNumber(0, 0, 0, 5), NO_ERROR);
  ASSERT_EQ(book.Save(true, &second), NO_ERROR);
  EXPECT_FALSE(save_test::Contains(second, "SecretWordOne"));
}

}  // namespace
