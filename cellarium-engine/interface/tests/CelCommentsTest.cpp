// Comments through the C interface: the piecewise reads, a cell without a comment, merged ranges,
// and the marks of a sheet.
#include <string>
#include <vector>

#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"
#include "cellarium-engine/model/XlsSheetComments.h"

namespace {

using namespace entry_test;

// cel_get_comment gives this code for a valid cell that holds no comment. It is not a plain
// failure: the length is still set to 1 and an empty text is written if there is room, so the
// helper below tests for it before expecting success.
constexpr cel_result kNoComment = 0x07371753;

// Sets a comment through the store on a listed sheet.
void StoreComment(cel_file* file, int32_t listed, int32_t column, int32_t row, const std::u16string& text) {
  // The store is called directly here, not through an entry point, so the workbook is made current
  // for as long as this helper runs.
  current_wb_scope scope(file->workbook);
  xls_sheet_t* sheet = cel_listed_sheet(file, listed);
  // An ASSERT leaves only this helper, not the calling test, which goes on without the comment and
  // fails at its next read.
  ASSERT_NE(nullptr, sheet);
  // The length passed is that of the text alone, without a terminator, while cel_get_comment
  // counts one when reading.
  ASSERT_EQ(0u, xls_set_cell_comment(sheet, uint32_t(column), uint32_t(row), U16(text), uint32_t(text.size())));
}

// The text of a comment on the first sheet, "" without one.
std::string CommentText(cel_file* file, int32_t column, int32_t row) {
  const cel_cell_reference cell{column, row};
  // The result is cut from this buffer by the reported length, so comments read through this
  // helper have to fit in 31 units and a terminator. Units are narrowed to char one by one, which
  // keeps only ASCII intact.
  uint16_t buffer[32] = {};
  int32_t length = 0;
  const cel_result rc = cel_get_comment(file, kData, &cell, buffer, 32, 0, &length);
  if (rc == kNoComment) return "";
  EXPECT_EQ(0u, rc);
  // The terminator is dropped: "first" reports 6 and gives 5 characters. The test for a positive
  // length keeps a zero from putting the end before the beginning.
  return std::string(buffer, buffer + (length > 0 ? length - 1 : 0));
}

// The entry-point workbook and its .xlsx twin.
class EntryComments : public BothFixturesTest {
 protected:
  // Takes the sheet because these tests store on several sheets, whereas CommentAt reads kData
  // alone; comments on kMerged are therefore read with cel_get_comment itself.
  void Store(int32_t listed, int32_t column, int32_t row, const std::u16string& text) {
    StoreComment(file, listed, column, row, text);
  }
  std::string CommentAt(int32_t column, int32_t row) { return CommentText(file, column, row); }
};

// A new .xls and its .xlsx twin, comments set on the first sheet.
class BothComments : public BothFormatsTest {
 protected:
  void Store(int32_t column, int32_t row, const std::u16string& text) { StoreComment(file, kData, column, row, text); }
  std::string CommentAt(int32_t column, int32_t row) { return CommentText(file, column, row); }
};

TEST_P(BothComments, AreReadInPieces) {
  Store(4, 4, u"0123456789");
  const cel_cell_reference e5{4, 4};
  int32_t length = 0;
  // A null buffer with capacity 0 makes the call a pure length query, which still succeeds.
  ASSERT_EQ(0u, cel_get_comment(file, kData, &e5, nullptr, 0, 0, &length));
  EXPECT_EQ(11, length) << "the length query counts the terminator";
  struct Case {
    uint32_t capacity, start;
    cel_result rc;
    // Each list ends in one 0xEEEE unit, which proves that the call stopped writing there.
    std::vector<uint16_t> copied;  // what the buffer holds afterwards, its unused units 0xEEEE
  };
  // The text and its terminator are 11 units, at 0 to 10. Capacity 4 from 0 copies four digits and
  // adds no terminator; start 8 leaves '8', '9' and the terminator; start 10 leaves the terminator
  // alone; start 11 is past the end and refused. Capacity 0 copies nothing and succeeds.
  const std::vector<Case> cases = {
      {4, 0, 0, {'0', '1', '2', '3', 0xEEEE}},
      {10, 8, 0, {'8', '9', 0, 0xEEEE}},
      {3, 10, 0, {0, 0xEEEE}},
      {10, 11, kInvalid, {0xEEEE}},
      {0, 0, 0, {0xEEEE}},
  };
  for (const Case& c : cases) {
    // Larger than any capacity in the table and refilled for each case, so that leftovers of one
    // read can't pass for the result of the next.
    std::vector<uint16_t> buffer(16, 0xEEEE);
    EXPECT_EQ(c.rc, cel_get_comment(file, kData, &e5, buffer.data(), c.capacity, c.start, &length))
        << c.capacity << " at " << c.start;
    EXPECT_EQ(c.copied, std::vector<uint16_t>(buffer.begin(), buffer.begin() + long(c.copied.size())))
        << c.capacity << " at " << c.start;
  }
  // A long comment read piece after piece.
  std::u16string long_text;
  for (int i = 0; i < 500; ++i) long_text += char16_t(u'a' + i % 26);
  Store(5, 5, long_text);
  const cel_cell_reference f6{5, 5};
  ASSERT_EQ(0u, cel_get_comment(file, kData, &f6, nullptr, 0, 0, &length));
  std::u16string read;
  // 500 characters and the terminator make 501 units, so the loop reads eight times, from 0 to
  // 448; the last piece holds 501 - 448 = 53 units.
  for (uint32_t start = 0; start < uint32_t(length); start += 64) {
    uint16_t piece[64];
    ASSERT_EQ(0u, cel_get_comment(file, kData, &f6, piece, 64, start, nullptr));
    // The piece reads ask for no length, so the units to keep are worked out from the first query;
    // the rest of the last piece was never filled.
    read.append(reinterpret_cast<const char16_t*>(piece), std::min<uint32_t>(64, uint32_t(length) - start));
  }
  // The terminator arrives as the last unit of the last piece, hence the added null.
  EXPECT_EQ(long_text + u'\0', read);
}

TEST_P(BothComments, ACellWithoutACommentGivesTheEmptyText) {
  const cel_cell_reference a1{0, 0};
  uint16_t buffer[4] = {7, 7, 7, 7};
  int32_t length = 0;
  EXPECT_EQ(kNoComment, cel_get_comment(file, kData, &a1, buffer, 4, 0, &length));
  EXPECT_EQ(1, length);
  EXPECT_EQ(0, buffer[0]);
  // The first call overwrote this unit with the terminator, so it is set again to show whether the
  // next call writes.
  buffer[0] = 7;
  EXPECT_EQ(kNoComment, cel_get_comment(file, kData, &a1, buffer, 0, 0, nullptr));
  EXPECT_EQ(7, buffer[0]) << "no capacity, no room for the empty text";
}

// Set, replaced and deleted through the entry points as commands, each undone; the marks follow.
TEST_P(BothComments, SetReplacedAndDeletedAsUndoableCommands) {
  const cel_cell_reference b2{1, 1}, d7{3, 6};
  const std::u16string first = u"first", second = u"second & <more>", other = u"other";
  // Setting and deleting name no sheet and work on the active one, while the reads below name
  // kData; both have to be the same sheet here.
  ASSERT_EQ(0u, cel_set_comment(file, &b2, U16(first), int32_t(first.size())));
  ASSERT_EQ(0u, cel_set_comment(file, &d7, U16(other), int32_t(other.size())));
  ASSERT_EQ(0u, cel_set_comment(file, &b2, U16(second), int32_t(second.size())));
  EXPECT_EQ("second & <more>", CommentAt(1, 1));
  cel_cell_info* marks = nullptr;
  int32_t count = 0;
  ASSERT_EQ(0u, cel_get_comment_marks_rects(file, kData, &marks, &count));
  EXPECT_EQ(2, count) << "a comment set twice is one comment";
  ASSERT_EQ(0u, cel_delete_comment(file, &d7));
  EXPECT_EQ("", CommentAt(3, 6));
  ASSERT_EQ(0u, cel_get_comment_marks_rects(file, kData, &marks, &count));
  EXPECT_EQ(1, count);
  // Four commands are undone in reverse: the deletion of D7, the replacement in B2, which brings
  // back "first" and not an empty cell, then the setting of D7 and the first setting of B2.
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("other", CommentAt(3, 6));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("first", CommentAt(1, 1));
  ASSERT_EQ(0u, cel_undo(file));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("", CommentAt(1, 1));
  EXPECT_EQ("", CommentAt(3, 6));
}

// Rows and columns inserted and deleted move the comments after them and drop those deleted.
TEST_P(BothComments, FollowRowAndColumnEdits) {
  Store(1, 1, u"b2");
  Store(3, 4, u"d5");
  Store(0, 6, u"a7");
  // Two rows go in at row 2: D5 moves from row 4 to 6 and A7 from 6 to 8, while B2 in row 1 stays.
  ASSERT_EQ(0u, cel_insert_rows(file, 2, 2));
  EXPECT_EQ("b2", CommentAt(1, 1));
  EXPECT_EQ("d5", CommentAt(3, 6));
  EXPECT_EQ("a7", CommentAt(0, 8));
  // Column 0 goes and takes the comment of A7 along; the other two move one column left, from 1 to
  // 0 and from 3 to 2.
  ASSERT_EQ(0u, cel_delete_cols(file, 0, 1));
  EXPECT_EQ("b2", CommentAt(0, 1));
  EXPECT_EQ("d5", CommentAt(2, 6));
  EXPECT_EQ("", CommentAt(0, 8)) << "its column was deleted";
  // Row 6 now holds the comment that began at D5, so only the one from B2 is left for the count
  // below.
  ASSERT_EQ(0u, cel_delete_rows(file, 6, 1));
  EXPECT_EQ("", CommentAt(2, 6));
  cel_cell_info* marks = nullptr;
  int32_t count = 0;
  ASSERT_EQ(0u, cel_get_comment_marks_rects(file, kData, &marks, &count));
  EXPECT_EQ(1, count);
}

// A sheet whose protection leaves objects locked refuses setting and deleting comments.
TEST_P(BothComments, RefusedWhereTheSheetProtectsObjects) {
  // Stored before the sheet is protected, so that the refused deletion has a comment to leave in
  // place.
  Store(0, 0, u"kept");
  ASSERT_EQ(0u, xls_do_protection(file->cmd, true));
  const cel_cell_reference a1{0, 0}, b1{1, 0};
  const std::u16string text = u"t";
  EXPECT_EQ(0x0737171Au, cel_set_comment(file, &b1, U16(text), 1));
  EXPECT_EQ(0x0737171Au, cel_delete_comment(file, &a1));
  EXPECT_EQ("kept", CommentAt(0, 0));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, BothComments, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX), FormatName);

