// Clearing array formulas of an .xlsx workbook through the entry points: a selection that covers a
// whole array clears it, one that covers part of it is refused before anything changes, and undo puts
// the array back with the results it showed (the engine computes no arrays).
#include <algorithm>
#include <string>
#include <vector>

#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"
#include "testsupport/TestFiles.h"

namespace {

using namespace entry_test;


// E2:F3 holds 1 to 4; B2:C3 the array E2:F3*2, B6 a one-cell array and D8 a sum over B2:C3; H2 a
// text that merely reads like an array formula.
std::string Sheet() {
  const auto cell = [](const char* ref, const std::string& inside) {
    return std::string("<c r=\"") + ref + "\">" + inside + "</c>";
  };
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"2\">" + cell("B2", "<f t=\"array\" ref=\"B2:C3\">E2:F3*2</f><v>2</v>") +
         cell("C2", "<v>4</v>") + cell("E2", "<v>1</v>") + cell("F2", "<v>2</v>") +
         "<c r=\"H2\" t=\"inlineStr\"><is><t>{=E2}</t></is></c></row><row r=\"3\">" +
         cell("B3", "<v>6</v>") + cell("C3", "<v>8</v>") + cell("E3", "<v>3</v>") + cell("F3", "<v>4</v>") +
         "</row><row r=\"6\">" + cell("B6", "<f t=\"array\" ref=\"B6\">SUM(E2:E3*F2:F3)</f><v>14</v>") +
         "</row><row r=\"8\">" + cell("D8", "<f>SUM(B2:C3)</f><v>20</v>") + "</row></sheetData></worksheet>";
}

// The parts other readers need beside the sheet: namespaces, the content types of every part, the
// package's relationship to its workbook.
const char kContentTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
const char kPackageRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
const char kWorkbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

class ArrayClear : public ::testing::Test {
 protected:
  void SetUp() override {
    work = officina::test::MakeTempDir();
    docs = officina::test::MakeTempDir();
    path = docs + "/arrays.xlsx";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, xlx_test::Package({{"[Content_Types].xml", kContentTypes},
                                                                        {"_rels/.rels", kPackageRels},
                                                                        {"xl/workbook.xml", kWorkbook},
                                                                        {"xl/worksheets/sheet1.xml", Sheet()}})));
    const std::u16string fonts = Wide("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(U16(fonts), U16(Wide(work)), &file));
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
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
  // The whole array over B2:C3 and the sum over it, as the user sees them.
  void ExpectArray(const char* when) {
    EXPECT_EQ("{=E2:F3*2}|2", At(1, 1)) << when;
    EXPECT_EQ("{=E2:F3*2}|4", At(2, 1)) << when;
    EXPECT_EQ("{=E2:F3*2}|6", At(1, 2)) << when;
    EXPECT_EQ("{=E2:F3*2}|8", At(2, 2)) << when;
    EXPECT_EQ("=SUM(B2:C3)|20", At(3, 7)) << when;
  }
  void ExpectCleared(const char* when) {
    for (int32_t row = 1; row <= 2; ++row) {
      for (int32_t column = 1; column <= 2; ++column) EXPECT_EQ("|", At(column, row)) << when;
    }
    EXPECT_EQ("=SUM(B2:C3)|0", At(3, 7)) << when;
  }

  std::string work, docs, path;
  cel_file* file = nullptr;
  uint32_t signature[2] = {0, 0};
};

TEST_F(ArrayClear, PartOfAnArrayIsRefusedBeforeAnythingChanges) {
  struct Case {
    const char* what;
    int32_t c1, r1, c2, r2;
  } cases[] = {
      {"one member", 2, 2, 2, 2},
      {"its first row", 1, 1, 2, 1},
      {"from outside into its first column", 0, 0, 1, 4},
      {"the other cells first, then its last cell", 3, 3, 2, 2},
  };
  for (const Case& c : cases) {
    Select(c.c1, c.r1, c.c2, c.r2);
    EXPECT_EQ(kArrayCut, cel_clear_cells(file)) << c.what;
    ExpectArray(c.what);
    EXPECT_EQ("1|1", At(4, 1)) << c.what << ": E2 kept";
  }
}

// A cut pasted onto part of an array, or a cut of an array of several cells, is refused before the
// source is touched: cell by cell, the paste would empty the source, be refused at the array cell,
// and the take-back, refused there too, would never write the source back.
TEST_F(ArrayClear, ACutOntoPartOfAnArrayOrOfAnArrayIsRefusedBeforeAnythingChanges) {
  const cel_copy_target engine{0, nullptr};
  const int32_t engine_clipboard = 0;
  const struct {
    const char* what;
    int32_t c1, r1, c2, r2;  // cut
    int32_t column, row;     // pasted at
  } cases[] = {
      {"H2 onto the member C3", 7, 1, 7, 1, 2, 2},
      {"H2 onto the master B2", 7, 1, 7, 1, 1, 1},
      {"G2:H2 onto A3, reaching B3", 6, 1, 7, 1, 0, 2},
      {"the whole array", 1, 1, 2, 2, 7, 9},
      {"C2:D3, the array's last column with its neighbours", 2, 1, 3, 2, 7, 9},
  };
  for (const auto& c : cases) {
    Select(c.c1, c.r1, c.c2, c.r2);
    ASSERT_EQ(0u, cel_cut(file, 1, &engine)) << c.what;
    Select(c.column, c.row, c.column, c.row);
    const uint32_t end = xls_get_eof_pos(file->cmd->log);
    EXPECT_EQ(kArrayCut, cel_paste(file, &engine_clipboard)) << c.what;
    EXPECT_EQ(end, xls_get_eof_pos(file->cmd->log)) << c.what << ": nothing recorded";
    ExpectArray(c.what);
    EXPECT_EQ("{=E2}|{=E2}", At(7, 1)) << c.what << ": the source kept";
  }
  // Beside the array a cut goes ahead.
  Select(7, 1, 7, 1);
  ASSERT_EQ(0u, cel_cut(file, 1, &engine));
  Select(7, 9, 7, 9);
  EXPECT_EQ(0u, cel_paste(file, &engine_clipboard));
  EXPECT_EQ("{=E2}|{=E2}", At(7, 9));
  EXPECT_EQ("|", At(7, 1));
}

TEST_F(ArrayClear, AWholeArrayIsClearedAndComesBackOnUndo) {
  ExpectArray("as opened");
  Select(0, 0, 3, 3);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ExpectCleared("cleared");
  ASSERT_EQ(0u, cel_undo(file));
  ExpectArray("undone");
  ASSERT_EQ(0u, cel_redo(file));
  ExpectCleared("redone");
  ASSERT_EQ(0u, cel_undo(file));
  ExpectArray("undone again");
  // The array is whole again: its members still refuse a clear of their own.
  Select(2, 2, 2, 2);
  EXPECT_EQ(kArrayCut, cel_clear_cells(file));
}

TEST_F(ArrayClear, AOneCellArrayComesBackAsAnArray) {
  Select(1, 5, 1, 5);
  ASSERT_EQ(0u, cel_clear_cells(file));
  EXPECT_EQ("|", At(1, 5));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("{=SUM(E2:E3*F2:F3)}|14", At(1, 5)) << "not the text of the formula";
}

TEST_F(ArrayClear, ARestoredArrayIsSavedAndReadBack) {
  Select(0, 0, 5, 5);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ASSERT_EQ(0u, cel_undo(file));
  const std::string saved = docs + "/saved.xlsx";
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(saved)), nullptr));
  cel_close_file(file);
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(saved)), nullptr, nullptr));
  ExpectArray("reopened");
  EXPECT_EQ("{=SUM(E2:E3*F2:F3)}|14", At(1, 5));
}

