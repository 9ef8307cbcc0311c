// Comments and merged ranges of a cached workbook through the workbook store's operations.
#include <gtest/gtest.h>

#include <string>

#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/xlsx-model/CommentsMerged.h"
#include "cellarium-engine/xlsx-model/tests/EditTestSupport.h"

namespace {

// Checks the comment and merged-range operations against workbooks built in memory from a few
// package parts. Sheet wraps row markup in a worksheet element and puts extra markup such as
// mergeCells after the sheetData. Opened opens that package through the shared fixture and turns
// the note calls into plain strings, so a test states text, author, absence or failure as one
// expected value. Columns and rows are zero-based in these calls: A5 is column 0, row 4.
std::string Sheet(const std::string& data, const std::string& after = "") {
  return "<worksheet><sheetData>" + data + "</sheetData>" + after + "</worksheet>";
}

// The base opens the workbook and releases it at the end of the scope, so each test asserts rc
// before it touches sheet().
struct Opened : xlx_test::Opened {
  explicit Opened(const std::string& sheet) : xlx_test::Opened(xlx_test::Parts{{"xl/worksheets/sheet1.xml", sheet}}) {}
  explicit Opened(const xlx_test::Parts& parts) : xlx_test::Opened(parts) {}
  xls_sheet_t* sheet() { return reinterpret_cast<xls_sheet_t*>(cel_wb_sheet(wb, 0)); }

  // A failed call and a missing comment give different strings, so a test expecting "(none)" does
  // not pass on an error.
  std::string Comment(uint32_t column, uint32_t row) {
    xls_note_t* note = nullptr;
    if (cel_xls_get_note_text(sheet(), column, row, &note) != NO_ERROR) return "(error)";
    if (note == nullptr) return "(none)";
    std::string out;
    // Only the low byte of each UTF-16 unit is kept, which is exact for the ASCII texts used here.
    for (const uint16_t* t = note->text; *t != 0; ++t) out.push_back(static_cast<char>(*t));
    xls_note_free(note);
    return out;
  }

  // The author of the cell's comment as UTF-8.
  std::string Author(uint32_t column, uint32_t row) {
    xls_note_t* note = nullptr;
    if (cel_xls_get_note_text(sheet(), column, row, &note) != NO_ERROR) return "(error)";
    if (note == nullptr) return "(none)";
    std::u16string author;
    // A null author reads as the empty string. The units are gathered as UTF-16 first because
    // U+1F600 takes two of them, which must be converted together.
    for (const uint16_t* t = note->author; t != nullptr && *t != 0; ++t) author.push_back(static_cast<char16_t>(*t));
    xls_note_free(note);
    return officina::test::Utf8(author);
  }

