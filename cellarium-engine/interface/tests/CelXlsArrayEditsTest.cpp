// Whole array formulas of a binary workbook edited through the entry points: a clear takes one whole
// and undo puts it back with the results it showed (the engine computes no arrays), in the session
// and after a resume from the journal; deleting the rows or columns holding one whole goes ahead; a
// clear, deletion or cut of part of one, and a cut of one, are refused before anything changes. The
// saved workbooks are read by python3-xlrd and, through their .xlsx copies, by LibreOffice.
#include <algorithm>
#include <string>
#include <vector>

#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestFiles.h"

namespace {

using namespace entry_test;


// office_array.xls: on its Data sheet A1:A12 hold 1 to 12, D1 =SUM(A1:A12) and E1:E3 the array
// {=A1*10}, each cell showing 10 as stored. The test adds F1 =SUM(E1:E3), which reads the array.
class XlsArrayEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    work = officina::test::MakeTempDir();
    docs = officina::test::MakeTempDir();
    path = docs + "/arrays.xls";
    ASSERT_TRUE(officina::test::CopyFile(
        officina::test::SourceDir() + "/cellarium-engine/save/tests/fixtures/office_array.xls", path));
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide(work)), &file));
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
    WriteSum();
  }
  void WriteSum() {
    Select(5, 0, 5, 0);
    const std::u16string sum = u"=SUM(E1:E3)";
    ASSERT_EQ(0u, cel_set_cell_contents(file, U16(sum), int32_t(sum.size()), nullptr));
  }
  void TearDown() override {
    cel_close_file(file);
    cel_release_file_instance(&file);
  }

  void Select(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const cel_cell_reference a{c1, r1}, b{c2, r2};
    ASSERT_EQ(0u, cel_select_area(file, &a, &b));
  }
  std::string At(int32_t column, int32_t row) { return ShownCell(file, column, row); }
  void ExpectArray(const std::string& when) {
    for (int32_t row = 0; row < 3; ++row) EXPECT_EQ("{=A1*10}|10", At(4, row)) << when << " row " << row;
    EXPECT_EQ("=SUM(E1:E3)|30", At(5, 0)) << when;
  }
  void ExpectCleared(const std::string& when) {
    for (int32_t row = 0; row < 3; ++row) EXPECT_EQ("|", At(4, row)) << when << " row " << row;
    EXPECT_EQ("=SUM(E1:E3)|0", At(5, 0)) << when;
  }
  uint32_t JournalEnd() { return xls_get_eof_pos(file->cmd->log); }
  std::string SaveAs(const std::string& name) {
    const std::string saved = docs + "/" + name;
    EXPECT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), nullptr));
    return saved;
  }

  std::string work, docs, path;
  cel_file* file = nullptr;
  uint32_t signature[2] = {0, 0};
};

TEST_F(XlsArrayEdits, PartOfAnArrayOrACutOfOneIsRefusedBeforeAnythingChanges) {
  const cel_copy_target engine{0, nullptr};
  const int32_t engine_clipboard = 0;
  const struct {
    const char* what;
    char op;  // c clear, r delete rows, k delete columns, x cut D1:E3 and paste at H1
    int32_t c1, r1, c2, r2;
  } cases[] = {
      {"one member cleared", 'c', 4, 1, 4, 1},
      {"its first two cells and their neighbours cleared", 'c', 3, 0, 5, 1},
      {"its last row and the rows below deleted", 'r', 0, 2, 0, 5},
      {"its first two rows deleted", 'r', 0, 0, 0, 1},
      {"the whole array cut", 'x', 4, 0, 4, 2},
      {"the array and the column left of it cut", 'x', 3, 0, 4, 2},
  };
  for (const auto& c : cases) {
    Select(c.c1, c.r1, c.c2, c.r2);
    if (c.op == 'x') {
      ASSERT_EQ(0u, cel_cut(file, 1, &engine)) << c.what;
      Select(7, 4, 7, 4);
    }
    const uint32_t end = JournalEnd();
    cel_result rc = 0;
    if (c.op == 'c') rc = cel_clear_cells(file);
    if (c.op == 'r') rc = cel_delete_rows(file, c.r1, c.r2 - c.r1 + 1);
    if (c.op == 'x') rc = cel_paste(file, &engine_clipboard);
    EXPECT_EQ(kArrayCut, rc) << c.what;
    EXPECT_EQ(end, JournalEnd()) << c.what << ": nothing recorded";
    ExpectArray(c.what);
    EXPECT_EQ("=SUM(A1:A12)|78", At(3, 0)) << c.what << ": D1 kept";
  }
}