// A text that reads "{=...}" is a text: cleared with the arrays and undone, it comes back as that text.
TEST_F(ArrayClear, ATextThatReadsLikeAnArrayComesBackAsText) {
  ASSERT_EQ("{=E2}|{=E2}", At(7, 1));
  Select(0, 0, 7, 6);
  ASSERT_EQ(0u, cel_clear_cells(file));
  EXPECT_EQ("|", At(7, 1));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("{=E2}|{=E2}", At(7, 1)) << "not an array of E2";
  ExpectArray("undone");
  Select(7, 1, 7, 1);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("{=E2}|{=E2}", At(7, 1)) << "cleared alone";
}

// Clears, undos and redos spread over several sessions, each resumed from the journal the last one
// left: the arrays come back with the results they showed whenever the clear is undone, since a
// replayed or redone clear keeps them again from the reopened document.
TEST_F(ArrayClear, UndoAndRedoAcrossSessionsGiveTheArraysTheirResults) {
  const struct {
    const char* steps;  // c clear, u undo, r redo, s suspend and resume
    bool cleared;       // at the end
  } cases[] = {
      {"csu", false}, {"cssu", false}, {"cusru", false}, {"csusru", false},
      {"curssu", false}, {"cusr", true}, {"csusr", true},
  };
  const std::u16string name = Wide(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    cel_close_file(file);
    ASSERT_EQ(0u, cel_open_file(file, U16(name), nullptr, signature));
    bool cleared = false;
    for (const char* step = c.steps; *step != 0; ++step) {
      if (*step == 'c') {
        Select(0, 0, 7, 6);
        ASSERT_EQ(0u, cel_clear_cells(file));
      } else if (*step == 'u') {
        ASSERT_EQ(0u, cel_undo(file));
      } else if (*step == 'r') {
        ASSERT_EQ(0u, cel_redo(file));
      } else {
        ASSERT_EQ(0u, cel_file_suspend_file(file));
        ASSERT_EQ(0u, cel_file_unsuspend_file(file, U16(name), uint32_t(name.size()), nullptr, 0, signature));
      }
      cleared = *step == 'c' || *step == 'r' || (*step == 's' && cleared);
      if (cleared) {
        ExpectCleared(step);
      } else {
        ExpectArray(step);
        EXPECT_EQ("{=SUM(E2:E3*F2:F3)}|14", At(1, 5)) << step;
        EXPECT_EQ("{=E2}|{=E2}", At(7, 1)) << step;
      }
    }
    EXPECT_EQ(c.cleared, cleared);
  }
}