TEST_P(EntryComments, MergedRangesKeepTheirTopLeftCellsComment) {
  Store(kMerged, 1, 1, u"on the range");
  // C3 is the far corner of the merged range B2:C3, and reading it has to give the comment stored
  // on B2.
  const cel_cell_reference c3{2, 2}, b2{1, 1};
  uint16_t buffer[32] = {};
  int32_t length = 0;
  // Capacity 31 in a zeroed buffer of 32 keeps the last unit null, so the string built from the
  // pointer ends whatever was copied.
  ASSERT_EQ(0u, cel_get_comment(file, kMerged, &c3, buffer, 31, 0, &length));
  EXPECT_EQ(u"on the range", std::u16string(reinterpret_cast<const char16_t*>(buffer)));
  cel_cell_info* marks = nullptr;
  int32_t count = 0;
  ASSERT_EQ(0u, cel_get_comment_marks_rects(file, kMerged, &marks, &count));
  ASSERT_EQ(1, count);
  EXPECT_EQ(kMerged, marks[0].sheet);
  EXPECT_EQ(1, marks[0].column);
  EXPECT_EQ(1, marks[0].row);
  int32_t left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kMerged, &b2, &left, &top, &width, &height));
  EXPECT_EQ(left, marks[0].x);
  EXPECT_EQ(top, marks[0].y);
  // D4 touches the range's lower right corner, so its left and top edges are the right and bottom
  // edges a mark over the whole range must reach.
  const cel_cell_reference d4{3, 3};
  int32_t d_left = 0, d_top = 0;
  ASSERT_EQ(0u, cel_get_cell_bounds_from_reference(file, kMerged, &d4, &d_left, &d_top, nullptr, nullptr));
  EXPECT_EQ(d_left, marks[0].x + marks[0].width) << "the mark covers B2:C3";
  EXPECT_EQ(d_top, marks[0].y + marks[0].height);
  EXPECT_EQ(Active(), Active());
}

