// Painting a sheet onto a recording canvas: the grid as each cell's bottom and right edge, fills,
// black borders, overflow of text into empty neighbours, the selection fill, hidden rows and
// columns, and merged ranges drawn once, last. Default columns here run 0, 44, 88, 133, 177 and
// rows 0, 12, 25, 38 pixels; the mapping puts sheet pixel p at canvas pixel p - 1.
#include <cstdio>

#include "cellarium-engine/view/MergedRanges.h"
#include "cellarium-engine/view/tests/ViewTestSheet.h"
#include "testsupport/TestSupport.h"

namespace view_test {
namespace {

// The recording canvas logs a fill as its rectangle followed by red/green/blue in decimal, so
// these strings are appended to a "Fill{x,y,w,h}" prefix to make a whole expected line.
const std::string kWhite = "255/255/255";
const std::string kGrey = "182/182/182";
const std::string kBlack = "0/0/0";

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A line that is absent gives lines.size(), an index past every real one, so a comparison of two
// results says something about order only when both lines are known to be there.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The pixel literals in the other tests rest on these edges. Rounding each edge separately makes
// the columns 44, 44, 45 and 44 pixels wide and the rows 12, 13 and 13 high, which is why
// otherwise equal cells expect rectangles that differ by one.
TEST(SheetPaint, GeometryOfTheDefaultSheet) {
  Sheet s;
  s.Attach();
  EXPECT_EQ((std::vector<int32_t>{0, 44, 88, 133, 177}),
            (std::vector<int32_t>{s.ColumnLeft(0), s.ColumnLeft(1), s.ColumnLeft(2), s.ColumnLeft(3), s.ColumnLeft(4)}));
  EXPECT_EQ((std::vector<int32_t>{0, 12, 25, 38}), (std::vector<int32_t>{s.RowTop(0), s.RowTop(1), s.RowTop(2), s.RowTop(3)}));
}

TEST(SheetPaint, AnEmptySheetIsWhiteWithAGreyGrid) {
  Sheet s;
  s.Render(100, 30);
  const std::vector<std::string> fills = s.Lines({"Fill"});
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ("Fill{0,0,100,30}" + kWhite, fills[0]);
  // Cells cut by the view's right and bottom edges draw their lines there just outside the canvas
  // (x 100, y 30), so abutting views show no seams.
  const std::vector<std::string> expected = {
      "Fill{0,0,100,30}" + kWhite,
      // row 0: A, B, C (C cut at the view's right edge)
      "Fill{0,11,44,1}" + kGrey, "Fill{43,0,1,12}" + kGrey, "Fill{44,11,44,1}" + kGrey, "Fill{87,0,1,12}" + kGrey,
      "Fill{88,11,13,1}" + kGrey, "Fill{100,0,1,12}" + kGrey,
      // row 1
      "Fill{0,24,44,1}" + kGrey, "Fill{43,12,1,13}" + kGrey, "Fill{44,24,44,1}" + kGrey, "Fill{87,12,1,13}" + kGrey,
      "Fill{88,24,13,1}" + kGrey, "Fill{100,12,1,13}" + kGrey,
      // row 2, cut at the view's bottom
      "Fill{0,30,44,1}" + kGrey, "Fill{43,25,1,6}" + kGrey, "Fill{44,30,44,1}" + kGrey, "Fill{87,25,1,6}" + kGrey,
      "Fill{88,30,13,1}" + kGrey, "Fill{100,25,1,6}" + kGrey};
  // Comparing the whole list fixes the order as well: the background first, then row by row each
  // cell's bottom edge before its right one. It also shows that an empty cell gets no fill of its
  // own.
  EXPECT_EQ(expected, fills);
}

TEST(SheetPaint, TextOverflowsIntoEmptyNeighbours) {
  struct Case {
    const char* name;
    uint32_t column;
    // As the cases below use it: 1 is left, 2 centre and 3 right.
    uint8_t alignment;
    bool value_beside;  // a value in the neighbour the text would spread into
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // "overflowing text" is 16 letters: 96 pixels + 8 pad, 60 more than a column holds.
  const Case cases[] = {
      {"left spreads right over B and C", 0, 1, false,
       {"Clip{0,0,132,11}", "Text(7,9)'overflowing text'0/0/0", "Fill{132,0,1,12}" + kGrey},
       {"Fill{43,0,1,12}" + kGrey, "Fill{87,0,1,12}" + kGrey}},
      {"left stopped by a value", 0, 1, true, {"Clip{0,0,43,11}", "Fill{43,0,1,12}" + kGrey}, {}},
      {"right spreads left, neighbours repainted", 2, 3, false,
       {"Clip{0,0,132,11}", "Text(28,9)'overflowing text'0/0/0", "Fill{0,0,44,11}" + kWhite,
        "Fill{44,0,44,11}" + kWhite},
       {}},
      {"centre splits the excess", 1, 2, false, {"Clip{0,0,132,11}", "Text(17,9)'overflowing text'0/0/0"}, {}},
  };
  // The text needs 104 pixels. From A it ends inside C (88 to 133); right-aligned in C it starts
  // at 133 - 104 = 29, inside A; centred in B it starts at 66 - 48 = 18, canvas pixel 17. All
  // three therefore clip to the whole columns A to C, 132 canvas pixels.
  for (const Case& c : cases) {
    Sheet s;
    s.Text(c.column, 0, "overflowing text");
    s.Align(c.column, 0, c.alignment);
    if (c.value_beside) s.Number(c.column + 1, 0, 1);
    s.Render(200, 30);
    const std::vector<std::string> lines = s.Lines({"Fill", "Clip", "Text"});
    for (const std::string& line : c.present) EXPECT_TRUE(Has(lines, line)) << c.name << ": " << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(Has(lines, line)) << c.name << ": " << line;
    // With a value beside it, the second text is that number.
    EXPECT_EQ(c.value_beside ? 2u : 1u, s.Lines({"Text"}).size()) << c.name << ": covered cells draw no content";
  }
}

TEST(SheetPaint, RepaintedNeighboursCoverTheirGridLines) {
  Sheet s;
  s.Text(2, 0, "overflowing text");
  s.Align(2, 0, 3);
  s.Render(200, 30);
  const std::vector<std::string> lines = s.Lines({"Fill"});
  // The white fill covers x 0 to 43 and so includes A's right grid line at x 43. Were the line
  // drawn after the fill, it would cut through the overflowing text.
  EXPECT_LT(IndexOf(lines, "Fill{43,0,1,12}" + kGrey), IndexOf(lines, "Fill{0,0,44,11}" + kWhite));
}

TEST(SheetPaint, ExtentsOfCentredAndWrappedText) {
  Sheet s;
  s.Text(1, 0, "abcdefghi");  // 54 + 8 = 62: 18 over, 9 each side
  s.Align(1, 0, 2);
  s.Text(1, 1, "abcdefghij");  // 60 + 8: 24 over, odd pixel none
  s.Align(1, 1, 2);
  // On one line these 24 letters would take 144 pixels, far more than the column, yet a wrapped
  // cell must keep to its own edges.
  s.Text(1, 2, "a very long wrapped text");
  s.Wrap(1, 2);
  s.Attach(300, 60);
  CELPane& pane = s.table->panes[kMainPane];
  struct Case {
    int32_t row, left, right, skip;
  };
  const Case cases[] = {{0, 0, 133, 1}, {1, 0, 133, 1}, {2, 44, 88, 0}};
  for (const Case& c : cases) {
    // The edges go in as B's own and come back widened to whole columns: 9 pixels over on each
    // side already gives 0 and 133. They are set afresh for each case because the call changes
    // them. The skip is 1 although both A and C are covered.
    int32_t left = 44, right = 88, skip = 0;
    const cell_t cell{c.row, 1};
    ASSERT_EQ(NO_ERROR, pane.check_string_extents(s.sheet(), &cell, &left, &right, 0, 12, &skip));
    EXPECT_EQ(c.left, left) << c.row;
    EXPECT_EQ(c.right, right) << c.row;
    EXPECT_EQ(c.skip, skip) << c.row;
  }
}

TEST(SheetPaint, FillsAndBorders) {
  Sheet s;
  s.Fill(1, 1, 13);  // yellow
  s.Borders(2, 1, 0, 0, 0, 5);  // a thick bottom border
  s.Borders(3, 1, 1, 0, 1, 0);  // thin left and top
  s.Render(200, 40);
  const std::vector<std::string> lines = s.Lines({"Fill"});
  EXPECT_TRUE(Has(lines, "Fill{44,12,43,12}255/255/0")) << "B2's interior";
  EXPECT_TRUE(Has(lines, "Fill{87,12,1,13}" + kGrey)) << "B2's right grid line stays grey";
  EXPECT_TRUE(Has(lines, "Fill{44,24,44,1}" + kGrey)) << "B2's bottom grid line stays grey";
  // C2's bottom border takes the place of the grid line at y 24, and style 5 is drawn no thicker
  // than a thin one.
  EXPECT_TRUE(Has(lines, "Fill{88,24,45,1}" + kBlack)) << "C2's bottom border, 1 pixel, black";
  // D2's top and left lie on the pixels where D1's bottom and C2's right grid lines run, y 11 and
  // x 132, one pixel before D2's interior.
  EXPECT_TRUE(Has(lines, "Fill{132,11,45,1}" + kBlack)) << "D2's top";
  EXPECT_TRUE(Has(lines, "Fill{132,11,1,14}" + kBlack)) << "D2's left";
}

TEST(SheetPaint, SelectionFillUnderOptionOne) {
  Sheet s;
  ASSERT_EQ(NO_ERROR, xls_sheet_set_sel(s.sheet(), 1, 1, 2, 2));
  const DRGBValue highlight{0, 10, 20, 30};
  // The state keeps a pointer, so the colour has to outlive both renders.
  s.table->state.selection_colour = &highlight;
  cel_file_configuration* config = nullptr;
  ASSERT_EQ(NO_ERROR, cel_config_get_new_configuration(&config));
  for (const bool on : {false, true}) {
    ASSERT_EQ(NO_ERROR, cel_config_set_boolean_configuration_option(config, CEL_CONFIG_SELECTION_FILL, on));
    // The scope ends with each pass, so the configuration is no longer active when it is released
    // after the loop.
    cel_active_configuration_scope active(config);
    s.Render(200, 50);
    const std::vector<std::string> lines = s.Lines({"Fill"});
    size_t filled = 0;
    for (const std::string& line : lines) filled += line.find("10/20/30") != std::string::npos ? 1 : 0;
    // One fill for each cell of B2:C3, and none while the option is off.
    EXPECT_EQ(on ? 4u : 0u, filled);
    if (on) {
      EXPECT_TRUE(Has(lines, "Fill{44,12,43,12}10/20/30"));
      EXPECT_TRUE(Has(lines, "Fill{88,25,44,12}10/20/30"));
    }
  }
  cel_config_release_configuration(&config);
}

TEST(SheetPaint, HiddenRowsAndColumnsTakeNoRoomAndDrawNothing) {
  Sheet s;
  s.Text(1, 0, "B");
  s.Text(0, 1, "2");
  ASSERT_EQ(NO_ERROR, xls_hide_col(s.sheet(), 1, true));
  ASSERT_EQ(NO_ERROR, xls_hide_row(s.sheet(), 1, true));
  s.Render(100, 30);
  EXPECT_TRUE(s.Lines({"Text"}).empty());
  const std::vector<std::string> lines = s.Lines({"Fill"});
  EXPECT_TRUE(Has(lines, "Fill{43,0,1,12}" + kGrey));
  // C is 44 pixels wide here instead of 45, since its edges now fall at 44 and 88.
  EXPECT_TRUE(Has(lines, "Fill{44,11,44,1}" + kGrey)) << "C1 follows A1 at once";
  EXPECT_TRUE(Has(lines, "Fill{43,12,1,13}" + kGrey)) << "row 3 follows row 1 at once";
}

TEST(SheetPaint, ScrolledViewStartsAtTheOffset) {
  Sheet s;
  s.Text(1, 1, "x");
  s.Render(100, 30, 44, 12);
  // B2 starts at the view's corner, so x is 7 as for a text in A1. The baseline is 3 pixels above
  // the row's bottom edge: 25 - 12 - 3 = 10, where the shorter first row gives 12 - 3 = 9.
  EXPECT_EQ((std::vector<std::string>{"Text(7,10)'x'0/0/0"}), s.Lines({"Text"}));
}

TEST(SheetPaint, MergedRangeDrawnOnceOverTheWholeRange) {
  Sheet s;
  s.Text(1, 1, "merged");
  s.Align(1, 1, 2);
  s.Render(200, 60);
  const cell_rect_t ranges[] = {{1, 1, 2, 2}};
  const cel_merged_ranges merged{ranges, 1};
  CELPane& pane = s.table->panes[kMainPane];
  int32_t left = 0, right = 0, top = 12, bottom = 25;
  uint32_t flags = 0;
  // Cells are given as row, column. In these cases flag 2 goes with the range's first column and 1
  // with its second, 8 with its first row and 4 with its second. Only the top left cell has its
  // bottom moved, from 25 to 38, the end of the range; the others get back the edges passed in.
  const struct {
    cell_t cell;
    bool inside;
    uint32_t flags;
    int32_t top, bottom;
  } cases[] = {{{1, 1}, true, 2 | 8, 12, 38}, {{1, 2}, true, 1 | 8, 12, 25}, {{2, 2}, true, 1 | 4, 12, 25},
               {{0, 0}, false, 0, 12, 25}};
  for (const auto& c : cases) {
    // Both edges are read and written by the call, so the 38 from the first case must not carry
    // over into the next.
    top = 12;
    bottom = 25;
    EXPECT_EQ(c.inside, pane.get_merged_cell_extents(&c.cell, merged, &left, &right, &top, &bottom, &flags));
    EXPECT_EQ(c.flags, flags);
    EXPECT_EQ(c.top, top);
    EXPECT_EQ(c.bottom, bottom);
  }
  // Drops what the render logged, including its own drawing of "merged" as a plain cell.
  s.ClearLog();
  s.params.set_origin(0, 0);
  // The clip is two pixels smaller than the range each way, 89 x 26 giving 87 x 24, and the last
  // clip puts the whole view back.
  ASSERT_EQ(NO_ERROR, pane.draw_merged_cells(s.sheet(), merged, 0, 0, 3, 5));
  // Centred on B2:C3 (44 to 133): 133 - (89 + 36) / 2 = 71.
  EXPECT_EQ((std::vector<std::string>{"Clip{44,12,87,24}", "Text(70,35)'merged'0/0/0", "Clip{0,0,200,60}"}),
            s.Lines({"Text", "Clip"}));
}

// A "Fill{x,y,w,h}r/g/b" line's rectangle and colour.
bool ParseFill(const std::string& line, DRect* r, std::string* colour) {
  char rgb[32] = {};
  // The width 31 leaves room for the terminating zero in rgb. All five conversions must succeed;
  // on failure the colour is untouched, but some of the rectangle may already be written.
  if (std::sscanf(line.c_str(), "Fill{%d,%d,%d,%d}%31s", &r->x, &r->y, &r->width, &r->height, rgb) != 5) return false;
  *colour = rgb;
  return true;
}

TEST(SheetPaint, MergedRangesComeFromTheWorkbook) {
  // paint.xls merges B9:C10 and centres "merged" in it (fixtures/make_fixtures.py).
  Sheet s(officina::test::SourceDir() + "/cellarium-engine/view/tests/fixtures/paint.xls");
  s.Attach();
  const cel_sheet_merged_ranges holder(s.sheet());
  ASSERT_EQ(1u, holder.ranges().count);
  const cell_rect_t& m = holder.ranges().ranges[0];
  // Indices count from 0 and the last row and column are inclusive, so B9:C10 reads 8, 1, 9, 2.
  EXPECT_EQ((std::vector<int32_t>{8, 1, 9, 2}), (std::vector<int32_t>{m.first_row, m.first_column, m.last_row, m.last_column}));
  s.Render(400, 200);
  size_t merged_texts = 0;
  for (const std::string& line : s.Lines({"Text"})) merged_texts += line.find("'merged'") != std::string::npos ? 1 : 0;
  EXPECT_EQ(1u, merged_texts) << "the range's content is drawn once";
  // No grid line inside the range: canvas pixels run one left and up of sheet pixels.
  const int32_t left = s.ColumnLeft(1) - 1, right = s.ColumnLeft(3) - 1;
  // Row 10 and column 3 are the first beyond the range, so one pixel before them lie its own
  // bottom and right edge lines.
  const int32_t top = s.RowTop(8) - 1, bottom = s.RowTop(10) - 1;
  for (const std::string& line : s.Lines({"Fill"})) {
    DRect r{};
    std::string colour;
    ASSERT_TRUE(ParseFill(line, &r, &colour)) << line;
    if (colour != kGrey) continue;
    // The comparisons are strict so that grid lines on the range's outer edges are allowed. A line
    // along B9's bottom would count as inside.
    const bool inside = r.x > left && r.x + r.width - 1 < right && r.y > top && r.y + r.height - 1 < bottom;
    EXPECT_FALSE(inside) << line;
  }
}

}  // namespace
}  // namespace view_test