// The journal is replayed in a new session: an undo there puts the arrays back with their results,
// and the text back as text; the saved package holds them as openpyxl reads it.
TEST_F(ArrayClear, AfterSuspendAndResumeUndoGivesTheArraysTheirResults) {
  Select(0, 0, 7, 6);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ASSERT_EQ(0u, cel_file_suspend_file(file));
  const std::u16string name = Wide(path);
  ASSERT_EQ(0u, cel_file_unsuspend_file(file, U16(name), uint32_t(name.size()), nullptr, 0, signature));
  ExpectCleared("resumed");
  ASSERT_EQ(0u, cel_undo(file));
  ExpectArray("undone after resume");
  EXPECT_EQ("{=SUM(E2:E3*F2:F3)}|14", At(1, 5));
  EXPECT_EQ("{=E2}|{=E2}", At(7, 1));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  if (!officina::test::PythonHasModules({"openpyxl"})) GTEST_SKIP() << "python3-openpyxl absent: saved package not read";
  const char* read =
      "import sys, warnings, openpyxl\n"
      "warnings.simplefilter('ignore')\n"
      "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for ref in ('B2', 'B6', 'H2'):\n"
      "    v = s[ref].value\n"
      "    a = getattr(v, 'ref', None) or getattr(s, 'formula_attributes', {}).get(ref, {}).get('ref', '')\n"
      "    print(ref, a, getattr(v, 'text', v))\n"
      "v = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]\n"
      "print(' '.join(str(v[r].value) for r in ('B2', 'C2', 'B3', 'C3', 'B6')))\n";
  std::string out;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", read, path}, &out)) << out;
  EXPECT_EQ("B2 B2:C3 =E2:F3*2\nB6 B6 =SUM(E2:E3*F2:F3)\nH2  {=E2}\n2 4 6 8 14\n", out);
}

}  // namespace

namespace {

// Two arrays of one formula side by side (B2:B3 and C2:C3, each E2:E3*2 showing 2 and 6), over the
// numbers 1 and 3 in E2:E3.
std::string TwinArraysSheet() {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row r=\"2\"><c r=\"B2\"><f t=\"array\" ref=\"B2:B3\">E2:E3*2</f><v>2</v></c>"
         "<c r=\"C2\"><f t=\"array\" ref=\"C2:C3\">E2:E3*2</f><v>2</v></c><c r=\"E2\"><v>1</v></c></row>"
         "<row r=\"3\"><c r=\"B3\"><v>6</v></c><c r=\"C3\"><v>6</v></c><c r=\"E3\"><v>3</v></c></row>"
         "</sheetData></worksheet>";
}

// The twin arrays as a package and as a binary workbook, in `docs`, named by their kind.
std::string TwinBook(const std::string& docs, const char* kind) { return docs + "/twins." + kind; }

bool MakeTwinBooks(const std::string& docs) {
  const std::vector<uint8_t> package = xlx_test::Package({{"[Content_Types].xml", kContentTypes},
                                                         {"_rels/.rels", kPackageRels},
                                                         {"xl/workbook.xml", kWorkbook},
                                                         {"xl/worksheets/sheet1.xml", TwinArraysSheet()}});
  return officina::test::WriteFileBytes(TwinBook(docs, "xlsx"), package) &&
         officina::test::CopyFile(
             officina::test::SourceDir() + "/cellarium-engine/save/tests/fixtures/office_twin_arrays.xls",
             TwinBook(docs, "xls"));
}

}  // namespace

