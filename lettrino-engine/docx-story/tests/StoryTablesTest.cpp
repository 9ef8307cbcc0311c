// Row formats of a story part's tables over scripted main parts: boundaries from the grid or from the
// cells' own widths, rows before the grid, merges, indents, rows and grids beyond the fixed records,
// the table cache and the cell property offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/tests/StoryPartFixture.h"
#include "lettrino-engine/store/LvcEntry.h"

namespace story_test {

using lettrino::DXmlDomainPart;
using lettrino::wdSmallTAP;

// --- scripted tables ------------------------------------------------------------------------------

std::string Grid(const std::vector<int>& widths) {
  // One w:gridCol for each width, in order, with the number written as given so a case can state
  // its column widths directly.
  std::string grid = "<w:tblGrid>";
  for (int w : widths) grid += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  return grid + "</w:tblGrid>";
}

std::string Table(const std::string& properties, const std::vector<int>& grid, const std::string& rows) {
  // An empty grid leaves out w:tblGrid altogether instead of writing an empty element, so such a
  // row can only be measured from its cells' own widths.
  return "<w:tbl><w:tblPr>" + properties + "</w:tblPr>" + (grid.empty() ? std::string() : Grid(grid)) + rows +
         "</w:tbl>";
}

std::string Row(const std::string& properties, const std::string& cells) {
  // Without properties no w:trPr is written, so the plain rows also cover rows that lack the
  // element.
  return "<w:tr>" + (properties.empty() ? std::string() : "<w:trPr>" + properties + "</w:trPr>") + cells + "</w:tr>";
}

std::string Cell(const std::string& properties, const std::string& content = WPara(WRun(WT("x")))) {
  // Cells follow the same rule: empty properties mean no w:tcPr. Content replaces the default
  // paragraph, which is how a nested table gets into a cell.
  return "<w:tc>" + (properties.empty() ? std::string() : "<w:tcPr>" + properties + "</w:tcPr>") + content + "</w:tc>";
}

std::string Width(int w, const char* type = "dxa") {
  // The type decides how the number is read. A dxa width is in twentieths of a point, while pct
  // counts fiftieths of a percent, so 5000 is the full width, 8640 in these tests, and 2500 adds
  // 4320.
  return "<w:tcW w:w=\"" + std::to_string(w) + "\" w:type=\"" + type + "\"/>";
}

std::string Cells(int count, const std::string& properties) {
  std::string cells;
  for (int i = 0; i < count; ++i) cells += Cell(properties);
  return cells;
}

// The CPs of the row end marks, in story order.
std::vector<uint32_t> RowMarks(StoryPart* story) {
  std::vector<uint32_t> marks;
  for (uint32_t i = 0; i < story->lvc.GetCount(); ++i) {
    uint32_t first = 0;
    EXPECT_EQ(story->lvc.GetRangeByIndex(i, &first, nullptr, nullptr), NO_ERROR);
    // A row end has an entry of its own in the paragraph-level cache, and the first CP of that
    // entry is the mark. The CP just before it therefore belongs to the last cell's paragraph.
    if (story->lvc.Entry(i).Has(lettrino::LvcEntry::kRowEnd)) marks.push_back(first);
  }
  return marks;
}

std::vector<int> Boundaries(const wdSmallTAP& tap) {
  std::vector<int> out;
  // A row of itcMac cells has itcMac + 1 boundaries, hence the inclusive bound. The second
  // condition keeps a wrong itcMac from reading past the fixed array.
  for (int i = 0; i <= tap.itcMac && i <= lettrino::kMaxTableCells; ++i) out.push_back(tap.rgdxaCenter[i]);
  return out;
}

std::vector<int> Merges(const wdSmallTAP& tap) {
  std::vector<int> out;
  // One flag word for each cell, so the result is one shorter than what Boundaries returns for the
  // same row.
  for (int i = 0; i < tap.itcMac && i < lettrino::kMaxTableCells; ++i) out.push_back(tap.rgtc[i].rgf());
  return out;
}

// Boundaries from start, n cells of width each, then a last cell of the given width (if any).
std::vector<int> Steps(int start, int n, int width, int last = 0) {
  std::vector<int> out{start};
  for (int i = 0; i < n; ++i) out.push_back(out.back() + width);
  // Steps(0, 63, 200, 7 * 200) ends at 12600 and then 14000. That is a 70-cell row in a 64-cell
  // record: 63 cells keep their width and the last one covers the remaining seven.
  if (last != 0) out.push_back(out.back() + last);
  return out;
}

std::vector<int> Columns(int n, int width) { return std::vector<int>(static_cast<size_t>(n), width); }

// A row starts at the sum of the grid columns it skips. With w:gridBefore 2 on columns of 1000,
// 2000, 3000 and 4000 the first boundary is 3000, and the two cells add 3000 and 4000. Skipping
// five columns of a three-column grid stops at its end, 6000.
TEST(StoryTables, RowFormatsTable) {
  // A cell that starts a vertical merge is expected as 0x60, and one that continues it, a w:vMerge
  // without a value, as 0x20.
  const std::string restart = "<w:vMerge w:val=\"restart\"/>";
  struct Case {
    const char* name;
    std::string body;
    size_t row;  // which row end mark
    // One entry more than the row has cells. Values are capped at 32767: three cells of 20000 give
    // 0, 20000 and then 32767 twice, as 40000 and 60000 do not fit.
    std::vector<int> boundaries;
    std::vector<int> merges;  // empty: all 0
    int jc;
  };
  // The grid's widths count only when the cells span it exactly; otherwise each cell brings its
  // own. Three cells on a two-column grid with widths 500, none and 700 give 500, 500 + 1440 =
  // 1940 and 1940 + 700 = 2640. The same 1440 stands in for an auto width and for a negative one.
  // Properties inside a change record such as w:trPrChange or w:tcPrChange must not reach the
  // result, which is why those cases hold conflicting values.
  const std::vector<Case> cases = {
      {"cells spanning the grid exactly take the grid's widths",
       Table("", {1000, 2000, 3000}, Row("", Cells(3, Width(500)))), 0, {0, 1000, 3000, 6000}, {}, 0},
      {"one cell too many: every cell takes its own width, an inch where none",
       Table("", {1000, 2000}, Row("", Cell(Width(500)) + Cell("<w:shd w:fill=\"FF0000\"/>") + Cell(Width(700)))), 0,
       {0, 500, 1940, 2640}, {}, 0},
      {"grid columns before the first cell",
       Table("", {1000, 2000, 3000, 4000}, Row("<w:gridBefore w:val=\"2\"/>", Cells(2, ""))), 0, {3000, 6000, 10000},
       {}, 0},
      {"vertical merges", Table("", {1000, 1000, 1000}, Row("", Cell(restart) + Cell("<w:vMerge/>") + Cell(""))), 0,
       {0, 1000, 2000, 3000}, {0x60, 0x20, 0}, 0},
      {"table indent", Table("<w:tblInd w:w=\"360\" w:type=\"dxa\"/>", {1000, 2000}, Row("", Cells(2, ""))), 0,
       {360, 1360, 3360}, {}, 0},
      {"grid spans", Table("", {1000, 2000, 3000}, Row("", Cell("<w:gridSpan w:val=\"2\"/>") + Cell(""))), 0,
       {0, 3000, 6000}, {}, 0},
      {"a span of no columns has no width",
       Table("", {1000, 2000}, Row("", Cell("<w:gridSpan w:val=\"0\"/>") + Cells(2, ""))), 0, {0, 0, 1000, 3000}, {},
       0},
      {"without a grid: own widths, percentages of the full width, auto an inch",
       Table("", {},
             Row("", Cell(Width(5000, "pct")) + Cell(Width(2500, "pct")) + Cell("<w:tcW w:w=\"50%\" w:type=\"pct\"/>") +
                         Cell(Width(300, "auto")) + Cell(Width(-20)))),
       0, {0, 8640, 12960, 17280, 18720, 20160}, {}, 0},
      {"row justification and properties around the row's",
       Table("", {1000},
             Row("<w:jc w:val=\"center\"/><w:trPrChange w:id=\"1\"><w:trPr><w:jc w:val=\"right\"/>"
                 "<w:gridBefore w:val=\"1\"/></w:trPr></w:trPrChange>",
                 Cell(""))),
       0, {0, 1000}, {}, 1},
      {"justification end is right, exceptions before the row's properties",
       Table("", {1000},
             "<w:tr><w:tblPrEx><w:tblInd w:w=\"999\" w:type=\"dxa\"/></w:tblPrEx><w:trPr><w:jc w:val=\"end\"/>"
             "</w:trPr>" + Cell("") + "</w:tr>"),
       0, {0, 1000}, {}, 2},
      {"cells without properties, cells in content controls, an empty cell",
       Table("", {1000, 2000, 3000, 4000},
             Row("", "<w:tc><w:p/></w:tc><w:sdt><w:sdtContent>" + Cell("") + "</w:sdtContent></w:sdt><w:tc/>" +
                         Cell("<w:tcPrChange w:id=\"2\"><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr></w:tcPrChange>"))),
       0, {0, 1000, 3000, 6000, 10000}, {}, 0},
      {"the second row of a table", Table("", {700, 800}, Row("", Cells(2, "")) + Row("", Cell("<w:gridSpan w:val=\"2\"/>"))),
       1, {0, 1500}, {}, 0},
      {"64 cells on a 64-column grid", Table("", Columns(64, 100), Row("", Cells(64, Width(50)))), 0, Steps(0, 64, 100),
       {}, 0},
      {"70 cells: grid columns past 64 are not stored, the last cell spans the rest",
       Table("", Columns(70, 100), Row("", Cells(70, Width(200)))), 0, Steps(0, 63, 200, 7 * 200), {}, 0},
      {"70 cells without a grid", Table("", {}, Row("", Cells(70, Width(400)))), 0, Steps(0, 63, 400, 7 * 400), {}, 0},
      {"grid columns before the first cell past the grid stop at its end",
       Table("", {1000, 2000, 3000}, Row("<w:gridBefore w:val=\"5\"/>", Cells(2, Width(400)))), 0, {6000, 6400, 6800},
       {}, 0},
      {"grid columns before the first cell far past the record",
       Table("", Columns(64, 10), Row("<w:gridBefore w:val=\"40000\"/>", Cells(1, Width(400)))), 0, {640, 1040}, {}, 0},
      {"boundaries beyond 16 bits stop at the largest value",
       Table("", {}, Row("", Cells(3, Width(20000)))), 0, {0, 20000, 32767, 32767}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The leading paragraph moves the table away from CP 0, so a row position mistaken for a story
    // start shows up.
    StoryPart story(Body(WPara(WRun(WT("before"))) + c.body + "<w:p/>"));
    ASSERT_EQ(story.scanned, NO_ERROR);
    const std::vector<uint32_t> marks = RowMarks(&story);
    // A failed assertion leaves the whole test, not just this case, because marks is indexed with
    // c.row below.
    ASSERT_LT(c.row, marks.size());
    wdSmallTAP tap;
    ASSERT_EQ(story.part.GetRowFormat(marks[c.row], &tap), NO_ERROR);
    EXPECT_EQ(tap.itcMac, static_cast<int>(c.boundaries.size()) - 1);
    EXPECT_EQ(Boundaries(tap), c.boundaries);
    // An empty merges list stands for a zero for every cell, so the size still has to match the
    // cell count.
    EXPECT_EQ(Merges(tap), c.merges.empty() ? std::vector<int>(c.boundaries.size() - 1, 0) : c.merges);
    EXPECT_EQ(tap.jc, c.jc);
    // Nothing beyond the cells read is written.
    for (int i = tap.itcMac + 1; i <= lettrino::kMaxTableCells; ++i) EXPECT_EQ(tap.rgdxaCenter[i], 0) << i;
    // This also holds for the case whose second cell has a w:shd fill: the row format leaves
    // rgshd80 at zero.
    for (int i = 0; i < lettrino::kMaxTableCells; ++i) EXPECT_EQ(tap.rgshd80[i], 0) << i;
  }
}

TEST(StoryTables, NestedTablesAndTheirRows) {
  // The outer row's first cell holds a table; the outer row skips it.
  const std::string inner = Table("<w:tblInd w:w=\"100\" w:type=\"dxa\"/>", {1000, 1500}, Row("", Cells(2, "")));
  // The first outer row contains four w:tc elements, two of them nested. Counting the nested ones
  // would break the match with the two-column grid and switch the row to its cells' own widths.
  const std::string outer =
      Table("", {4000, 4000}, Row("", Cell("", inner + "<w:p/>") + Cell("")) + Row("", Cell("") + Cell("", inner + "<w:p/>")));
  StoryPart story(Body(outer + WPara("") + inner));
  ASSERT_EQ(story.scanned, NO_ERROR);
  const std::vector<uint32_t> marks = RowMarks(&story);
  ASSERT_EQ(marks.size(), 5u);  // inner, outer, inner, outer, the lone inner one
  // The inner rows start at their indent: 100, 100 + 1000 = 1100, 1100 + 1500 = 2600. An inner row
  // comes before the outer row around it, because its end mark lies inside one of the outer cells.
  const std::vector<std::vector<int>> expected = {
      {100, 1100, 2600}, {0, 4000, 8000}, {100, 1100, 2600}, {0, 4000, 8000}, {100, 1100, 2600}};
  for (size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(i);
    wdSmallTAP tap;
    ASSERT_EQ(story.part.GetRowFormat(marks[i], &tap), NO_ERROR);
    EXPECT_EQ(Boundaries(tap), expected[i]);
  }
  // The two nested tables, the outer one and the one after it: four tables in the cache.
  EXPECT_EQ(story.part.CachedTableCount(), 4u);
}

TEST(StoryTables, TheSixthTableDropsTheOldest) {
  std::string body;
  // Each table has a single column whose width, 100 to 600, tells which table answered. The
  // paragraphs in between keep the tables separate.
  for (int t = 1; t <= 6; ++t) body += Table("", {t * 100}, Row("", Cell(""))) + WPara(WRun(WT("between")));
  StoryPart story(Body(body));
  ASSERT_EQ(story.scanned, NO_ERROR);
  const std::vector<uint32_t> marks = RowMarks(&story);
  ASSERT_EQ(marks.size(), 6u);
  // Reads of the part a GetTableProperties call makes, and the first grid width it gives.
  auto ask = [&](size_t table, uint32_t* reads) {
    const uint32_t before = story.part.GetPartReadCount();
    // Starting at -1 makes the zero check below prove that the call wrote the indent.
    int16_t indent = -1;
    const int16_t* grid = nullptr;
    EXPECT_EQ(story.part.GetTableProperties(marks[table], &indent, &grid), NO_ERROR);
    *reads = story.part.GetPartReadCount() - before;
    EXPECT_EQ(indent, 0);
    // A null grid becomes -1, which matches none of the expected widths.
    return grid != nullptr ? grid[0] : -1;
  };
  uint32_t reads = 0;
  // The first pass has to read the part for each table; the second must be answered from the cache
  // without a single read.
  for (size_t t = 0; t < 5; ++t) {
    EXPECT_EQ(ask(t, &reads), static_cast<int>(t + 1) * 100);
    EXPECT_GT(reads, 0u) << t;
  }
  for (size_t t = 0; t < 5; ++t) {
    EXPECT_EQ(ask(t, &reads), static_cast<int>(t + 1) * 100);
    EXPECT_EQ(reads, 0u) << t;
  }
  EXPECT_EQ(story.part.CachedTableCount(), 5u);
  // The sixth table pushes out table 0, which is both the first loaded and the longest unused
  // here, so the test does not tell these two orders apart.
  EXPECT_EQ(ask(5, &reads), 600);
  EXPECT_GT(reads, 0u);
  // Table 1 is asked before table 0, since loading table 0 again needs room and may push out
  // another table.
  EXPECT_EQ(ask(1, &reads), 200);
  EXPECT_EQ(reads, 0u);
  EXPECT_EQ(ask(0, &reads), 100);
  EXPECT_GT(reads, 0u);
  // Any CP of a table answers for it: the first cell's paragraph.
  int16_t indent = 0;
  const int16_t* grid = nullptr;
  ASSERT_EQ(story.part.GetTableProperties(marks[0] - 1, &indent, &grid), NO_ERROR);
  EXPECT_EQ(grid[0], 100);
  story.part.ClearCache();
  EXPECT_EQ(story.part.CachedTableCount(), 0u);
}

TEST(StoryTables, CellPropertyOffsets) {
  // Four kinds of cell: properties first, a paragraph only, a self-closed cell, and properties
  // after the paragraph.
  const std::string row = "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"10\"/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc><w:tc/>"
                          "<w:tc><w:p/><w:tcPr/></w:tc></w:tr>";
  const std::string xml = Body("<w:p/><w:tbl><w:tblGrid/>" + row + "</w:tbl><w:p/>");
  StoryPart story(xml);
  ASSERT_EQ(story.scanned, NO_ERROR);
  const std::vector<uint32_t> marks = RowMarks(&story);
  ASSERT_EQ(marks.size(), 1u);
  // The expected offsets are byte positions in the whole part, searched from the row on. A cell
  // with properties gives the position of its w:tcPr, one without gives that of its own w:tc.
  const size_t at = xml.find("<w:tr>");
  struct Case {
    uint32_t cell;
    size_t offset;
    bool has;
  };
  const std::vector<Case> cases = {
      {0, xml.find("<w:tcPr>", at), true},
      {1, xml.find("<w:tc><w:p/></w:tc><w:tc/>", at), false},
      {2, xml.find("<w:tc/>", at), false},
      {3, xml.find("<w:tcPr/>", at), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    uint32_t offset = 0;
    // Starting from the opposite value makes a call that leaves the flag untouched fail.
    bool has = !c.has;
    ASSERT_EQ(story.part.FindTcpr(marks[0], c.cell, &offset, &has), NO_ERROR);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(has, c.has);
  }
  uint32_t offset = 0;
  bool has = false;
  // The cells are numbered 0 to 3, so 4 is the first index out of range. The next call passes a
  // cell's paragraph instead of a row end mark, which is a different error.
  EXPECT_EQ(story.part.FindTcpr(marks[0], 4, &offset, &has), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(story.part.FindTcpr(marks[0] - 1, 0, &offset, &has), wdmErrFilePositionError);
}

TEST(StoryTables, CharactersOutsideRowsAndDamagedRows) {
  const std::string table = Table("", {1000}, Row("", Cell("")));
  StoryPart story(Body(WPara(WRun(WT("a"))) + table));
  ASSERT_EQ(story.scanned, NO_ERROR);
  const std::vector<uint32_t> marks = RowMarks(&story);
  ASSERT_EQ(marks.size(), 1u);
  wdSmallTAP tap;
  // Values other than zero make the clearing visible after the failed call.
  tap.itcMac = 9;
  tap.rgdxaCenter[0] = 9;
  // Outside any table: the row is cleared.
  EXPECT_EQ(story.part.GetRowFormat(0, &tap), wdmErrBadTableDefinition);
  EXPECT_EQ(tap.itcMac, 0);
  EXPECT_EQ(tap.rgdxaCenter[0], 0);
  // A cell's paragraph is no row end mark.
  EXPECT_EQ(story.part.GetRowFormat(marks[0] - 1, &tap), wdmErrFilePositionError);
  // Only the failure matters for a CP past the row end; the exact code is left open.
  EXPECT_NE(story.part.GetRowFormat(marks[0] + 5, &tap), NO_ERROR);
  EXPECT_EQ(story.part.GetRowFormat(marks[0], nullptr), generalErrInvalidParameter);
  // The record that went through the failed calls is filled properly by the next good one.
  EXPECT_EQ(story.part.GetRowFormat(marks[0], &tap), NO_ERROR);
  EXPECT_EQ(Boundaries(tap), (std::vector<int>{0, 1000}));
}

}  // namespace story_test