TEST_P(EntryComments, MarksAndRefusals) {
  // Starting values unlike the answer for a sheet without comments, so the null and zero checked
  // below have to come from the calls.
  cel_cell_info* marks = reinterpret_cast<cel_cell_info*>(1);
  int32_t count = 5;
  // Columns run from 0 to 255 in .xls, so 256 is the first one outside; the .xlsx twin is held to
  // the same limit.
  const cel_cell_reference a1{0, 0}, outside{256, 0};
  int32_t length = 0;
  RunTable({
      {"no comments", [&] { return cel_get_comment_marks_rects(file, kFrozen, &marks, &count); }, 0},
      {"unlisted sheet", [&] { return cel_get_comment_marks_rects(file, 9, &marks, &count); }, kInvalid},
      {"null count", [&] { return cel_get_comment_marks_rects(file, kData, &marks, nullptr); }, kNull},
      {"no document", [&] { return cel_get_comment_marks_rects(empty, kData, &marks, &count); }, kNoDocument},
      {"read unlisted", [&] { return cel_get_comment(file, 9, &a1, nullptr, 0, 0, &length); }, kInvalid},
      {"read outside", [&] { return cel_get_comment(file, kData, &outside, nullptr, 0, 0, &length); }, kInvalid},
      {"read null reference", [&] { return cel_get_comment(file, kData, nullptr, nullptr, 0, 0, &length); }, kNull},
      {"read no document", [&] { return cel_get_comment(empty, kData, &a1, nullptr, 0, 0, &length); }, kNoDocument},
  });
  ASSERT_EQ(0u, cel_get_comment_marks_rects(file, kFrozen, &marks, &count));
  EXPECT_EQ(nullptr, marks);
  EXPECT_EQ(0, count);
  Store(kData, 2, 9, u"one");
  Store(kData, 0, 1, u"two");
  ASSERT_EQ(0u, cel_get_comment_marks_rects(file, kData, &marks, &count));
  ASSERT_EQ(2, count);
  const int32_t chart = AddChartSheet();
  ASSERT_EQ(0u, cel_set_active_sheet(file, chart));
  // The call names kData, not the chart; the chart being the active sheet is enough for a refusal.
  EXPECT_EQ(kInvalid, cel_get_comment(file, kData, &a1, nullptr, 0, 0, &length)) << "a chart is shown";
}