// The undo of a clear puts back the arrays that clear took, each over its own range, and nothing
// else: not two arrays beside each other with the same text as one, not an array an earlier clear
// took over the range where texts reading like it were typed since. Both kinds of workbook.
TEST_F(ArrayClear, UndoingAClearPutsBackExactlyTheArraysItTook) {
  const struct {
    const char* kind;
    int32_t first_column, first_row, rows;  // the first array; the second is the column right of it
    const char* text;
    const char* shown[3];  // by row, in both arrays
  } books[] = {
      {"xls", 4, 0, 3, "{=A1*10}", {"10", "10", "10"}},
      {"xlsx", 1, 1, 2, "{=E2:E3*2}", {"2", "6", nullptr}},
  };
  ASSERT_TRUE(MakeTwinBooks(docs));
  for (const auto& b : books) {
    for (const bool typed : {false, true}) {
      SCOPED_TRACE(std::string(b.kind) + (typed ? ": texts typed over an array cleared before" : ": twin arrays"));
      cel_close_file(file);
      ASSERT_EQ(0u, cel_open_file(file, U16(Wide(TwinBook(docs, b.kind))), nullptr, nullptr));
      const int32_t c = b.first_column, r = b.first_row, last = b.first_row + b.rows - 1;
      const std::string array = std::string(b.text) + "|";
      const std::u16string text = Wide(b.text);
      if (typed) {
        Select(c, r, c, last);
        ASSERT_EQ(0u, cel_clear_cells(file));
        for (int32_t row = r; row <= last; ++row) {
          Select(c, row, c, row);
          ASSERT_EQ(0u, cel_set_cell_contents(file, U16(text), int32_t(text.size()), nullptr));
          ASSERT_EQ(std::string(b.text) + "|" + b.text, At(c, row)) << "typed as a text";
        }
        Select(c, r, c, last);
        ASSERT_EQ(0u, cel_clear_cells(file));
        ASSERT_EQ(0u, cel_undo(file));
        for (int32_t row = r; row <= last; ++row) {
          EXPECT_EQ(std::string(b.text) + "|" + b.text, At(c, row)) << "not the array cleared before, row " << row;
        }
        for (int32_t row = r; row <= last + 1; ++row) ASSERT_EQ(0u, cel_undo(file));  // the typing, the clear
        for (int32_t row = r; row <= last; ++row) EXPECT_EQ(array + b.shown[row - r], At(c, row)) << "row " << row;
      } else {
        Select(c, r, c + 1, last);
        ASSERT_EQ(0u, cel_clear_cells(file));
        for (int32_t row = r; row <= last; ++row) EXPECT_EQ("|", At(c + 1, row));
        ASSERT_EQ(0u, cel_undo(file));
        for (int32_t column = c; column <= c + 1; ++column) {
          for (int32_t row = r; row <= last; ++row) {
            EXPECT_EQ(array + b.shown[row - r], At(column, row)) << "column " << column << " row " << row;
          }
        }
      }
      // Arrays again, each whole on its own: a member refuses a clear of its own, the second array a
      // clear over it alone goes ahead.
      Select(c, last, c, last);
      EXPECT_EQ(kArrayCut, cel_clear_cells(file));
      if (!typed) {
        Select(c + 1, r, c + 1, last);
        EXPECT_EQ(0u, cel_clear_cells(file));
        EXPECT_EQ(array + b.shown[0], At(c, r));
      }
    }
  }
}

namespace {

constexpr int32_t kManyArrays = 500;

// A1:A500 hold 1 to 500, B each row a one-cell array A*2 showing its result, C each row a text
// that reads as that array does.
std::string ManyArraysSheet() {
  std::string rows;
  for (int32_t row = 1; row <= kManyArrays; ++row) {
    const std::string r = std::to_string(row);
    rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r + "\"><f t=\"array\" ref=\"B" + r +
            "\">A" + r + "*2</f><v>" + std::to_string(2 * row) + "</v></c><c r=\"C" + r +
            "\" t=\"inlineStr\"><is><t>{=A" + r + "*2}</t></is></c></row>";
  }
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
         "</sheetData></worksheet>";
}

}  // namespace