// A damaged file may give an array a range far beyond its cells (here E1:E4096 over three): a clear
// over that range would keep and its undo fill every position, so it is refused before any change.
TEST_F(XlsArrayEdits, AnArrayRangeBeyondItsCellsIsRefusedWhole) {
  cel_close_file(file);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &bytes));
  const std::vector<uint8_t> array_record = {0x21, 0x02, 0x17, 0x00, 0x00, 0x00, 0x02, 0x00, 0x04, 0x04};
  const auto at = std::search(bytes.begin(), bytes.end(), array_record.begin(), array_record.end());
  ASSERT_NE(bytes.end(), at) << "the fixture's ARRAY record over E1:E3";
  at[6] = 0xFF;  // last row 4095
  at[7] = 0x0F;
  ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
  Select(4, 0, 4, 4095);
  const uint32_t end = JournalEnd();
  EXPECT_EQ(kArrayCut, cel_clear_cells(file));
  EXPECT_EQ(end, JournalEnd()) << "nothing recorded";
  for (int32_t row = 0; row < 3; ++row) EXPECT_EQ("{=A1*10}|10", At(4, row)) << "row " << row;
}

TEST_F(XlsArrayEdits, AWholeArrayIsClearedAndComesBackOnUndo) {
  ExpectArray("as opened");
  Select(3, 0, 4, 3);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ExpectCleared("cleared");
  EXPECT_EQ("|", At(3, 0)) << "D1 went with the range";
  ASSERT_EQ(0u, cel_undo(file));
  ExpectArray("undone");
  EXPECT_EQ("=SUM(A1:A12)|78", At(3, 0));
  ASSERT_EQ(0u, cel_redo(file));
  ExpectCleared("redone");
  ASSERT_EQ(0u, cel_undo(file));
  ExpectArray("undone again");
  // The array is whole again: a member refuses a clear of its own.
  Select(4, 2, 4, 2);
  EXPECT_EQ(kArrayCut, cel_clear_cells(file));
  ExpectArray("member refused");
}

// The journal is replayed in a new session: the replayed clear keeps the results again from the
// reopened document, so an undo there puts the array back with them.
TEST_F(XlsArrayEdits, AfterSuspendAndResumeUndoGivesTheArrayItsResults) {
  Select(4, 0, 4, 2);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ASSERT_EQ(0u, cel_file_suspend_file(file));
  const std::u16string name = Wide(path);
  ASSERT_EQ(0u, cel_file_unsuspend_file(file, U16(name), uint32_t(name.size()), nullptr, 0, signature));
  ExpectCleared("resumed");
  ASSERT_EQ(0u, cel_undo(file));
  ExpectArray("undone after resume");
}

// Saved after the clear the workbook holds no array; saved after the undo it holds the array again,
// over E1:E3 with its results, as xlrd and LibreOffice read it.
TEST_F(XlsArrayEdits, ClearedAndRestoredArraysAreSavedAndReadBack) {
  Select(4, 0, 4, 2);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ASSERT_EQ(0u, cel_undo(file));
  const std::string restored = SaveAs("restored.xls");
  // A save starts the journal anew: the clear saved is made in a session of its own.
  cel_close_file(file);
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
  WriteSum();
  Select(4, 0, 4, 2);
  ASSERT_EQ(0u, cel_clear_cells(file));
  const std::string cleared = SaveAs("cleared.xls");
  cel_close_file(file);
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(restored)), nullptr, nullptr));
  ExpectArray("reopened");
  Select(4, 1, 4, 1);
  EXPECT_EQ(kArrayCut, cel_clear_cells(file)) << "an array again after reopening";
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd absent: saved files not read";
  const char* xlrd_script =
      "import sys, xlrd\n"
      "for path in sys.argv[1:]:\n"
      "    s = xlrd.open_workbook(path).sheet_by_index(0)\n"
      "    cells = [s.cell(r, c) for r, c in ((0, 4), (1, 4), (2, 4), (0, 5))]\n"
      "    print(' '.join('empty' if c.ctype in (0, 6) else repr(c.value) for c in cells))\n";
  std::string out;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", xlrd_script, cleared, restored}, &out)) << out;
  EXPECT_EQ("empty empty empty 0.0\n10.0 10.0 10.0 30.0\n", out);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder =
      officina::test::LibreOfficeStore({cleared, restored}, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_NE(folder, "");
  const char* openpyxl_script =
      "import sys, warnings, openpyxl\n"
      "warnings.simplefilter('ignore')\n"
      "for path in sys.argv[1:]:\n"
      "    s = openpyxl.load_workbook(path).worksheets[0]\n"
      "    v = s['E1'].value\n"
      "    a = getattr(v, 'ref', None) or getattr(s, 'formula_attributes', {}).get('E1', {}).get('ref')\n"
      "    print(a, getattr(v, 'text', v), s['E2'].value, s['F1'].value)\n";
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", openpyxl_script, folder + "/cleared.xlsx",
                                           folder + "/restored.xlsx"},
                                          &out))
      << out;
  EXPECT_EQ("None None None =SUM(E1:E3)\nE1:E3 =A1*10 10 =SUM(E1:E3)\n", out);
}