TEST_P(EntryComments, SetAndDeleteAreUndoableCommandsOnTheTopLeftCell) {
  ASSERT_EQ(0u, cel_set_active_sheet(file, kMerged));
  const cel_cell_reference c3{2, 2}, b2{1, 1};
  const std::u16string text = u"merged note";
  // C3 is given, but the comment lands on B2, where the reads below look for it; the deletion
  // through C3 finds it there too.
  ASSERT_EQ(0u, cel_set_comment(file, &c3, U16(text), int32_t(text.size())));
  uint16_t buffer[32] = {};
  int32_t length = 0;
  ASSERT_EQ(0u, cel_get_comment(file, kMerged, &b2, buffer, 31, 0, &length));
  EXPECT_EQ(text, std::u16string(reinterpret_cast<const char16_t*>(buffer)));
  ASSERT_EQ(0u, cel_delete_comment(file, &c3));
  EXPECT_EQ(kNoComment, cel_get_comment(file, kMerged, &b2, buffer, 31, 0, &length));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ(0u, cel_get_comment(file, kMerged, &b2, buffer, 31, 0, &length));
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ(kNoComment, cel_get_comment(file, kMerged, &b2, buffer, 31, 0, &length));
}

TEST_P(EntryComments, EditRefusals) {
  const cel_cell_reference a1{0, 0}, outside{0, 65536};
  const std::u16string text = u"t";
  ASSERT_EQ(0u, cel_set_active_sheet(file, kProtected));
  // The row is outside the sheet as well, yet the protection code comes back: protection is
  // checked before the reference. On the unprotected kData the same cell gives kInvalid.
  EXPECT_EQ(0x0737171Au, cel_set_comment(file, &outside, U16(text), 1)) << "objects are protected";
  EXPECT_EQ(0x0737171Au, cel_delete_comment(file, &a1));
  ASSERT_EQ(0u, cel_set_active_sheet(file, kData));
  // The two calls answer a file without a document differently: setting gives kNull, deleting
  // gives kNoDocument.
  RunTable({
      {"outside", [&] { return cel_set_comment(file, &outside, U16(text), 1); }, kInvalid},
      {"negative length", [&] { return cel_set_comment(file, &a1, U16(text), -1); }, kInvalid},
      {"null reference", [&] { return cel_set_comment(file, nullptr, U16(text), 1); }, kNull},
      {"no document", [&] { return cel_set_comment(empty, &a1, U16(text), 1); }, kNull},
      {"delete without document", [&] { return cel_delete_comment(empty, &a1); }, kNoDocument},
      {"delete outside", [&] { return cel_delete_comment(file, &outside); }, kInvalid},
  });
}