// A large clear taking many arrays, beside as many texts that read like them, is undone to exactly
// what it took: each array over its own cell with its result, each text as a text. The undo finds
// each array and each captured cell a bounded number of times (how long it takes is a benchmark's
// question, not this test's).
TEST_F(ArrayClear, ALargeClearOfManyArraysIsUndoneToWhatItTook) {
  const std::string many = docs + "/many.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(many, xlx_test::Package({{"[Content_Types].xml", kContentTypes},
                                                                      {"_rels/.rels", kPackageRels},
                                                                      {"xl/workbook.xml", kWorkbook},
                                                                      {"xl/worksheets/sheet1.xml", ManyArraysSheet()}})));
  cel_close_file(file);
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(many)), nullptr, nullptr));
  const auto expect_whole = [&](const char* when) {
    int32_t wrong = 0;
    for (int32_t row = 0; row < kManyArrays; ++row) {
      const std::string formula = "{=A" + std::to_string(row + 1) + "*2}";
      wrong += At(1, row) != formula + "|" + std::to_string(2 * (row + 1));
      wrong += At(2, row) != formula + "|" + formula;
    }
    EXPECT_EQ(0, wrong) << when << ": B1 " << At(1, 0) << ", C1 " << At(2, 0);
  };
  expect_whole("as opened");
  Select(0, 0, 2, kManyArrays - 1);
  ASSERT_EQ(0u, cel_clear_cells(file));
  EXPECT_EQ("|", At(1, kManyArrays - 1));
  ASSERT_EQ(0u, cel_undo(file));
  expect_whole("undone");
  ASSERT_EQ(0u, cel_redo(file));
  EXPECT_EQ("|", At(1, 0));
  ASSERT_EQ(0u, cel_undo(file));
  expect_whole("undone after redo");
  // Each array is whole and on its own again: a one-cell array clears alone and comes back.
  Select(1, 7, 1, 7);
  ASSERT_EQ(0u, cel_clear_cells(file));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("{=A8*2}|16", At(1, 7));
}

// A clear over an array and a locked cell of a protected sheet is refused before anything changes,
// the array included, and counts for nothing: the undo of the clear before it still finds that
// clear's array. The commands are called directly (the entry point refuses a locked cell earlier),
// as a journal's replay calls them. Both kinds of workbook.
TEST_F(ArrayClear, AClearRefusedAtALockedCellLeavesTheArraysAndTheUndoBeforeIt) {
  const struct {
    const char* kind;
    int32_t first_column, first_row, rows;  // the first array; the second is the column right of it
    int32_t locked_column;                  // a column of values beside the first array
    const char* text;
    const char* shown[3];
  } books[] = {
      {"xls", 4, 0, 3, 0, "{=A1*10}", {"10", "10", "10"}},
      {"xlsx", 1, 1, 2, 4, "{=E2:E3*2}", {"2", "6", nullptr}},
  };
  ASSERT_TRUE(MakeTwinBooks(docs));
  for (const auto& b : books) {
    SCOPED_TRACE(b.kind);
    cel_close_file(file);
    ASSERT_EQ(0u, cel_open_file(file, U16(Wide(TwinBook(docs, b.kind))), nullptr, nullptr));
    const int32_t c = b.first_column, r = b.first_row, last = b.first_row + b.rows - 1;
    const std::string array = std::string(b.text) + "|";
    Select(c + 1, r, c + 1, last);
    ASSERT_EQ(0u, cel_clear_cells(file));
    Select(c, r, c, last);
    xls_cmd_format_changes unlock{};
    unlock.unlocked = 1;
    ASSERT_EQ(0u, xls_do_format_cells(file->cmd, &unlock));
    ASSERT_EQ(0u, xls_do_protection(file->cmd, true));
    Select(std::min(c, b.locked_column), r, std::max(c, b.locked_column), last);
    const uint32_t end = xls_get_eof_pos(file->cmd->log);
    EXPECT_EQ(0x07371719u, xls_do_clear_cells(file->cmd));
    EXPECT_EQ(end, xls_get_eof_pos(file->cmd->log)) << "nothing recorded";
    for (int32_t row = r; row <= last; ++row) EXPECT_EQ(array + b.shown[row - r], At(c, row)) << "row " << row;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(0u, cel_undo(file));  // protection, unlocking, the first clear
    for (int32_t column = c; column <= c + 1; ++column) {
      for (int32_t row = r; row <= last; ++row) {
        EXPECT_EQ(array + b.shown[row - r], At(column, row)) << "column " << column << " row " << row;
      }
    }
  }
}
