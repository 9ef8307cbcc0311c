// Charts found through drawings and chart sheets, listed at open without being parsed, over
// packages made here.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/SheetCharts.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/structure/StructureEdit.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/SheetList.h"
#include "cellarium-engine/xlsx/XlxDrawings.h"
#include "cellarium-engine/xlsx/tests/OpenedPackage.h"
#include "cellarium-engine/xlsx/tests/XlxChartTestSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace {

using chart_test::Utf8;
using xlx_test::Parts;

const char kRelType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The target is relative to the folder of the part that owns the relationships:
// "../charts/chart1.xml" in the relationships of xl/drawings/drawing1.xml leads to
// xl/charts/chart1.xml. The type is just the last word, such as "drawing", appended to kRelType.
std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelType + type + "\" Target=\"" + target + "\"/>";
}

std::string Rels(const std::string& inside) { return "<Relationships>" + inside + "</Relationships>"; }

// The name goes into the attribute as it is, so the caller must escape it: "Line &amp; more" is
// written to be read back as "Line & more". The graphic is any XML, which lets the same frame hold
// a chart, a diagram or a chart element without an id.
std::string Frame(const std::string& name, const std::string& graphic) {
  return "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"" + name +
         "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><a:graphic><a:graphicData>" + graphic +
         "</a:graphicData></a:graphic></xdr:graphicFrame>";
}

std::string ChartRef(const std::string& id) { return "<c:chart r:id=\"" + id + "\"/>"; }

// Declares the prefixes that Frame and ChartRef use without declaring them, so their output
// belongs inside this element. The mc and cx prefixes are not among them; the tests that use those
// declare them on their own elements.
std::string Drawing(const std::string& anchors) {
  return "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\" xmlns:c=\"c\" xmlns:r=\"r\">" + anchors + "</xdr:wsDr>";
}

// Both arguments are whole XML elements put in unescaped. An empty title leaves the chart
// untitled, and the group may hold several chart groups in a row, as chart3 does.
std::string ChartPart(const std::string& title, const std::string& group) {
  return "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:chart>" + title + "<c:plotArea>" + group +
         "</c:plotArea></c:chart></c:chartSpace>";
}

const std::string kTitled = "<c:title><c:tx><c:rich><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title>";
// 29 ASCII bytes and a character of three bytes that ends at byte 32: it does not fit in 31 bytes.
const std::string kLongName = "Chart with a long frame name \xE2\x82\xAC and more to come";

// A worksheet whose drawing holds a picture, two charts and a frame without a chart, and a chart
// sheet whose drawing holds a surface chart.
Parts Workbook() {
  // Tests replace single parts of this map, so its ids and numbers are relied on elsewhere: rId1
  // and rId2 of drawing1 lead to chart1 and chart2, and chart3 belongs to chart sheet C. The
  // hyperlink's rId7 is the highest id in sheet1.xml although the sheet's relationships hold only
  // rId3, and NamesAndDrawingRelationships counts on it. Sheet E has no drawing at all.
  return {
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
       "<sheet name=\"C\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"E\" sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       Rels(Rel("rId1", "worksheet", "worksheets/sheet1.xml") + Rel("rId2", "chartsheet", "chartsheets/sheet1.xml") +
            Rel("rId3", "chartsheet", "chartsheets/sheet2.xml"))},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns:r=\"r\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
       "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId7\"/></hyperlinks><drawing r:id=\"rId3\"/></worksheet>"},
      {"xl/worksheets/_rels/sheet1.xml.rels", Rels(Rel("rId3", "drawing", "../drawings/drawing1.xml"))},
      {"xl/drawings/drawing1.xml",
       Drawing("<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
               "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff>"
               "<xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic/><xdr:clientData/></xdr:twoCellAnchor>"
               "<xdr:twoCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>12700</xdr:colOff><xdr:row>2</xdr:row>"
               "<xdr:rowOff>-5</xdr:rowOff></xdr:from><xdr:to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff>"
               "<xdr:row>20</xdr:row><xdr:rowOff>25400</xdr:rowOff></xdr:to>" +
               Frame(kLongName, ChartRef("rId1")) + "<xdr:clientData/></xdr:twoCellAnchor>" +
               "<xdr:absoluteAnchor><xdr:pos x=\"10\" y=\"20\"/><xdr:ext cx=\"30\" cy=\"40\"/>" +
               Frame("Diagram", "<dgm:relIds r:dm=\"rId9\"/>") + "</xdr:absoluteAnchor>" +
               "<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>2</xdr:colOff><xdr:row>3</xdr:row>"
               "<xdr:rowOff>4</xdr:rowOff></xdr:from><xdr:ext cx=\"5400000\" cy=\"2700000\"/>" +
               Frame("Line &amp; more", ChartRef("rId2")) + "</xdr:oneCellAnchor>")},
      {"xl/drawings/_rels/drawing1.xml.rels",
       Rels(Rel("rId1", "chart", "../charts/chart1.xml") + Rel("rId2", "chart", "../charts/chart2.xml"))},
      {"xl/charts/chart1.xml",
       ChartPart(kTitled, "<c:barChart><c:ser><c:idx val=\"0\"/><c:tx><c:strRef><c:f>S!$B$1</c:f></c:strRef></c:tx>"
                          "<c:cat><c:strRef><c:f>'S'!$A$2:$A$5</c:f></c:strRef></c:cat><c:val><c:numRef>"
                          "<c:f>S!$B$2:$B$5</c:f></c:numRef></c:val></c:ser></c:barChart>")},
      {"xl/charts/chart2.xml", ChartPart("", "<c:lineChart/>")},
      {"xl/chartsheets/sheet1.xml", "<chartsheet xmlns:r=\"r\"><drawing r:id=\"rId1\"/></chartsheet>"},
      {"xl/chartsheets/_rels/sheet1.xml.rels", Rels(Rel("rId1", "drawing", "../drawings/drawing2.xml"))},
      {"xl/drawings/drawing2.xml",
       Drawing("<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"8666666\" cy=\"6306912\"/>" +
               Frame("Chart 3", ChartRef("rId1")) + "</xdr:absoluteAnchor>")},
      {"xl/drawings/_rels/drawing2.xml.rels", Rels(Rel("rId1", "chart", "../charts/chart3.xml"))},
      {"xl/charts/chart3.xml", ChartPart("", "<c:surfaceChart/><c:barChart/>")},
      {"xl/chartsheets/sheet2.xml", "<chartsheet><sheetViews/></chartsheet>"},
  };
}