  BrmResult Set(uint32_t column, uint32_t row, const std::string& text) {
    const std::vector<uint16_t> wide = open_test::Wide(text);
    // The length comes from the narrow string, which equals the count of UTF-16 units as long as
    // the text is ASCII.
    return xls_set_cell_comment(sheet(), column, row, wide.data(), static_cast<uint32_t>(text.size()));
  }
};

const char kCells[] = "<row r=\"5\"><c r=\"A5\"><v>1</v></c></row><row r=\"6\"><c r=\"A6\"><v>2</v></c></row>"
                      "<row r=\"7\"><c r=\"A7\"><v>3</v></c></row>";

TEST(XlxComments, SetTwiceKeepsOneWithTheSecondTextAndDeleteRemovesIt) {
  Opened book(Sheet(kCells));
  ASSERT_EQ(book.rc, NO_ERROR);
  EXPECT_EQ(book.Comment(0, 4), "(none)");
  ASSERT_EQ(book.Set(0, 4, "first"), NO_ERROR);
  ASSERT_EQ(book.Set(0, 4, "second"), NO_ERROR);
  EXPECT_EQ(book.Comment(0, 4), "second");
  xls_array list{};
  bool caller_frees = false;
  ASSERT_EQ(xls_get_notes(book.sheet(), &list, &caller_frees), NO_ERROR);
  EXPECT_TRUE(caller_frees);
  // One entry after two Set calls shows that the second text replaced the first note and did not
  // add another.
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(static_cast<const xls_note_entry_t*>(xls_array_slot(&list, 0))->row, 4u);
  xls_array_free(&list);
  ASSERT_EQ(xls_delete_cell_comment(book.sheet(), 0, 4), NO_ERROR);
  EXPECT_EQ(book.Comment(0, 4), "(none)");
  bool has = true;
  ASSERT_EQ(cel_xls_cell_has_note(book.sheet(), 0, 4, &has), NO_ERROR);
  EXPECT_FALSE(has);
  // Index 256 is one past IV, the last of the 256 columns a binary sheet has.
  EXPECT_EQ(xls_set_cell_comment(book.sheet(), 256, 0, nullptr, 0), generalErrInvalidParameter);
}

TEST(XlxComments, ACommentOnAnEmptyPositionMakesACellThatStays) {
  Opened book(Sheet(kCells));
  ASSERT_EQ(book.rc, NO_ERROR);
  cel_cell_cache_t* cells = &cel_wb_sheet(book.wb, 0)->cells;
  const uint32_t before = cel_cell_cache_count(cells);
  ASSERT_EQ(book.Set(3, 9, "new"), NO_ERROR);
  EXPECT_EQ(cel_cell_cache_count(cells), before + 1);
  EXPECT_EQ(book.Comment(3, 9), "new");
  ASSERT_EQ(xls_delete_cell_comment(book.sheet(), 3, 9), NO_ERROR);
  // Deleting takes the note away but not the cell made for it, so the count stays one above the
  // start.
  EXPECT_EQ(cel_cell_cache_count(cells), before + 1);
}

TEST(XlxComments, CommentsFollowSortedRows) {
  Opened book(Sheet(kCells));
  ASSERT_EQ(book.rc, NO_ERROR);
  ASSERT_EQ(book.Set(0, 4, "five"), NO_ERROR);
  ASSERT_EQ(book.Set(0, 6, "seven"), NO_ERROR);
  // Rows 5-7 sorted into the order 7, 5, 6.
  const xls_orange range{4, 0, 6, 3};
  // Each entry names the old row that moves to that place in the range: row 4 receives old row 6
  // ("seven") and row 5 receives old row 4 ("five").
  const uint32_t order[] = {6, 4, 5};
  ASSERT_EQ(cel_reorder_comments(book.sheet(), &range, order), NO_ERROR);
  EXPECT_EQ(book.Comment(0, 5), "five");
  EXPECT_EQ(book.Comment(0, 4), "seven");
  // Row 9 lies outside the sorted rows 4 to 6, so the order is refused.
  const uint32_t outside[] = {6, 4, 9};
  EXPECT_EQ(cel_reorder_comments(book.sheet(), &range, outside), 0x073700FFu);
  // The first row (6) comes after the last (4), which is refused with the same code.
  const xls_orange reversed{6, 0, 4, 3};
  EXPECT_EQ(cel_reorder_comments(book.sheet(), &reversed, order), 0x073700FFu);
}

// Each comment names its author by its position in the part's authors list; an id the list does not
// have, or none, gives the empty author.
TEST(XlxComments, AuthorsAreNamedByTheirIds) {
  struct Case {
    const char* cell;
    const char* author_id;  // null: no attribute
    const char* author;
  };
  // The part lists five authors, ids 0 to 4. The empty author at 1 still takes a place, so id 2
  // stays "Bob & Co". Id 5 is one past the end, and 4294967296 is 2^32, which would wrap to 0 and
  // name Ann if it were cut to 32 bits.
  const Case cases[] = {
      {"A1", "0", "Ann"},
      {"B1", "1", ""},
      {"C1", "2", "Bob & Co"},
      {"D1", "3", "C<D>"},
      {"E1", "4", "Zo\u00eb \U0001F600"},
      {"F1", nullptr, ""},
      {"G1", "5", ""},
      {"H1", "-1", ""},
      {"I1", "x", ""},
      {"J1", "4294967296", ""},
  };
  std::string list;
  for (const Case& c : cases) {
    // Each comment's text is its own cell reference, so the loop below can tell that a comment
    // landed on the right cell.
    list += std::string("<comment ref=\"") + c.cell + "\"" +
            (c.author_id != nullptr ? std::string(" authorId=\"") + c.author_id + "\"" : "") + "><text><t>" + c.cell +
            "</t></text></comment>";
  }
  const xlx_test::Parts parts{
      {"xl/worksheets/sheet1.xml", Sheet(kCells)},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
       "Target=\"../comments1.xml\"/></Relationships>"},
      {"xl/comments1.xml",
       "<comments><authors><author>Ann</author><author/><author>Bob &amp; Co</author>"
       "<author><![CDATA[C<D>]]></author><author>Zo\u00eb &#x1F600;</author></authors><commentList>" +
           list + "</commentList></comments>"}};
  Opened book(parts);
  ASSERT_EQ(book.rc, NO_ERROR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const uint32_t column = static_cast<uint32_t>(c.cell[0] - 'A');
    EXPECT_EQ(book.Comment(column, 0), c.cell);
    EXPECT_EQ(book.Author(column, 0), c.author);
  }
  // A new text keeps the comment's author; a new comment has none.
  ASSERT_EQ(book.Set(2, 0, "replaced"), NO_ERROR);
  EXPECT_EQ(book.Author(2, 0), "Bob & Co");
  ASSERT_EQ(book.Set(0, 9, "new"), NO_ERROR);
  EXPECT_EQ(book.Author(0, 9), "");
}

TEST(XlxMerged, RangesAreCopiedForTheCaller) {
  Opened book(Sheet("", "<mergeCells><mergeCell ref=\"B2:C3\"/></mergeCells>"));
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_simple_array ranges{sizeof(cell_rect_t), 0, 0, 10, nullptr};
  ASSERT_EQ(xls_get_merged_cells(book.sheet(), &ranges), NO_ERROR);
  ASSERT_EQ(ranges.count, 1u);
  const cell_rect_t r = *static_cast<const cell_rect_t*>(ranges.data);
  EXPECT_EQ(r.first_row, 1);
  EXPECT_EQ(r.first_column, 1);
  EXPECT_EQ(r.last_row, 2);
  EXPECT_EQ(r.last_column, 2);
  xls_simple_array_free(&ranges);
  // The caller's array is already freed here, so the range still in the cache shows that the two
  // do not share storage.
  EXPECT_EQ(cel_cache_merged_cells(book.sheet())->count, 1u);
}

}  // namespace