// Comments set and deleted through the interface, saved, read back by python3-xlrd (.xls) or
// python3-openpyxl (.xlsx), and through the interface after the saved file is opened again.
TEST_P(EntryComments, SavedCommentsReadBack) {
  const cel_cell_reference a1{0, 0}, b3{1, 2}, d5{3, 4};
  const std::u16string first = u"first note", second = u"second\nnote", gone = u"to delete";
  ASSERT_EQ(0u, cel_set_comment(file, &a1, U16(first), int32_t(first.size())));
  ASSERT_EQ(0u, cel_set_comment(file, &b3, U16(gone), int32_t(gone.size())));
  ASSERT_EQ(0u, cel_set_comment(file, &d5, U16(second), int32_t(second.size())));
  ASSERT_EQ(0u, cel_delete_comment(file, &b3));
  uint32_t signature[2] = {};
  ASSERT_EQ(0u, cel_save_file(file, signature));
  // Both scripts print zero-based row, column and text in sorted order, so one expected output
  // serves both formats; openpyxl counts from 1, hence its subtractions.
  const char* read = GetParam() == CEL_FORMAT_XLS
                         ? "import sys, xlrd\n"
                           "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                           "for (r, c), n in sorted(b.sheet_by_index(0).cell_note_map.items()): print(r, c, n.text)\n"
                         : "import sys, warnings, openpyxl\n"
                           "warnings.simplefilter('ignore')\n"
                           "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                           "notes = [(c.row - 1, c.column - 1, c.comment.text) for r in s.iter_rows() for c in r if c.comment]\n"
                           "for r, c, t in sorted(notes): print(r, c, t)\n";
  std::string out;
  ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", read, path}, &out)) << out;
  // Row comes before column here, so D5 reads "4 3", and its line break splits it over two lines.
  // B3 must be absent, since it was deleted before saving.
  EXPECT_EQ("0 0 first note\n4 3 second\nnote\n", out);
  if (GetParam() == CEL_FORMAT_XLSX) {
    // The macro sheet travelled with its part and relationship.
    const char* macro = "import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "rels = z.read('xl/_rels/workbook.xml.rels').decode()\n"
                        "print('xlMacrosheet' in rels and 'xl/worksheets/sheet3.xml' in z.namelist())\n";
    ASSERT_EQ(0, officina::test::RunCommand({"/usr/bin/python3", "-c", macro, path}, &out)) << out;
    EXPECT_EQ("True\n", out);
  }
  // Closed first, so that the comments read below come from the saved file and not from the
  // workbook in memory.
  cel_close_file(file);
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), nullptr, nullptr));
  EXPECT_EQ("first note", CommentAt(0, 0));
  EXPECT_EQ("", CommentAt(1, 2));
  EXPECT_EQ("second\nnote", CommentAt(3, 4));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, EntryComments, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX), FormatName);

// Sorting rows moves their comments with them, on a new .xls and on its .xlsx twin.
class SortedComments : public BothComments {};

// Sorting 30, 10, 20 puts the second row first, the third second and the first last. The row with
// 20 has no comment, so A2 must end up without one instead of keeping "ten".
TEST_P(SortedComments, MoveWithTheirRows) {
  Put(0, 0, "30");
  Put(0, 1, "10");
  Put(0, 2, "20");
  Put(2, 5, "outside");
  const cel_cell_reference a1{0, 0}, a2{0, 1}, c6{2, 5};
  const std::u16string thirty = u"thirty", ten = u"ten", away = u"away";
  ASSERT_EQ(0u, cel_set_comment(file, &a1, U16(thirty), int32_t(thirty.size())));
  ASSERT_EQ(0u, cel_set_comment(file, &a2, U16(ten), int32_t(ten.size())));
  ASSERT_EQ(0u, cel_set_comment(file, &c6, U16(away), int32_t(away.size())));
  // The selection takes in rows 0 to 2 and leaves C6, in row 5, outside.
  Select(0, 0, 1, 2);
  ASSERT_EQ(0u, cel_sort_ascending(file, 0));
  EXPECT_EQ("ten", CommentAt(0, 0));
  EXPECT_EQ("", CommentAt(0, 1));
  EXPECT_EQ("thirty", CommentAt(0, 2));
  EXPECT_EQ("away", CommentAt(2, 5)) << "a comment outside the range stays";
  // One undo puts both moved comments back, so the sort and its comment moves are a single
  // command.
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ("thirty", CommentAt(0, 0));
  EXPECT_EQ("ten", CommentAt(0, 1));
  EXPECT_EQ("", CommentAt(0, 2));
}

// Tests belong to the suite named in their TEST_P, so this derived class needs its own
// instantiation and does not run those of BothComments again.
INSTANTIATE_TEST_SUITE_P(BothFormats, SortedComments, ::testing::Values(CEL_FORMAT_XLS, CEL_FORMAT_XLSX), FormatName);

}  // namespace