struct Opened : xlx_test::OpenedPackage {
  using OpenedPackage::OpenedPackage;
  // The vector from Wide is a temporary that lives until the end of this statement, so its data is
  // valid for the lookup but must not be kept.
  xls_sheet_t* Sheet(const char* name) { return cel_sheet_find_by_name(wb, open_test::Wide(name).data(), -1); }
};

// Walks the entries of the three sheets right after opening. Titles, part names, ids and anchors
// must be there already while the parsed model of each chart is still null.
TEST(XlxDrawings, WorksheetAndChartSheetChartsAreListedWithoutParsing) {
  Opened book(Workbook());
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.Sheet("S");
  // The drawing has four anchors, but the picture and the frame holding a diagram give no entry.
  // The charts are therefore numbered 0 and 1 without gaps, not by their anchor's place.
  ASSERT_EQ(xls_get_embedded_chart_count(book.wb, sheet), 2u);
  cel_cache_chart_t* first = cel_cache_chart_at(sheet, 0);
  cel_cache_chart_t* second = cel_cache_chart_at(sheet, 1);
  EXPECT_EQ(Utf8(first->title.text), "Sales") << "the chart's title replaces the frame's name";
  // chart2 has no title element, so the frame's name stays, with its entity decoded.
  EXPECT_EQ(Utf8(second->title.text), "Line & more");
  EXPECT_EQ(std::string(first->part_name), "xl/charts/chart1.xml");
  EXPECT_EQ(std::string(second->part_name), "xl/charts/chart2.xml");
  EXPECT_EQ(first->chart_id, 1u);
  EXPECT_EQ(second->chart_id, 2u);
  EXPECT_EQ(first->anchor.kind, kChartAnchorTwoCell);
  // The words are column, column offset, row and row offset of the first corner, then the same
  // four for the second. The drawing gives the first row offset as -5, and it is stored as 0: the
  // words are unsigned, so a negative kept as it is would turn into a huge distance.
  const uint32_t two[8] = {3, 12700, 2, 0, 9, 0, 20, 25400};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(first->anchor.words[k], two[k]) << k;
  EXPECT_EQ(second->anchor.kind, kChartAnchorOneCell);
  // A one-cell anchor uses the first four words for its cell and the next two for width and
  // height; the last two stay 0.
  const uint32_t one[8] = {1, 2, 3, 4, 5400000, 2700000, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(second->anchor.words[k], one[k]) << k;

  xls_sheet_t* chart_sheet = book.Sheet("C");
  EXPECT_EQ(xls_get_embedded_chart_count(book.wb, chart_sheet), 0u) << "a chart sheet's chart is its own";
  // Index -1 asks for the chart that is the sheet itself, which the embedded count of 0 leaves
  // out. Other checks reach a chart sheet's entry through index 0 as well.
  cel_cache_chart_t* own = cel_cache_chart_at(chart_sheet, -1);
  ASSERT_NE(own, nullptr);
  // chart3 holds a surface group followed by a bar group. The bar group alone could be drawn, but
  // the chart is marked unsupported because the surface group comes first.
  EXPECT_EQ(own->unsupported, 1) << "the first group decides";
  EXPECT_EQ(own->chart_id, 3u);
  EXPECT_EQ(Utf8(own->title.text), "Chart 3");
  EXPECT_EQ(own->anchor.kind, kChartAnchorAbsolute);
  // For an absolute anchor the words are x, y, width and height, so index 2 is the width from the
  // ext element.
  EXPECT_EQ(own->anchor.words[2], 8666666u);

  // The entry exists so that a chart sheet can be handled like any other, but it has no part
  // behind it. Code that goes through entries has to allow for a null part_name.
  cel_cache_chart_t* empty = cel_cache_chart_at(book.Sheet("E"), 0);
  ASSERT_NE(empty, nullptr) << "a chart sheet without a drawing still has its entry";
  EXPECT_EQ(empty->part_name, nullptr);

  for (cel_cache_chart_t* entry : {first, second, own}) EXPECT_EQ(entry->chart, nullptr) << "opening parses nothing";

  cel_cache_chart_t created{};
  cel_xlx_new_chart_id(cel_sheet_cast(sheet)->ident, &created);
  // The package's charts have ids 1 to 3 across all its sheets, so the next one is 4. Counting
  // only the charts of sheet S would give 3, which chart sheet C already uses.
  EXPECT_EQ(created.chart_id, 4u) << "new charts are numbered after the package's own";
}

// The first read of a chart builds its model and stores it in the sheet's entry; later calls get
// the same pointer. Questions about the anchor, the type and the name are then asked of the second
// chart, which has not been parsed.
TEST(XlxDrawings, ChartsAreParsedOnFirstUseAndKept) {
  Opened book(Workbook());
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.Sheet("S");
  cel_chart_t copy{};
  // Starts as true so that the check below proves the call cleared it. The copy shares the entry's
  // model, and a caller that freed it would leave the entry with dangling contents.
  bool frees = true;
  ASSERT_EQ(xls_read_chart(sheet, &copy, &frees, 0), NO_ERROR);
  EXPECT_FALSE(frees) << "the model stays the entry's";
  cel_cache_chart_t* entry = cel_cache_chart_at(sheet, 0);
  ASSERT_NE(entry->chart, nullptr);
  EXPECT_EQ(copy.family, static_cast<uint32_t>(CHART_FAMILY_BAR));
  EXPECT_EQ(Utf8(copy.title.text), "Sales");
  cel_chart_t* again = nullptr;
  // Asks through the other access function, so equal pointers show that both go through the one
  // stored model.
  ASSERT_EQ(cel_cache_chart_ptr(sheet, entry, &again), NO_ERROR);
  EXPECT_EQ(again, entry->chart) << "parsed once";
  EXPECT_EQ(cel_cache_chart_at(sheet, 1)->chart, nullptr) << "the other chart stays unparsed";

  cel_chart_anchor_t anchor{};
  ASSERT_EQ(xls_get_embedded_chart_anchor(sheet, 1, &anchor), NO_ERROR);
  EXPECT_EQ(anchor.kind, kChartAnchorOneCell);
  bool unsupported = true;
  ASSERT_EQ(xls_chart_type_unsupported(sheet, 1, &unsupported), NO_ERROR);
  EXPECT_FALSE(unsupported);
  // The sheet has charts 0 and 1; index 2 is the first one past the end and gives an error, not a
  // default answer.
  EXPECT_EQ(xls_chart_type_unsupported(sheet, 2, &unsupported), generalErrUnknownError);
  cel_chart_t zeros{};
  // An unsupported chart is no error to the caller: the read succeeds, leaves the structure empty
  // and does not parse the part, so the entry's model remains null.
  ASSERT_EQ(xls_read_chart(book.Sheet("C"), &zeros, &frees, -1), NO_ERROR);
  EXPECT_EQ(zeros.series.count, 0u) << "an unsupported chart reads as zeros";
  EXPECT_EQ(cel_cache_chart_at(book.Sheet("C"), 0)->chart, nullptr);

  uint16_t* name = nullptr;
  ASSERT_EQ(xls_get_embedded_chart_name(sheet, 1, &name), NO_ERROR);
  EXPECT_EQ(Utf8(name), "Line & more");
  // The name is handed over to the caller, who releases it with free.
  std::free(name);
  xls_array names{};
  ASSERT_EQ(cel_get_embedded_chart_list(book.wb, sheet, &names), NO_ERROR);
  EXPECT_EQ(names.count, 2u);
  // The array holds pointers to separately allocated names. They have to be freed before the
  // array, because xls_array_free takes away the slots through which they are reached.
  for (uint32_t k = 0; k < names.count; ++k) std::free(*static_cast<uint16_t**>(xls_array_slot(&names, k)));
  xls_array_free(&names);
}

// The damage lies in the series data, which opening does not parse, so the workbook opens normally
// and the error comes only with the first read of the chart.
TEST(XlxDrawings, ChartPartThatFailsKeepsNoModel) {
  Parts parts = Workbook();
  parts["xl/charts/chart2.xml"] =
      ChartPart("", "<c:lineChart><c:ser><c:val><c:numLit><c:ptCount val=\"70000\"/></c:numLit></c:val></c:ser>"
                    "</c:lineChart>");
  Opened book(parts);
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.Sheet("S");
  cel_chart_t copy{};
  bool frees = false;
  // The second attempt matters: if the first had left a half-built model in the entry, the next
  // call would find it there and return it as a success.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(xls_read_chart(sheet, &copy, &frees, 1), generalErrUnknownError) << attempt;
    EXPECT_EQ(cel_cache_chart_at(sheet, 1)->chart, nullptr) << attempt;
  }
}

