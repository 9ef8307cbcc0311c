// Edits of many kinds through the entry points, then suspend and resume: the journal replayed on the
// document brings back exactly what the user saw; undo then takes back the newest edit, and the saved
// workbook holds the rest as python3-openpyxl (.xlsx) or python3-xlrd (.xls) reads it.
#include <sstream>
#include <string>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"

namespace {

using namespace entry_test;

// The helpers let the test type as a user would and take one text picture of the document. Three
// pictures are compared: after opening, after the edits, and after suspend and resume. The last
// one must equal the second.
class SuspendResume : public BothFixturesTest {
 protected:
  // Typing goes to the active sheet and moves the selection to the cell, so the Data sheet must be
  // active.
  void Type(int32_t column, int32_t row, const std::u16string& text) {
    const cel_cell_reference at{column, row};
    ASSERT_EQ(0u, cel_select_cell(file, &at));
    ASSERT_EQ(0u, cel_set_cell_contents(file, U16(text), int32_t(text.size()), nullptr));
  }

  // What the user sees: the sheets' names, the Data sheet's cells A1:E9 as "text|value", its rows'
  // heights and its hidden columns, the comment at C3.
  std::string Seen() {
    std::ostringstream out;
    int32_t count = 0;
    EXPECT_EQ(0u, cel_get_sheet_count(file, &count));
    for (int32_t k = 0; k < count; ++k) {
      uint16_t name[64] = {};
      int32_t length = 0;
      EXPECT_EQ(0u, cel_get_sheet_title(file, k, name, 64, &length));
      for (const uint16_t* p = name; *p != 0; ++p) out << char(*p);
      out << ';';
    }
    // The picture is taken on the Data sheet and leaves it active, whatever was active before. The
    // edits that follow a picture must allow for that.
    EXPECT_EQ(0u, cel_set_active_sheet(file, kData));
    for (int32_t row = 0; row < 9; ++row) {
      out << '\n';
      for (int32_t column = 0; column < 5; ++column) out << ShownCell(file, column, row) << ' ';
    }
    current_wb_scope scope(file->workbook);
    xls_sheet_t* data = xls_sheet_handle(file->workbook, kData);
    out << "\nheights";
    for (uint32_t row = 0; row < 9; ++row) out << ' ' << xls_get_row_height(data, row, nullptr);
    out << "\nhidden columns";
    for (uint32_t column = 0; column < 8; ++column) {
      if (xls_is_col_hidden(data, column)) out << ' ' << column;
    }
    uint16_t note[64] = {};
    int32_t length = 0;
    const cel_cell_reference c3{2, 2};
    // The result is not checked because the cell may have no comment. The buffer starts zeroed, so
    // with nothing written the line ends after the word note.
    cel_get_comment(file, kData, &c3, note, 64, 0, &length);
    out << "\nnote ";
    for (const uint16_t* p = note; *p != 0; ++p) out << char(*p);
    return out.str();
  }
};

TEST_P(SuspendResume, ReplayShowsTheEditsAndUndoTakesBackTheNewest) {
  // The fixture's handle is closed and the file opened again by path, because the signature filled
  // by this opening is passed on to the resume and the save.
  cel_close_file(file);
  uint32_t signature[2] = {};
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, signature));
  const std::string opened = Seen();
  // Inserted rows cannot be undone: they come first.
  ASSERT_EQ(0u, cel_set_active_sheet(file, kData));
  ASSERT_EQ(0u, cel_insert_rows(file, 0, 1));
  // Row index 7 is row 8 of the sheet. The inserted row moved the old A1 and B1 down, so the range
  // A1:B2 holds an empty row and the values 1 and 2, which makes 3.
  Type(0, 7, u"=SUM(A1:B2)");
  Type(2, 7, u"words");
  Type(4, 7, u"2.5");
  const std::u16string renamed = u"Joined";
  ASSERT_EQ(0u, cel_rename_sheet(file, kMerged, U16(renamed), int32_t(renamed.size())));
  ASSERT_EQ(0u, cel_resize_row(file, 2, 30));
  // Only column D is hidden here. The fixture already has column index 5 hidden, which is why the
  // expected list at the end is 3 and 5.
  ASSERT_EQ(0u, cel_hide_columns(file, 3, 3));
  const cel_cell_reference b2{1, 1}, a9{0, 8};
  ASSERT_EQ(0u, cel_select_area(file, &b2, &b2));
  const cel_copy_target engine{0, nullptr};
  ASSERT_EQ(0u, cel_copy(file, 1, &engine));
  ASSERT_EQ(0u, cel_select_area(file, &a9, &a9));
  // The paste names the same kind the copy was made with and goes to the selected A9.
  ASSERT_EQ(0u, cel_paste(file, &engine.kind));
  const std::u16string note = u"later";
  const cel_cell_reference c3{2, 2};
  // The comment must stay the last edit, since the single undo after the resume is expected to
  // take back exactly this one.
  ASSERT_EQ(0u, cel_set_comment(file, &c3, U16(note), int32_t(note.size())));
  const std::string edited = Seen();
  // If the edits had changed nothing visible, the comparison after the resume would pass without
  // proving anything.
  ASSERT_NE(opened, edited);

  ASSERT_EQ(0u, cel_file_suspend_file(file));
  const std::u16string name = Wide(path);
  ASSERT_EQ(0u, cel_file_unsuspend_file(file, U16(name), uint32_t(name.size()), nullptr, 0, signature));
  EXPECT_EQ(edited, Seen());
  // The undo comes after the resume, so the replay must have restored the undo steps along with
  // the cells.
  ASSERT_EQ(0u, cel_undo(file));
  const std::string undone = Seen();
  EXPECT_EQ(std::string::npos, undone.find("note later"));
  ASSERT_EQ(0u, cel_save_file(file, signature));

  const bool xls = GetParam() == CEL_FORMAT_XLS;
  // The engine's own checks have already run at this point; only the reading by another program is
  // left out when the module is not installed.
  if (!officina::test::PythonHasModules({xls ? "xlrd" : "openpyxl"})) GTEST_SKIP() << "no python3 oracle: skipped";
  // Both scripts print the same four lines: sheet names, six cells, a row height with the hidden
  // columns, and the number of comments. xlrd counts rows and columns from 0 and openpyxl from 1,
  // hence the added 1. openpyxl gives heights in points, so times 20 matches xlrd's twentieths of
  // a point. With data_only it reads the stored results, so the 3 of the formula must have been
  // saved.
  const char* read = xls ? "import sys, xlrd\n"
                           "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                           "print(';'.join(b.sheet_names()))\n"
                           "s = b.sheet_by_name('Data')\n"
                           "print([s.cell_value(r, c) for r, c in ((0, 0), (1, 0), (7, 0), (7, 2), (7, 4), (8, 0))])\n"
                           "print(s.rowinfo_map[2].height, sorted(c for c, i in s.colinfo_map.items() if i.hidden))\n"
                           "print(len(s.cell_note_map))\n"
                         : "import sys, warnings, openpyxl\n"
                           "warnings.simplefilter('ignore')\n"
                           "b = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
                           "print(';'.join(b.sheetnames))\n"
                           "s = b['Data']\n"
                           "v = [s.cell(r + 1, c + 1).value for r, c in ((0, 0), (1, 0), (7, 0), (7, 2), (7, 4), (8, 0))]\n"
                           "print([float(x) if isinstance(x, (int, float)) else ('' if x is None else x) for x in v])\n"
                           "h = [k for k, d in s.column_dimensions.items() if d.hidden]\n"
                           "print(round(s.row_dimensions[3].height * 20), sorted(openpyxl.utils.column_index_from_string(k) - 1 for k in h))\n"
                           "print(sum(1 for r in s.iter_rows() for c in r if c.comment))\n";
  std::string out;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", read, path}, &out)) << out;
  current_wb_scope scope(file->workbook);
  // The expected height is what the engine reports for row index 2, not the 30 passed in, so it is
  // in the unit the scripts print.
  const uint32_t height = xls_get_row_height(xls_sheet_handle(file->workbook, kData), 2, nullptr);
  // Row 1 was inserted above: A2 holds the old A1 (1); A8 sums A1:B2 (1 + 2); A9 the pasted B2 (2).
  std::ostringstream expected;
  // xlrd lists no macro sheet.
  expected << (xls ? "Data;Joined;Frozen;Protected\n" : "Data;Joined;Macro;Frozen;Protected\n")
           << "['', 1.0, 3.0, 'words', 2.5, 2.0]\n"
           << height << " [3, 5]\n0\n";
  // The first cell is empty because of the inserted row, and the last line is 0 because the undone
  // comment must not reach the saved file.
  EXPECT_EQ(expected.str(), out);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SuspendResume, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX), FormatName);

}  // namespace