// A copy and a cut pasted beside the array through the commands are saved with it: xlrd reads the
// pasted cells and the array's results, LibreOffice the array over its range.
TEST_F(XlsArrayEdits, PastesBesideTheArrayAreSavedAndReadBack) {
  const cel_copy_target engine{0, nullptr};
  const int32_t engine_clipboard = 0;
  Select(0, 0, 1, 0);
  ASSERT_EQ(0u, cel_copy(file, 1, &engine));
  Select(5, 2, 5, 2);
  ASSERT_EQ(0u, cel_paste(file, &engine_clipboard));
  Select(1, 3, 1, 3);
  ASSERT_EQ(0u, cel_cut(file, 1, &engine));
  Select(5, 1, 5, 1);
  ASSERT_EQ(0u, cel_paste(file, &engine_clipboard));
  ExpectArray("pasted beside");
  ASSERT_EQ(0u, cel_save_file(file, signature));
  if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd absent: saved file not read";
  const char* xlrd_script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "cells = [s.cell(r, c) for r, c in ((0, 4), (1, 4), (2, 4), (0, 5), (1, 5), (2, 5), (2, 6), (3, 1))]\n"
      "print(' '.join('empty' if c.ctype in (0, 6) else repr(c.value) for c in cells))\n";
  std::string out;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", xlrd_script, path}, &out)) << out;
  EXPECT_EQ("10.0 10.0 10.0 30.0 'row 4' 1.0 'row 1' empty\n", out);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::LibreOfficeStore({path}, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_NE(folder, "");
  const char* openpyxl_script =
      "import sys, warnings, openpyxl\n"
      "warnings.simplefilter('ignore')\n"
      "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "v = s['E1'].value\n"
      "a = getattr(v, 'ref', None) or getattr(s, 'formula_attributes', {}).get('E1', {}).get('ref')\n"
      "print(a, getattr(v, 'text', v), s['F2'].value, s['F3'].value, s['G3'].value)\n";
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", openpyxl_script, folder + "/arrays.xlsx"}, &out))
      << out;
  EXPECT_EQ("E1:E3 =A1*10 row 4 1 row 1\n", out);
}

// Rows or columns holding whole arrays go, arrays and all; the saved workbook has none left.
TEST_F(XlsArrayEdits, DeletingTheRowsOrColumnsOfAWholeArrayGoesAhead) {
  const struct {
    const char* what;
    bool rows;
    int32_t first, count;
    int32_t column, row;  // a cell left by the deletion
    const char* shown;
  } cases[] = {
      {"rows 1 to 3", true, 0, 3, 0, 0, "4|4"},
      {"rows 1 to 4", true, 0, 4, 0, 0, "5|5"},
      {"column E", false, 4, 1, 3, 0, "=SUM(A1:A12)|78"},
      {"columns D and E", false, 3, 2, 2, 0, "=A1*2|2"},
      {"columns E and F", false, 4, 2, 3, 0, "=SUM(A1:A12)|78"},
  };
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
    const auto& c = cases[k];
    cel_close_file(file);
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
    ASSERT_EQ(0u, c.rows ? cel_delete_rows(file, c.first, c.count) : cel_delete_cols(file, c.first, c.count))
        << c.what;
    EXPECT_EQ(c.shown, At(c.column, c.row)) << c.what;
    for (int32_t row = 0; row < 3; ++row) EXPECT_NE('{', At(4, row)[0]) << c.what << " row " << row;
    const std::string saved = SaveAs("deleted" + std::to_string(k) + ".xls");
    cel_close_file(file);
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(saved)), nullptr, nullptr)) << c.what;
    EXPECT_EQ(c.shown, At(c.column, c.row)) << c.what << " reopened";
    // Nothing of the array is left to refuse an edit.
    Select(4, 0, 4, 2);
    EXPECT_EQ(0u, cel_clear_cells(file)) << c.what;
  }
}

}  // namespace