// The chart parts a sheet lists, by number ("12" for chart1 and chart2; "-" for an entry without
// a part).
std::string ListedParts(xls_sheet_t* sheet, int32_t first, uint32_t count) {
  // The first index is signed so that -1 can be passed for a chart sheet's own chart; a worksheet
  // is listed from 0 with its embedded count. The order of the digits is the order of the entries.
  std::string listed;
  for (int32_t k = first; k < first + static_cast<int32_t>(count); ++k) {
    const cel_cache_chart_t* entry = cel_cache_chart_at(sheet, k);
    // A null entry ends the listing with "?", which matches none of the expected strings, so the
    // test fails with a readable text and does not dereference null.
    if (entry == nullptr) return listed + "?";
    const std::string part = entry->part_name != nullptr ? entry->part_name : "";
    // Takes the one character after "xl/charts/chart", so "xl/charts/chart2.xml" gives "2". This
    // holds for chart numbers of a single digit, and the part must have that prefix.
    listed += part.empty() ? "-" : part.substr(std::string("xl/charts/chart").size(), 1);
  }
  return listed;
}

// These anchors leave out position and extent, which the listing does not need. The ids are those
// of drawing1's relationships; kNoIdChart has a chart element with no relationship id, so nothing
// can be looked up for it.
const std::string kOneChart = "<xdr:absoluteAnchor>" + Frame("One", ChartRef("rId1")) + "</xdr:absoluteAnchor>";
const std::string kTwoChart = "<xdr:absoluteAnchor>" + Frame("Two", ChartRef("rId2")) + "</xdr:absoluteAnchor>";
const std::string kNoIdChart = "<xdr:absoluteAnchor>" + Frame("x", "<c:chart/>") + "</xdr:absoluteAnchor>";

// A damaged drawing or chart costs that chart, never the workbook: the worksheet lists the charts
// that can still be found (a chart part that cannot be read stays listed as not drawn, so that its
// part is carried over on save), and a chart sheet keeps an entry without a part.
TEST(XlxDrawings, DamagedDrawingsAndChartsStillOpen) {
  struct Case {
    const char* name;
    // Each entry replaces the whole text of a part in a fresh copy of the workbook; the other
    // parts stay intact.
    Parts changes;
    const char* sheet;        // the worksheet's chart parts
    const char* chart_sheet;  // the chart sheet's
  };
  // Two outcomes need telling apart. A chart whose part cannot be found at all, such as chart9, is
  // dropped from the list, while a chart part that exists but cannot be read stays in it, so "12"
  // is still expected. In the drawing cut short, taking 11 characters off removes the closing tag
  // "</xdr:wsDr>", and a broken start tag follows; the chart before the cut must survive. Damage
  // to the worksheet's drawing must not touch the chart sheet, which keeps "3", and the reverse
  // holds too.
  const std::vector<Case> cases = {
      {"a drawing of another root", {{"xl/drawings/drawing1.xml", "<wsDrawing/>"}}, "", "3"},
      {"a chart frame without its relationship id", {{"xl/drawings/drawing1.xml", Drawing(kNoIdChart + kTwoChart)}}, "2",
       "3"},
      {"a chart relationship that leads nowhere", {{"xl/drawings/_rels/drawing1.xml.rels", Rels("")}}, "", "3"},
      {"a chart relationship naming a part the package lacks",
       {{"xl/drawings/_rels/drawing1.xml.rels",
         Rels(Rel("rId1", "chart", "../charts/chart9.xml") + Rel("rId2", "chart", "../charts/chart2.xml"))}},
       "2", "3"},
      {"a drawing without its relationships", {{"xl/drawings/_rels/drawing1.xml.rels", "<Relation"}}, "", "3"},
      {"a drawing cut short after its first chart",
       {{"xl/drawings/drawing1.xml", Drawing(kOneChart).substr(0, Drawing(kOneChart).size() - 11) + "<xdr:abs"}}, "1",
       "3"},
      {"a drawing the package lacks",
       {{"xl/worksheets/_rels/sheet1.xml.rels", Rels(Rel("rId3", "drawing", "../drawings/drawing9.xml"))}}, "", "3"},
      {"a chart part that is no chart", {{"xl/charts/chart1.xml", "<c:chartSpace><c:chart/></c:chartSpace>"}}, "12",
       "3"},
      {"a chart part cut short", {{"xl/charts/chart1.xml", "<c:chartSpace><c:chart><c:plotArea><c:barCh"}}, "12", "3"},
      {"a chart sheet's drawing element without its id",
       {{"xl/chartsheets/sheet1.xml", "<chartsheet xmlns:r=\"r\"><drawing/></chartsheet>"}}, "12", "-"},
      {"a chart sheet's chart frame without its id", {{"xl/drawings/drawing2.xml", Drawing(kNoIdChart)}}, "12", "-"},
      {"a chart sheet's drawing cut short", {{"xl/drawings/drawing2.xml", "<xdr:wsDr xmlns:xdr=\"x\"><xdr:abs"}}, "12",
       "-"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that the damage of one does not carry over into the next.
    Parts parts = Workbook();
    for (const auto& [part, text] : c.changes) parts[part] = text;
    Opened book(parts);
    ASSERT_EQ(book.rc, NO_ERROR) << c.name;
    xls_sheet_t* sheet = book.Sheet("S");
    const uint32_t count = xls_get_embedded_chart_count(book.wb, sheet);
    EXPECT_EQ(ListedParts(sheet, 0, count), c.sheet) << c.name;
    const bool damaged_part = c.changes.count("xl/charts/chart1.xml") != 0;
    // Being listed is not enough for an unreadable part: its entry must also be marked
    // unsupported, or a later read would try to parse the damaged text.
    if (damaged_part) EXPECT_EQ(cel_cache_chart_at(sheet, 0)->unsupported, 1) << c.name;
    EXPECT_EQ(ListedParts(book.Sheet("C"), -1, 1), c.chart_sheet) << c.name;
  }
}

// Saving a workbook whose drawing holds a chart frame without its id and a chart whose part is
// damaged, after a cell changed: the drawing and the damaged part come out byte for byte, and the
// saved workbook opens again with the same charts.
TEST(XlxDrawings, ChartsLeftOutAtOpenAreKeptOnSave) {
  Parts parts = Workbook();
  // The frame without an id comes first, so the test also shows that it takes no index: the two
  // charts after it are still entries 0 and 1.
  const std::string drawing = Drawing(kNoIdChart + kOneChart + kTwoChart);
  const std::string damaged = "<c:chartSpace><c:chart><c:plotArea><c:barCh";
  parts["xl/drawings/drawing1.xml"] = drawing;
  parts["xl/charts/chart1.xml"] = damaged;
  // Content types make the save treat each part as what it is: the sheet is rewritten, the charts
  // go through the chart writer.
  const std::string prefix = "application/vnd.openxmlformats-officedocument.";
  std::string types = "<Types><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
  for (const auto& [part, type] : std::vector<std::pair<std::string, std::string>>{
           {"xl/workbook.xml", "spreadsheetml.sheet.main+xml"},
           {"xl/worksheets/sheet1.xml", "spreadsheetml.worksheet+xml"},
           {"xl/chartsheets/sheet1.xml", "spreadsheetml.chartsheet+xml"},
           {"xl/chartsheets/sheet2.xml", "spreadsheetml.chartsheet+xml"},
           {"xl/drawings/drawing1.xml", "drawing+xml"},
           {"xl/drawings/drawing2.xml", "drawing+xml"},
           {"xl/charts/chart1.xml", "drawingml.chart+xml"},
           {"xl/charts/chart2.xml", "drawingml.chart+xml"},
           {"xl/charts/chart3.xml", "drawingml.chart+xml"}}) {
    // Part names in the content types start with a slash, while the keys of the parts map do not,
    // so it is added here.
    types += "<Override PartName=\"/" + part + "\" ContentType=\"" + prefix + type + "\"/>";
  }
  parts["[Content_Types].xml"] = types + "</Types>";
  Opened book(parts);
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.Sheet("S");
  ASSERT_EQ(ListedParts(sheet, 0, xls_get_embedded_chart_count(book.wb, sheet)), "12");
  xls_write_cell_info info{};
  info.flags = kWriteValue;
  xls_value_double(&info.value, 42);
  {
    // The scope object lives just for the cell write; the block ends it before the save begins.
    current_wb_scope scope(book.wb);
    ASSERT_EQ(xls_write_cell(sheet, 1, 1, &info, nullptr), NO_ERROR);
  }
  officina::test::MemStream out;
  brm_io io = out.Io(true);
  ASSERT_EQ(xls_save_as(book.wb, &io, false), NO_ERROR);
  // Finding the new value proves that the sheet was written again from the model. Without this
  // check, a save that merely copied the whole package would satisfy the two comparisons that
  // follow.
  EXPECT_NE(xlx_test::EntryText(out.bytes, "xl/worksheets/sheet1.xml").find("<v>42</v>"), std::string::npos);
  // Compares the complete text, so the frame without an id must still be in the saved drawing even
  // though the sheet has no entry for it.
  EXPECT_EQ(xlx_test::EntryText(out.bytes, "xl/drawings/drawing1.xml"), drawing);
  EXPECT_EQ(xlx_test::EntryText(out.bytes, "xl/charts/chart1.xml"), damaged);

  open_test::Document again;
  again.file.bytes = out.bytes;
  // The pool reads from the bytes held in the same Document, so that object has to outlive the
  // reopened workbook. The workbook is not wrapped in Opened and is released by hand at the end.
  again.pool.document = again.file.Io(false);
  xls_file* reopened = nullptr;
  ASSERT_EQ(xls_open(&again.pool, &reopened, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  xls_sheet_t* saved = cel_sheet_find_by_name(reopened, open_test::Wide("S").data(), -1);
  EXPECT_EQ(ListedParts(saved, 0, xls_get_embedded_chart_count(reopened, saved)), "12");
  xls_open_release(&reopened);
}

// Charts inside grouped shapes and alternate-content blocks are listed, each once, with the anchor
// that holds them; graphic data of the newer chart kinds is no chart of ours.
TEST(XlxDrawings, ChartsInGroupsAndAlternateContentAreListedOnce) {
  // These corners are the same for every anchor in the test and correspond to the eight words
  // checked for each chart below.
  const std::string corners =
      "<xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>0</xdr:rowOff>"
      "</xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>15</xdr:row><xdr:rowOff>0</xdr:rowOff>"
      "</xdr:to>";
  auto anchor = [&](const std::string& inside) {
    return "<xdr:twoCellAnchor>" + corners + inside + "<xdr:clientData/></xdr:twoCellAnchor>";
  };
  auto group = [](const std::string& inside) {
    return "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"9\" name=\"Group\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
           "<xdr:grpSpPr><a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/><a:chOff x=\"1\" y=\"2\"/>"
           "<a:chExt cx=\"3\" cy=\"4\"/></a:xfrm></xdr:grpSpPr>" + inside + "</xdr:grpSp>";
  };
  // Both branches are present in the XML, and a reader that simply walked through all elements
  // would meet a chart given in each of them twice.
  auto alternate = [](const std::string& choice, const std::string& fallback) {
    return "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
           "<mc:Choice Requires=\"a14\">" + choice + "</mc:Choice><mc:Fallback>" + fallback +
           "</mc:Fallback></mc:AlternateContent>";
  };
  const std::string one = Frame("One", ChartRef("rId1")), two = Frame("Two", ChartRef("rId2"));
  const std::string shape = "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"5\" name=\"Box\"/></xdr:nvSpPr></xdr:sp>";
  // Its rId2 leads to chart2, a perfectly readable chart part. Only the kind of the element says
  // that the frame is not to be listed, so a reader that merely followed the relationship would
  // wrongly add it.
  const std::string newer =
      "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"Newer\"/></xdr:nvGraphicFramePr>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2014/chartex\">"
      "<cx:chart xmlns:cx=\"cx\" r:id=\"rId2\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  struct Case {
    const char* name;
    std::string drawing;
    std::string parts;  // the chart parts listed, by number
  };
  // An anchor repeated in both branches must give "12" and not "112". Always taking the first
  // branch would not do either: where Choice holds just a shape and Fallback a group with the
  // second chart, "2" is expected. With the newer chart kind neither branch has a chart to list,
  // so the result is empty.
  const std::vector<Case> cases = {
      {"a chart in a group", anchor(group(shape + one)), "1"},
      {"charts in nested groups", anchor(group(one + group(shape + two))), "12"},
      {"an anchor in both branches", alternate(anchor(one), anchor(one)) + anchor(two), "12"},
      {"a frame in both branches of an anchor", anchor(alternate(one, one)), "1"},
      {"a branch without charts before one with", alternate(anchor(shape), anchor(group(two))), "2"},
      {"a newer chart kind with its picture", alternate(anchor(newer), anchor(shape)), ""},
  };
  const uint32_t words[8] = {2, 0, 5, 0, 8, 0, 15, 0};
  for (const Case& c : cases) {
    Parts parts = Workbook();
    parts["xl/drawings/drawing1.xml"] = Drawing(c.drawing);
    Opened book(parts);
    ASSERT_EQ(book.rc, NO_ERROR) << c.name;
    xls_sheet_t* sheet = book.Sheet("S");
    std::string listed;
    for (uint32_t k = 0; k < xls_get_embedded_chart_count(book.wb, sheet); ++k) {
      const cel_cache_chart_t* entry = cel_cache_chart_at(sheet, static_cast<int32_t>(k));
      // A std::string cannot be made from null; the charts listed here are embedded ones that were
      // found through a relationship, so they have a part name.
      const std::string part = entry->part_name;
      listed += part.substr(std::string("xl/charts/chart").size(), 1);
      // The anchor is checked for every listed chart, because a chart deep inside groups or
      // branches must still get the corners of the anchor around it.
      EXPECT_EQ(entry->anchor.kind, kChartAnchorTwoCell) << c.name;
      for (int w = 0; w < 8; ++w) EXPECT_EQ(entry->anchor.words[w], words[w]) << c.name << " " << w;
    }
    EXPECT_EQ(listed, c.parts) << c.name;
  }
}

// A chart inside a group sits where the group's transforms put its frame: the frame's offset and
// extent are in the group's child space, which the group maps onto its own extent; nested groups
// compose. Cell anchors keep their first cell and take the distances from it as offsets; a two-cell
// anchor also keeps the group's corners and the chart's share of the group, which stretches with
// its cells; a one-cell or absolute anchor draws the group at the extent it gives.
TEST(XlxDrawings, ChartsInGroupsSitWhereTheGroupPutsThem) {
  // Takes four numbers, offset and extent, or eight, with the child offset and child extent added.
  auto transform = [](const char* element, const std::string& numbers) {
    std::istringstream in(numbers);
    long long x, y, cx, cy, chx, chy, chcx, chcy;
    in >> x >> y >> cx >> cy;
    std::string t = std::string("<") + element + "><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                    "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>";
    // The child space is written only if all four further numbers can be read. A list of four
    // therefore gives a transform without chOff and chExt, which one of the cases depends on.
    if (in >> chx >> chy >> chcx >> chcy) {
      t += "<a:chOff x=\"" + std::to_string(chx) + "\" y=\"" + std::to_string(chy) + "\"/><a:chExt cx=\"" +
           std::to_string(chcx) + "\" cy=\"" + std::to_string(chcy) + "\"/>";
    }
    return t + "</" + element + ">";
  };
  auto group = [&transform](const std::string& numbers, const std::string& inside) {
    return "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"9\" name=\"Group\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
           "<xdr:grpSpPr>" + (numbers.empty() ? "" : transform("a:xfrm", numbers)) + "</xdr:grpSpPr>" + inside +
           "</xdr:grpSp>";
  };
  auto frame = [&transform](const std::string& numbers) {
    return "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"C\"/></xdr:nvGraphicFramePr>" +
           transform("xdr:xfrm", numbers) + "<a:graphic><a:graphicData>" + ChartRef("rId1") +
           "</a:graphicData></a:graphic></xdr:graphicFrame>";
  };
  // The first corner has the offsets 7 and 9, not 0, so a result that forgot to add the anchor's
  // own offset would show in the words.
  const std::string two =
      "<xdr:twoCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:colOff>7</xdr:colOff><xdr:row>5</xdr:row>"
      "<xdr:rowOff>9</xdr:rowOff></xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>15</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:to>";
  const std::string one = "<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>3"
                          "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"9000\" cy=\"9000\"/>";
  // Cut just before the ext element, which gives the same cell with no extent; the next string
  // puts a fitting extent of 2000 by 1000 back.
  const std::string one_bare = one.substr(0, one.find("<xdr:ext"));
  const std::string one_fitting = one_bare + "<xdr:ext cx=\"2000\" cy=\"1000\"/>";
  const std::string absolute = "<xdr:absoluteAnchor><xdr:pos x=\"100\" y=\"200\"/><xdr:ext cx=\"9000\" cy=\"9000\"/>";
  // A group at 1000, 2000 whose children are given at half size.
  const std::string doubling = "1000 2000 2000 1000 1000 2000 1000 500";
  struct Case {
    const char* name;
    std::string anchor;  // start tag and corners; the end tag follows from the kind
    const char* end;
    std::string objects;
    uint32_t kind;
    // In the doubling group a frame at 1500, 2100 of size 250 by 100 lies (1500 - 1000) * 2 = 1000
    // right and (2100 - 2000) * 2 = 200 down from the group's corner, and measures 500 by 200.
    // Added to the offsets 7 and 9 this gives 1007 and 209 for the first corner, 1507 and 409 for
    // the second. Both corners name the anchor's first cell, 2 and 5. As shares of 2000 by 1000
    // the edges are 500000, 200000, 750000 and 400000.
    std::vector<uint32_t> words;
    // A two-cell anchor's grouped chart: its edges in millionths of the outermost group's extent
    // (2000 by 1000 EMUs), the size its writer gave the anchor's cells; empty when not grouped.
    std::vector<int32_t> shares;
  };
  // In the nested case the inner group halves: 100, 300 becomes 1000 + 50, 2000 + 150, which the
  // outer group turns into the distances 100 and 300 and a size of 50. In the frame left of the
  // corner, x is (0 - 1000) * 2 = -2000 and the right edge -1500. The words cannot go below the
  // cell's start and stop at 0, but the shares keep the true, negative values. Without a usable
  // child space or frame extent nothing can be scaled, so the chart takes the whole anchor.
  const std::vector<Case> cases = {
      {"a frame in a group that doubles", two, "</xdr:twoCellAnchor>", group(doubling, frame("1500 2100 250 100")),
       kChartAnchorTwoCell, {2, 1007, 5, 209, 2, 1507, 5, 409}, {500000, 200000, 750000, 400000}},
      {"a frame in a group in a group", two, "</xdr:twoCellAnchor>",
       group(doubling, group("1000 2000 500 500 0 0 1000 1000", frame("100 300 50 50"))), kChartAnchorTwoCell,
       {2, 107, 5, 309, 2, 157, 5, 359}, {50000, 300000, 75000, 350000}},
      {"a group that gives no child extent fills the anchor", two, "</xdr:twoCellAnchor>",
       group("1000 2000 2000 1000", frame("1500 2100 250 100")), kChartAnchorTwoCell, {2, 7, 5, 9, 8, 0, 15, 0}, {}},
      {"a frame of no extent fills the anchor", two, "</xdr:twoCellAnchor>", group(doubling, frame("1500 2100 0 0")),
       kChartAnchorTwoCell, {2, 7, 5, 9, 8, 0, 15, 0}, {}},
      {"a frame left of its group's corner stops at the anchor's cell", two, "</xdr:twoCellAnchor>",
       group(doubling, frame("0 2000 250 100")), kChartAnchorTwoCell, {2, 0, 5, 9, 2, 0, 5, 209},
       {-1000000, 0, -750000, 200000}},
      // One-cell and absolute anchors draw the group at their own extent, 9000 by 9000: 4.5 times as
      // wide and 9 times as high as its transform's.
      {"a one-cell anchor", one, "</xdr:oneCellAnchor>", group(doubling, frame("1500 2100 250 100")),
       kChartAnchorOneCell, {1, 4500, 3, 1800, 2250, 1800, 0, 0}, {}},
      {"an absolute anchor", absolute, "</xdr:absoluteAnchor>", group(doubling, frame("1500 2100 250 100")),
       kChartAnchorAbsolute, {4600, 2000, 2250, 1800, 0, 0, 0, 0}, {}},
      {"a one-cell anchor of the group's own extent", one_fitting, "</xdr:oneCellAnchor>",
       group(doubling, frame("1500 2100 250 100")), kChartAnchorOneCell, {1, 1000, 3, 200, 500, 200, 0, 0}, {}},
      {"a one-cell anchor without an extent", one_bare, "</xdr:oneCellAnchor>",
       group(doubling, frame("1500 2100 250 100")), kChartAnchorOneCell, {1, 1000, 3, 200, 500, 200, 0, 0}, {}},
  };
  // For the one-cell anchor the distances 1000 and 200 and the size 500 by 200 are stretched by
  // 9000 / 2000 = 4.5 and 9000 / 1000 = 9, giving 4500, 1800, 2250 and 1800. The absolute anchor
  // adds its position to the first two: 100 + 4500 = 4600 and 200 + 1800 = 2000. With an extent
  // equal to the group's own, or none, the factors are 1.
  for (const Case& c : cases) {
    Parts parts = Workbook();
    parts["xl/drawings/drawing1.xml"] = Drawing(c.anchor + c.objects + "<xdr:clientData/>" + c.end);
    Opened book(parts);
    ASSERT_EQ(book.rc, NO_ERROR) << c.name;
    xls_sheet_t* sheet = book.Sheet("S");
    // Stops the test if there is no entry, since the next line dereferences it.
    ASSERT_EQ(xls_get_embedded_chart_count(book.wb, sheet), 1u) << c.name;
    const cel_chart_anchor_t& anchor = cel_cache_chart_at(sheet, 0)->anchor;
    EXPECT_EQ(anchor.kind, c.kind) << c.name;
    EXPECT_EQ(std::vector<uint32_t>(anchor.words, anchor.words + 8), c.words) << c.name;
    // A chart can sit in a group and still not be flagged: when it fills the anchor, or when the
    // anchor is one-cell or absolute, its own words say everything and no shares are kept.
    EXPECT_EQ(anchor.grouped != 0, !c.shares.empty()) << c.name;
    if (c.shares.empty()) continue;
    // The order is left, top, right, bottom, matching the corners in the words.
    EXPECT_EQ(std::vector<int32_t>(anchor.shares, anchor.shares + 4), c.shares) << c.name;
    // The chart's own words all count from the first cell, so the far corner of the group, column
    // 8 and row 15, would be lost if it were not kept here. Together with the shares it lets the
    // chart be placed again when those cells change size.
    EXPECT_EQ(std::vector<uint32_t>(anchor.group_words, anchor.group_words + 8),
              (std::vector<uint32_t>{2, 7, 5, 9, 8, 0, 15, 0}))
        << c.name << ": the group's own anchor";
  }
}

std::string ChartName(const std::string& utf8) {
  // The converted name is allocated by the call and released here once it has been copied into a
  // std::string.
  uint16_t* name = cel_xlx_chart_name(utf8.c_str());
  const std::string out = Utf8(name);
  std::free(name);
  return out;
}

TEST(XlxDrawings, NamesAndDrawingRelationships) {
  // The limit is 31 bytes of UTF-8, not 31 characters. The euro sign would fill bytes 30 to 32, so
  // it is dropped as a whole and 29 bytes remain.
  EXPECT_EQ(ChartName(kLongName), "Chart with a long frame name ") << "never cut inside a character";
  EXPECT_EQ(ChartName("two\nlines"), "two lines");
  // 28 digits and a character of three bytes make exactly 31, so nothing is cut. This is the other
  // side of the limit from kLongName.
  const std::string fits = "1234567890123456789012345678\xE2\x82\xAC";  // 31 bytes exactly
  EXPECT_EQ(ChartName(fits), fits);
  EXPECT_EQ(ChartName(std::string(40, 'n')), std::string(31, 'n'));

  Opened book(Workbook());
  ASSERT_EQ(book.rc, NO_ERROR);
  auto* ident = static_cast<cel_sheet_ident_t*>(cel_sheet_cast(book.Sheet("S"))->ident);
  // The counter starts from the highest id used in the sheet, the hyperlink's rId7, and not from
  // the drawing's rId3. A new id made from it cannot then collide with one the sheet already
  // refers to.
  EXPECT_EQ(ident->relationship_counter, 7u);
  ASSERT_EQ(cel_xlx_add_drawing(ident, false), NO_ERROR);
  EXPECT_EQ(ident->drawings.count, 1u) << "the sheet's drawing is already there";
  ASSERT_EQ(cel_xlx_add_drawing(ident, true), NO_ERROR);
  // Asking twice must leave a single legacy drawing, just as the call for an ordinary drawing
  // above found the existing one and added nothing.
  ASSERT_EQ(cel_xlx_add_drawing(ident, true), NO_ERROR);
  ASSERT_EQ(ident->legacy_drawings.count, 1u);
  // The counter went from 7 to 8 for the one relationship that was added.
  EXPECT_EQ(std::string(static_cast<cel_xlx_drawing_rel_t*>(xls_array_slot(&ident->legacy_drawings, 0))->id), "rId8");
}

// The series of the first chart as the formula bar would show them: values, categories, name.
std::string SeriesFormulas(xls_sheet_t* sheet) {
  // Reads the stored model directly and never triggers a parse, so "(none)" would mean that the
  // edit before it had left the chart unparsed.
  cel_chart_t* chart = cel_cache_chart_at(sheet, 0)->chart;
  if (chart == nullptr || cel_chart_series_count(chart) == 0) return "(none)";
  const cel_chart_series_t* s = cel_chart_series_at(chart, 0);
  return chart_test::FormulaText(sheet, &s->y_formula, s->has_y_formula) + " " +
         chart_test::FormulaText(sheet, &s->x_formula, s->has_x_formula) + " " +
         chart_test::FormulaText(sheet, &s->title.formula, s->title.has_formula);
}

// The edits build on one another, so each expected text starts from the one before it; changing a
// step means working out all the later ones again. Row and column arguments count from 0.
TEST(XlxDrawings, ChartSeriesFollowRowsColumnsAndRenames) {
  Opened book(Workbook());
  ASSERT_EQ(book.rc, NO_ERROR);
  xls_sheet_t* sheet = book.Sheet("S");
  EXPECT_EQ(cel_cache_chart_at(sheet, 0)->chart, nullptr);
  ASSERT_EQ(xls_sheet_insertrows(sheet, 0, 2, nullptr), NO_ERROR);
  EXPECT_NE(cel_cache_chart_at(sheet, 0)->chart, nullptr) << "an edit parses the charts it has to move";
  // Two rows inserted at the top move everything down by two: B2:B5 becomes B4:B7, A2:A5 becomes
  // A4:A7 and the name's cell B1 becomes B3.
  EXPECT_EQ(SeriesFormulas(sheet), "S!$B$4:$B$7 S!$A$4:$A$7 S!$B$3");
  ASSERT_EQ(xls_sheet_insertcols(sheet, 1, 1, nullptr), NO_ERROR);
  // The new column goes in at index 1, before B, so the values and the name move to C while the
  // categories in A stay where they are.
  EXPECT_EQ(SeriesFormulas(sheet), "S!$C$4:$C$7 S!$A$4:$A$7 S!$C$3");
  ASSERT_EQ(xls_sheet_deleterows(sheet, 4, 1, nullptr), NO_ERROR);
  // Index 4 is row 5, which lies inside rows 4 to 7, so both ranges shrink to rows 4 to 6. The
  // name in row 3 is above the deleted row and does not move.
  EXPECT_EQ(SeriesFormulas(sheet), "S!$C$4:$C$6 S!$A$4:$A$6 S!$C$3");
  ASSERT_EQ(xls_sheet_deletecols(sheet, 2, 1, nullptr), NO_ERROR);
  // Index 2 is column C, which holds all of the values and the name. Those two formulas have no
  // cells left and become #REF!, while the categories in A are unaffected.
  EXPECT_EQ(SeriesFormulas(sheet), "#REF! S!$A$4:$A$6 #REF!");
  const std::vector<uint16_t> renamed = open_test::Wide("Renamed");
  ASSERT_EQ(xls_set_sheet_name(sheet, renamed.data()), NO_ERROR);
  // The new sheet name appears in the one formula that still has a reference. The other two stay
  // #REF! with no sheet name in front.
  EXPECT_EQ(SeriesFormulas(sheet), "#REF! Renamed!$A$4:$A$6 #REF!");
}

}  // namespace
