// Chart parts written from the chart model: every chart type the program makes, built from a
// description over a small sheet, written as a new part, checked against the schema's child
// sequences here and read back by xmllint and python3-openpyxl.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/chart/ChartInsert.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/SheetList.h"
#include "testsupport/LibreOffice.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/xlsx/XlxChartRewriter.h"
#include "cellarium-engine/xlsx/XlxChartWriter.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "package/zip/Unzip.h"
#include "cellarium-engine/xlsx/tests/XlxChartSchema.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"
#include "cellarium-engine/xlsx/tests/XlxTestPackage.h"

namespace {

using xlx_test::Hex;

// One unit per UTF-8 byte plus the zero is enough, because no character takes more UTF-16 units
// than UTF-8 bytes; a two-byte letter takes one unit and leaves a spare zero. The vector owns the
// text, so W(...).data() lasts until the end of the full expression and must be duplicated to be
// kept.
std::vector<uint16_t> W(const char* utf8) {
  std::vector<uint16_t> out(std::strlen(utf8) + 1);
  utf8_to_utf16(out.data(), utf8);
  return out;
}

// Sheet "Data": B1:E1 names, A2:A4 quarters, B2:E4 numbers with C3 empty.
const char kSheet[] =
    "<worksheet><sheetData>"
    "<row r=\"1\"><c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>2</v></c>"
    "<c r=\"E1\" t=\"s\"><v>3</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>4</v></c><c r=\"B2\"><v>10</v></c><c r=\"C2\"><v>20</v></c>"
    "<c r=\"D2\"><v>5</v></c><c r=\"E2\"><v>8</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>5</v></c><c r=\"B3\"><v>30</v></c>"
    "<c r=\"D3\"><v>6</v></c><c r=\"E3\"><v>9</v></c></row>"
    "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>6</v></c><c r=\"B4\"><v>50.25</v></c><c r=\"C4\"><v>60</v></c>"
    "<c r=\"D4\"><v>7</v></c><c r=\"E4\"><v>10</v></c></row>"
    "</sheetData></worksheet>";
// The cells of kSheet refer to these strings by position: B1 holds 0 and reads North, A2 holds 4
// and reads Q1. Reordering them renames the cells.
const char kStrings[] =
    "<sst><si><t>North</t></si><si><t>South</t></si><si><t>East</t></si><si><t>West</t></si>"
    "<si><t>Q1</t></si><si><t>Q2</t></si><si><t>Q3</t></si></sst>";

// Two steps are needed: xls_free_chart releases what the chart holds, and std::free then releases
// the structure itself.
struct ChartFree {
  void operator()(cel_chart_t* chart) const {
    xls_free_chart(chart);
    std::free(chart);
  }
};
using ChartPtr = std::unique_ptr<cel_chart_t, ChartFree>;

// A test opens a workbook, builds a chart model over its sheet with Build, may change that model
// with Edit, and turns it into text either as a new part with Write or by merging it into the
// opened package's old part with Rewrite. The helpers work on wb_ and sheet_, so a chart has to be
// built after the Open whose sheet it is to use.
class XlxChartWrite : public ::testing::Test {
 protected:
  // Tests start with a workbook that has no chart part. Those that call Rewrite open the workbook
  // again with one.
  void SetUp() override { Open(""); }
  // The workbook, with an old chart part when one is given.
  void Open(const std::string& old_part) {
    // SetUp has already opened a workbook when a test calls Open, so that one is released before
    // its package bytes are replaced below.
    xls_open_release(&wb_);
    xlx_test::Parts parts = {{"xl/worksheets/sheet1.xml", kSheet},
                                              {"xl/sharedStrings.xml", kStrings},
                                              {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" "
                                                                  "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"}};
    // Nothing in the parts listed here points to the chart, so it is not reached through a sheet;
    // Rewrite finds it by this path, and the two must agree.
    if (!old_part.empty()) parts["xl/charts/chart1.xml"] = old_part;
    document_.file.bytes = xlx_test::Package(parts);
    document_.pool.document = document_.file.Io(false);
    ASSERT_EQ(xls_open(&document_.pool, &wb_, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
    // The handle belongs to the workbook just opened. One kept from before an Open must not be
    // used afterwards.
    sheet_ = cel_sheet_handle_of(cel_wb_sheet(wb_, 0));
  }
  void TearDown() override { xls_open_release(&wb_); }

  // A chart of the type over B2:<last>4, series in columns, with titles.
  cel_xls_write_chart_data_t Describe(uint32_t type, int32_t last_column, const char* title) {
    // Rows and columns count from zero: rows 1 to 3 are rows 2 to 4 of the sheet, column 1 is B,
    // and a last_column of 4 is E. The range leaves out row 1 and column A, so the names and
    // quarters there are not part of it, and the tests expect names such as "Series 1" and no
    // categories.
    cel_xls_write_chart_data_t d{};
    cel_chart_set_write_data_type(&d, type);
    d.range.first.sheet = d.range.second.sheet = sheet_;
    d.range.first.row = 1;
    d.range.first.column = 1;
    d.range.second.row = 3;
    d.range.second.column = last_column;
    d.direction = CHART_SERIES_IN_COLUMNS;
    // The description holds its own copies, because the vector from W is gone after the statement.
    // A null title stays null, which is how a test asks for a chart without one. Callers release
    // the copies with cel_chart_free_write_data.
    d.title = title != nullptr ? ucs2_dup(W(title).data()) : nullptr;
    d.x_title = ucs2_dup(W("Quarter").data());
    d.y_title = ucs2_dup(W("Amount").data());
    // EXPECT is used because googletest's ASSERT macros return without a value and cannot stand in
    // a function that returns one.
    EXPECT_EQ(cel_chart_autogen_series(&d), NO_ERROR);
    return d;
  }

  // The description is needed just for the build and is freed before returning. If no chart comes
  // out, the pointer is null, which is why callers test it before use.
  ChartPtr Build(uint32_t type, int32_t last_column, const char* title) {
    cel_xls_write_chart_data_t d = Describe(type, last_column, title);
    cel_chart_t* chart = nullptr;
    current_wb_scope scope(wb_);
    EXPECT_EQ(cel_chart_build_from_write_data(wb_, sheet_, &d, nullptr, &chart, xls_pool_from_wb(wb_), nullptr),
              NO_ERROR);
    cel_chart_free_write_data(&d);
    return ChartPtr(chart);
  }

  // The model is changed in place and stays owned by the caller's pointer. The text of an old part
  // is not touched here; that happens when Rewrite is called with edited set.
  void Edit(cel_chart_t* chart, uint32_t type, int32_t last_column, const char* title) {
    cel_xls_write_chart_data_t d = Describe(type, last_column, title);
    current_wb_scope scope(wb_);
    EXPECT_EQ(cel_chart_edit_chart(wb_, sheet_, &d, chart, nullptr, xls_pool_from_wb(wb_), nullptr, 0), NO_ERROR);
    cel_chart_free_write_data(&d);
  }

  // The text is copied by its length before the builder is freed. A builder that received nothing
  // has null data and gives an empty string, so the searches in the tests then fail instead of
  // reading a null pointer.
  std::string Write(const cel_chart_t* chart) {
    string_builder_t b{};
    current_wb_scope scope(wb_);
    EXPECT_EQ(cel_xlx_write_new_chart(&b, chart, false), NO_ERROR);
    std::string xml = b.data != nullptr ? std::string(b.data, b.length) : "";
    sb_free(&b);
    return xml;
  }

  // The old part rewritten from the chart into a zip entry, and that entry's text.
  std::string Rewrite(const cel_chart_t* chart, bool edited) {
    // This needs an Open that was given an old part. The rewriter writes into a zip entry, so a
    // zip with a single entry is made in memory, and the entry is unpacked again to get at the
    // text.
    cel_xlx_writer_t w{};
    w.pool = document_.pool;
    BrmZip::zlib_memory_opaque_data_s memory{};
    BrmZip::zlib_filefunc_def_s table{};
    BrmZip::fill_memory_filefunc(&table, &memory);
    w.zip = BrmZip::zipOpen2("memory:", 0, nullptr, &table);
    EXPECT_EQ(BrmZip::zipOpenNewFileInZip(w.zip, "part.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1),
              BrmZip::kZipOk);
    {
      current_wb_scope scope(wb_);
      // The cast to reach the package holds because Open reads the workbook as CEL_FORMAT_XLSX.
      EXPECT_EQ(cel_xlx_rewrite_chart_part(&w, reinterpret_cast<cel_xlx_file_t*>(wb_)->package, "xl/charts/chart1.xml",
                                           chart, edited),
                NO_ERROR);
    }
    // The entry is closed before the zip, and closing the zip writes its directory of entries.
    // Until then the memory does not hold a complete archive that could be read back.
    BrmZip::zipCloseFileInZip(w.zip);
    BrmZip::zipClose(w.zip, nullptr);
    sb_free(&w.builder);
    // The bytes are copied out before the memory buffer is freed; EntryText then works on the
    // copy.
    const std::vector<uint8_t> zip(memory.data, memory.data + memory.size);
    std::free(memory.data);
    return xlx_test::EntryText(zip, "part.xml");
  }

  // The column comes first and both count from zero, so (1, 2) is B3. Charts built earlier are not
  // brought up to date here; a test does that through cel_chart_update_values or by saving.
  void PutNumber(uint32_t column, uint32_t row, double number) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, number);
    current_wb_scope scope(wb_);
    ASSERT_EQ(xls_write_cell(sheet_, column, row, &info, nullptr), NO_ERROR);
  }

  // The document holds the package bytes and the pool used for opening. The sheet handle is taken
  // from wb_ and goes out of use with it.
  open_test::Document document_;
  xls_file* wb_ = nullptr;
  xls_sheet_t* sheet_ = nullptr;
};

// The texts are looked for as plain substrings, so an entry such as "c:axId" in the second list
// rules out opening and closing tags alike. In the group, "-" stands for a property the chart
// element does not have.
struct TypeCase {
  uint32_t type;
  int32_t last_column;  // of the data range
  const char* group;    // what openpyxl reads back: "G element grouping barDir"
  std::vector<const char*> inside;   // texts the part holds
  std::vector<const char*> outside;  // texts it must not hold
};

// The first loop builds, checks and stores a part per type; a single Python run then reads the
// stored files, and the second loop compares its listing with the table. Starting Python once
// keeps the test short, but it means that files, parts, series counts and cases must share one
// index.
TEST_F(XlxChartWrite, EveryTypeKeepsTheSchemaOrderAndReadsBack) {
  // The title holds characters that XML must escape and a line break, so both the escaping and the
  // split into lines are tested on the way out and back.
  const char* title = "Sales & <Costs>\nby quarter";
  // The clustered column case has to stay third, because the cache checks at the end use xmls[2].
  // The last column sets the number of series: 2 gives B and C, and the stock types get the three
  // (B to D) or four (B to E) series their names call for.
  const TypeCase cases[] = {
      {CHART_TYPE_PIE, 2, "G pieChart - -", {"<c:firstSliceAng val=\"0\"/>", "<c:varyColors val=\"1\"/>"},
       {"c:axId", "c:catAx", "c:valAx"}},
      {CHART_TYPE_PIE_3D, 2, "G pie3DChart - -", {"<c:rotX val=\"30\"/>"}, {"c:firstSliceAng", "c:axId"}},
      {CHART_TYPE_COLUMN, 4, "G barChart clustered col",
       {"<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>", "<c:gapWidth val=\"150\"/><c:axId val=\"1\"/>",
        "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>", "<c:crossAx val=\"2\"/>", "<c:crossAx val=\"1\"/>"},
       {"c:overlap", "c:view3D"}},
      {CHART_TYPE_COLUMN_3D, 4, "G bar3DChart clustered col",
       {"<c:view3D><c:rAngAx val=\"1\"/></c:view3D>", "<c:axId val=\"1\"/><c:axId val=\"2\"/><c:axId val=\"0\"/>"},
       {"c:overlap"}},
      {CHART_TYPE_STACKED_COLUMN, 4, "G barChart stacked col", {"<c:gapWidth val=\"150\"/><c:overlap val=\"100\"/>"}, {}},
      {CHART_TYPE_STACKED_COLUMN_3D, 4, "G bar3DChart stacked col", {}, {"c:overlap"}},
      {CHART_TYPE_PERCENT_COLUMN, 4, "G barChart percentStacked col", {"<c:overlap val=\"100\"/>"}, {}},
      {CHART_TYPE_PERCENT_COLUMN_3D, 4, "G bar3DChart percentStacked col", {}, {}},
      {CHART_TYPE_BAR, 4, "G barChart clustered bar", {"<c:axPos val=\"l\"/>"}, {}},
      {CHART_TYPE_BAR_3D, 4, "G bar3DChart clustered bar", {}, {}},
      {CHART_TYPE_STACKED_BAR, 4, "G barChart stacked bar", {}, {}},
      {CHART_TYPE_STACKED_BAR_3D, 4, "G bar3DChart stacked bar", {}, {}},
      {CHART_TYPE_PERCENT_BAR, 4, "G barChart percentStacked bar", {}, {}},
      {CHART_TYPE_PERCENT_BAR_3D, 4, "G bar3DChart percentStacked bar", {}, {}},
      {CHART_TYPE_LINE, 4, "G lineChart standard -", {"<c:grouping val=\"standard\"/>"}, {"c:hiLowLines"}},
      {CHART_TYPE_STACKED_LINE, 4, "G lineChart stacked -", {}, {}},
      {CHART_TYPE_HIGH_LOW_CLOSE, 3, "G stockChart - -", {"<c:hiLowLines/><c:axId"}, {"c:grouping", "c:upDownBars"}},
      {CHART_TYPE_OPEN_HIGH_LOW_CLOSE, 4, "G stockChart - -",
       {"<c:hiLowLines/><c:upDownBars><c:gapWidth val=\"150\"/><c:upBars/><c:downBars/></c:upDownBars>"},
       {"c:grouping"}},
      {CHART_TYPE_SCATTER, 4, "G scatterChart - -", {"<c:scatterStyle val=\"lineMarker\"/>", "<c:xVal>"},
       {"c:catAx", "c:cat>"}},
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> files;
  std::vector<std::string> xmls;
  std::vector<uint32_t> series_counts;
  for (const TypeCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    ChartPtr chart = Build(c.type, c.last_column, title);
    ASSERT_NE(chart, nullptr);
    const std::string xml = Write(chart.get());
    // ADD_FAILURE reports a fault and goes on, so one run shows the faults of this part and those
    // of the types after it.
    for (const std::string& fault : xlx_chart_schema::Faults(xml)) ADD_FAILURE() << fault;
    for (const char* text : c.inside) EXPECT_NE(xml.find(text), std::string::npos) << text << "\n" << xml;
    for (const char* text : c.outside) EXPECT_EQ(xml.find(text), std::string::npos) << text << "\n" << xml;
    // The name takes the count before the push, so the first case is chart0.xml. An ASSERT that
    // fails ends the whole test, so the lists cannot get out of step with the cases.
    files.push_back(dir + "/chart" + std::to_string(files.size()) + ".xml");
    ASSERT_TRUE(officina::test::WriteFileBytes(files.back(), std::vector<uint8_t>(xml.begin(), xml.end())));
    xmls.push_back(xml);
    series_counts.push_back(cel_chart_series_count(chart.get()));
  }
  std::string out;
  ASSERT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/chart_parts_check.py", files, &out),
            0);
  // A line starting with "X " makes the test fail. The line break in the search keeps an X inside
  // a line from counting.
  EXPECT_EQ(out.find("\nX "), std::string::npos) << out;
  for (size_t k = 0; k < files.size(); ++k) {
    const TypeCase& c = cases[k];
    SCOPED_TRACE("type " + std::to_string(c.type));
    const size_t at = out.find("F " + files[k] + "\n");
    ASSERT_NE(at, std::string::npos);
    // A file's block runs from its F line to the next one, or to the end of the output for the
    // last file. The added 1 keeps the final line break, which the searches below need since their
    // texts end with one.
    const size_t end = out.find("\nF ", at + 1);
    const std::string block = out.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    // Texts are compared as hex because the listing is line by line and separated by spaces; the
    // break and the blanks in this title would otherwise split it.
    EXPECT_NE(block.find("T " + Hex("Sales & <Costs>\nby quarter") + "\n"), std::string::npos) << block;
    EXPECT_NE(block.find(std::string(c.group) + "\n"), std::string::npos) << block;
    // Series n takes column B + n (scatter charts: X values in B, Y from C on).
    const bool scatter = c.type == CHART_TYPE_SCATTER;
    for (uint32_t n = 0; n < series_counts[k]; ++n) {
      // For a column chart n = 0 gives B. For a scatter chart over B to E the X values take B, so
      // n = 0 gives C and three series remain from four columns.
      const char column = static_cast<char>('B' + n + (scatter ? 1 : 0));
      const std::string values = std::string("'Data'!$") + column + "$2:$" + column + "$4";
      const std::string x = scatter ? Hex("'Data'!$B$2:$B$4") : "-";
      EXPECT_NE(block.find("S " + Hex("Series " + std::to_string(n + 1)) + " " + x + " " + Hex(values) + "\n"),
                std::string::npos)
          << values << "\n" << block;
    }
    // Pie charts have no axes to carry these titles. The space before and the line break after the
    // hex make it match a complete last field and not the tail of a longer one.
    if (c.type != CHART_TYPE_PIE && c.type != CHART_TYPE_PIE_3D) {
      EXPECT_NE(block.find(" " + Hex("Quarter") + "\n"), std::string::npos) << block;
      EXPECT_NE(block.find(" " + Hex("Amount") + "\n"), std::string::npos) << block;
    }
  }
  // Column C has no value in row 3: three points counted, two written.
  const std::string& column = xmls[2];
  // The search is narrowed to the text from column C's formula to the next end of a number cache,
  // so points of the other series cannot satisfy the check. The point indexes go from 0 to 2 and
  // skip the empty cell, while the count still covers it.
  const size_t south = column.find("'Data'!$C$2:$C$4");
  ASSERT_NE(south, std::string::npos);
  const std::string cache = column.substr(south, column.find("</c:numCache>", south) - south);
  EXPECT_NE(cache.find("<c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>20</c:v></c:pt><c:pt idx=\"2\"><c:v>60</c:v></c:pt>"),
            std::string::npos)
      << cache;
  // B4 shows that a fraction reaches the cache without being rounded.
  EXPECT_NE(xmls[2].find("<c:v>50.25</c:v>"), std::string::npos);
}

// Series names: literal ones as c:v, names from cells as a string reference with a one-point cache.
TEST_F(XlxChartWrite, TitlesAndSeriesNames) {
  // Columns B and C give two series, so there is a second one to rename further down. The null
  // title checks that the part then goes straight from c:chart to c:autoTitleDeleted.
  ChartPtr chart = Build(CHART_TYPE_LINE, 2, nullptr);
  ASSERT_NE(chart, nullptr);
  std::string xml = Write(chart.get());
  EXPECT_NE(xml.find("<c:chart><c:autoTitleDeleted"), std::string::npos) << "no title, none written";
  EXPECT_NE(xml.find("<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:v>Series 1</c:v></c:tx><c:val>"),
            std::string::npos)
      << xml;
  // The chart's title from B1, its series' name from C1.
  cel_chart_t* model = chart.get();
  const xls_parser_workbook book = xls_parser_workbook_of(wb_);
  // Chart title and series name are the same kind of text, so one loop treats both, and comparing
  // the address tells which one is being set.
  for (cel_chart_text_t* text : {&model->title, &cel_chart_series_at(model, 1)->title}) {
    const bool title = text == &model->title;
    xls_parser_error_t error{};
    current_wb_scope scope(wb_);
    // The parser reports trouble in two ways, by its return value and in the error record; both
    // are checked before the formula counts as set.
    ASSERT_EQ(xls_parser(W(title ? "Data!$B$1" : "Data!$C$1").data(), nullptr, &book, sheet_, 0, 0, &error,
                         &text->formula),
              NO_ERROR);
    ASSERT_EQ(error.code, 0u);
    text->has_formula = 1;
    // The old text is freed before it is replaced. The chart title was null here, and std::free
    // accepts that. The new text must be a heap copy because the chart frees it later, and it is
    // also what the one-point cache is expected to hold.
    std::free(text->text);
    text->text = ucs2_dup(W(title ? "North" : "South").data());
  }
  xml = Write(model);
  for (const std::string& fault : xlx_chart_schema::Faults(xml)) ADD_FAILURE() << fault;
  // The formula was given as Data!$B$1 and is written with quotes around the sheet name, so the
  // search uses the quoted form.
  EXPECT_NE(xml.find("<c:title><c:tx><c:strRef><c:f>'Data'!$B$1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
                     "<c:v>North</c:v></c:pt></c:strCache></c:strRef></c:tx><c:overlay val=\"0\"/></c:title>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<c:tx><c:strRef><c:f>'Data'!$C$1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
                     "<c:v>South</c:v></c:pt></c:strCache></c:strRef></c:tx><c:val>"),
            std::string::npos)
      << xml;
}

// An unchanged chart after its cells changed: the old part comes back item for item, with only the
// changed cached points different.
TEST_F(XlxChartWrite, AnUnchangedChartGetsNewCachedPointsAndNothingElse) {
  // The part is written once, placed in a new workbook and rewritten from a second chart with the
  // same description. Old part and model therefore agree in everything but the cells changed in
  // between, so any other difference comes from the rewriting.
  ChartPtr chart = Build(CHART_TYPE_COLUMN, 3, "Sales");
  ASSERT_NE(chart, nullptr);
  const std::string old_part = Write(chart.get());
  Open(old_part);
  // The chart is built anew because Open has replaced the workbook and its sheet handle.
  chart = Build(CHART_TYPE_COLUMN, 3, "Sales");
  PutNumber(1, 2, 35);  // B3, was 30
  PutNumber(2, 2, 7);   // C3, was empty
  {
    current_wb_scope scope(wb_);
    // The chart was built before the two cells changed, so its values are taken from the sheet
    // again before Rewrite writes them.
    ASSERT_EQ(cel_chart_update_values(sheet_, chart.get()), NO_ERROR);
  }
  const std::string rewritten = Rewrite(chart.get(), false);
  // Text outside the root element is no item of the part.
  std::string expected = old_part;
  // The first CR LF follows the XML declaration; the rewritten part comes back without it, so it
  // is removed from the expected text too.
  expected.erase(expected.find("\r\n"), 2);
  // The first match alone is replaced, so the searched text must be long enough to hit the right
  // point. A text that is not found fails the test instead of leaving the expected part silently
  // unchanged.
  auto replace = [&expected](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace("<c:pt idx=\"1\"><c:v>30</c:v>", "<c:pt idx=\"1\"><c:v>35</c:v>");
  // C3 had no cached point, so a new one with index 1 appears between 0 and 2. The count stays 3
  // because it already covered the empty cell.
  replace("<c:v>20</c:v></c:pt><c:pt idx=\"2\">", "<c:v>20</c:v></c:pt><c:pt idx=\"1\"><c:v>7</c:v></c:pt><c:pt idx=\"2\">");
  EXPECT_EQ(rewritten, expected);
}

// An old part as another program writes it: a one-paragraph title of two runs, a value axis without
// a title, a series without a name, a data label block and an extension the engine does not know.
const char kForeignPart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
    "<c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:pPr><a:defRPr b=\"1\"/></a:pPr><a:r><a:rPr lang=\"de-DE\" b=\"1\"/>"
    "<a:t>Old</a:t></a:r><a:r><a:t> title</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>"
    "<c:plotArea><c:layout/><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>"
    "<c:varyColors val=\"0\"/>"
    "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr>"
    "<c:invertIfNegative val=\"0\"/><c:val><c:numRef><c:f>Data!$B$2:$B$4</c:f><c:numCache><c:formatCode>General</c:formatCode>"
    "<c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
    "<c:ser><c:idx val=\"1\"/><c:order val=\"1\"/><c:tx><c:v>Old name</c:v></c:tx>"
    "<c:val><c:numRef><c:f>Data!$C$2:$C$4</c:f></c:numRef></c:val></c:ser>"
    "<c:dLbls><c:showVal val=\"1\"/></c:dLbls><c:gapWidth val=\"80\"/><c:overlap val=\"-20\"/>"
    "<c:axId val=\"11\"/><c:axId val=\"12\"/></c:barChart>"
    "<c:catAx><c:axId val=\"11\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
    "<c:axPos val=\"b\"/><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark val=\"out\"/>"
    "<c:crossAx val=\"12\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx>"
    "<c:valAx><c:axId val=\"12\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
    "<c:axPos val=\"l\"/><c:majorGridlines/><c:spPr><a:ln w=\"3175\"/></c:spPr><c:crossAx val=\"11\"/>"
    "<c:crossBetween val=\"between\"/></c:valAx>"
    "<c:spPr><a:noFill/></c:spPr></c:plotArea><c:legend><c:legendPos val=\"b\"/></c:legend><c:plotVisOnly val=\"1\"/>"
    "</c:chart><c:extLst><c:ext uri=\"{X}\"><x:kept xmlns:x=\"urn:x\"/></c:ext></c:extLst></c:chartSpace>";

// The range B to C gives two series, as many as the old part has, so they pair up. The chart is
// passed as not edited, and titles, names and cached points are still expected to come from the
// model.
TEST_F(XlxChartWrite, TitlesAndNamesGoWhereTheSchemaPutsThem) {
  Open(kForeignPart);
  ChartPtr chart = Build(CHART_TYPE_COLUMN, 2, "New\nsecond line");
  ASSERT_NE(chart, nullptr);
  const std::string xml = Rewrite(chart.get(), false);
  for (const std::string& fault : xlx_chart_schema::Faults(xml)) ADD_FAILURE() << fault << "\n" << xml;
  // The paragraph keeps its properties and first run with the first line; the second run goes; the
  // second line becomes a paragraph of its own.
  EXPECT_NE(xml.find("<a:p><a:pPr><a:defRPr b=\"1\"/></a:pPr><a:r><a:rPr lang=\"de-DE\" b=\"1\"/><a:t>New</a:t></a:r></a:p>"
                     "<a:p><a:pPr><a:defRPr/></a:pPr><a:r><a:rPr lang=\"en-US\"/><a:t>second line</a:t></a:r></a:p></c:rich>"),
            std::string::npos)
      << xml;
  // The tag is part of the search because the new text may contain the word elsewhere; what must
  // be gone is the old second run.
  EXPECT_EQ(xml.find("title</a:t>"), std::string::npos);
  // The axis titles go before c:numFmt and before c:spPr; the first series' name before its c:spPr.
  EXPECT_NE(xml.find("<c:axPos val=\"b\"/><c:title>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("</c:title><c:numFmt"), std::string::npos) << xml;
  // The value axis has no c:numFmt, so the position depends on other neighbours here: after the
  // gridlines and before c:spPr.
  EXPECT_NE(xml.find("<c:majorGridlines/><c:title>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c:order val=\"0\"/><c:tx><c:v>Series 1</c:v></c:tx><c:spPr>"), std::string::npos) << xml;
  // The first series had no name and gets a new element, whereas the second had one whose text is
  // replaced; the two take different ways to the same result.
  EXPECT_NE(xml.find("<c:tx><c:v>Series 2</c:v></c:tx><c:val>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Old name"), std::string::npos);
  // Cached points from the model, formulas in the engine's text; what the model does not own stays.
  EXPECT_NE(xml.find("<c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>10</c:v></c:pt><c:pt idx=\"1\"><c:v>30</c:v></c:pt>"),
            std::string::npos)
      << xml;
  // The gap width of 80 matters here: a new column chart is written with 150, so finding 80 shows
  // that the old element was kept.
  for (const char* kept : {"<c:dLbls><c:showVal val=\"1\"/></c:dLbls>", "<c:gapWidth val=\"80\"/>", "<a:ln w=\"3175\"/>",
                           "<c:legendPos val=\"b\"/>", "<x:kept xmlns:x=\"urn:x\"/>", "<a:srgbClr val=\"FF0000\"/>"}) {
    EXPECT_NE(xml.find(kept), std::string::npos) << kept;
  }
}

// The same part in the chart's default namespace, as openpyxl writes it.
std::string DefaultNamespace(std::string xml) {
  // The prefix goes where it starts an element name, that is after "<" or "/": <c:val> becomes
  // <val> and </c:val> becomes </val>. After a removal the search goes on from the same place;
  // elsewhere it must step over the two characters, or it would find them again without end.
  for (size_t at = xml.find("c:"); at != std::string::npos; at = xml.find("c:", at)) {
    const bool name = at > 0 && (xml[at - 1] == '<' || xml[at - 1] == '/');
    if (name) {
      xml.erase(at, 2);
    } else {
      at += 2;
    }
  }
  const size_t declaration = xml.find("xmlns:c=");
  // Eight is the length of "xmlns:c=". The part must contain this declaration, since a failed
  // search would give a position outside the string and replace would throw.
  xml.replace(declaration, 8, "xmlns=");
  return xml;
}

// Both ways of rewriting are tried on the same part. Old elements have no prefix while inserted
// ones are written with c:, so the result mixes the two and is valid just when both names lead to
// the same namespace.
TEST_F(XlxChartWrite, PartsInTheDefaultNamespaceTakeInsertedElements) {
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited" : "refreshed");
    Open(DefaultNamespace(kForeignPart));
    ChartPtr chart = Build(CHART_TYPE_COLUMN, 2, "Title");
    // The edit changes type and number of series together, so that the group and the axes have to
    // be made anew and not just filled in.
    if (edited) Edit(chart.get(), CHART_TYPE_LINE, 3, "Line");
    const std::string xml = Rewrite(chart.get(), edited);
    for (const std::string& fault : xlx_chart_schema::Faults(xml)) ADD_FAILURE() << fault << "\n" << xml;
    // The default declaration serves the old elements; this one must have been added, or the
    // inserted c: names would have no namespace and the part could not be parsed.
    EXPECT_NE(xml.find("xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""), std::string::npos) << xml;
    // An inserted name stands directly before the old, unprefixed c:spPr counterpart, which shows
    // that the place was found although the old names lack the prefix.
    EXPECT_NE(xml.find("<c:tx><c:v>Series 1</c:v></c:tx><spPr>"), std::string::npos) << xml;
    const std::string path = officina::test::MakeTempDir() + "/default.xml";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(xml.begin(), xml.end())));
    std::string out;
    ASSERT_EQ(officina::test::RunPython(
                  officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/chart_parts_check.py", {path}, &out),
              0);
    EXPECT_EQ(out.find("\nX "), std::string::npos) << out << xml;
    EXPECT_NE(out.find(edited ? "G lineChart standard -" : "G barChart clustered col"), std::string::npos) << out;
  }
}

// The series count is what the Python listing must show, not the number of columns: a scatter
// chart uses up one column for its X values.
struct EditCase {
  const char* what;
  uint32_t type;
  int32_t last_column;
  const char* group;  // as chart_parts_check.py prints it
  uint32_t series;
  std::vector<const char*> inside;
  std::vector<const char*> outside;
};

// An edited chart: its group, axes and series rebuilt in schema order, its old formatting kept.
TEST_F(XlxChartWrite, EditedChartsAreRebuiltInSchemaOrder) {
  // The last column again sets the series: 2 leaves two, 4 gives four, and scatter over B to E
  // gives three. The axis numbers 11 and 12 come from the old part and are reused, with 0 added as
  // the third in 3-D. The gap width becomes 150, unlike the 80 that a mere refresh keeps.
  const EditCase cases[] = {
      {"bar to line, one series fewer", CHART_TYPE_LINE, 2, "G lineChart standard -", 2,
       {"<c:grouping val=\"standard\"/>", "<a:srgbClr val=\"FF0000\"/>"},
       {"c:barDir", "c:overlap", "c:gapWidth", "c:invertIfNegative", "clustered"}},
      {"two more series", CHART_TYPE_COLUMN, 4, "G barChart clustered col", 4,
       {"<c:idx val=\"3\"/>", "<c:gapWidth val=\"150\"/><c:axId val=\"11\"/>"}, {}},
      {"made 3-D", CHART_TYPE_COLUMN_3D, 3, "G bar3DChart clustered col", 3,
       {"<c:view3D><c:rAngAx val=\"1\"/><c:perspective val=\"30\"/></c:view3D><c:plotArea>",
        "<c:axId val=\"12\"/><c:axId val=\"0\"/></c:bar3DChart>"},
       {"<a:noFill/></c:spPr></c:plotArea>", "c:overlap"}},
      {"a pie", CHART_TYPE_PIE, 3, "G pieChart - -", 3, {"<c:varyColors val=\"1\"/>"}, {"c:catAx", "c:valAx", "c:axId"}},
      {"a stock chart", CHART_TYPE_OPEN_HIGH_LOW_CLOSE, 4, "G stockChart - -", 4,
       {"<c:hiLowLines><c:spPr><a:ln><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln></c:spPr>"
        "</c:hiLowLines><c:upDownBars><c:gapWidth val=\"150\"/>",
        "<a:ln><a:noFill/></a:ln>"},
       {"c:grouping", "c:varyColors"}},
      {"a scatter chart over one more column", CHART_TYPE_SCATTER, 4, "G scatterChart - -", 3,
       {"<c:scatterStyle val=\"lineMarker\"/>", "<c:xVal>"}, {"c:catAx", "<c:cat>"}},
  };
  const std::string dir = officina::test::MakeTempDir();
  std::vector<std::string> files;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Opening again gives each case the untouched old part, so no case builds on the result of
    // another.
    Open(kForeignPart);
    // The model starts with the three series B to D although the old part holds two, so cases that
    // keep a third series also cover one without an old element to take its formatting from.
    ChartPtr chart = Build(CHART_TYPE_COLUMN, 3, "Old");
    ASSERT_NE(chart, nullptr);
    Edit(chart.get(), c.type, c.last_column, "Edited");
    // The flag must be set, because it asks for the rebuild of group, axes and series; without it
    // the rewriting would be the kind that the refresh tests above check.
    const std::string xml = Rewrite(chart.get(), true);
    for (const std::string& fault : xlx_chart_schema::Faults(xml)) ADD_FAILURE() << fault << "\n" << xml;
    for (const char* text : c.inside) EXPECT_NE(xml.find(text), std::string::npos) << text << "\n" << xml;
    for (const char* text : c.outside) EXPECT_EQ(xml.find(text), std::string::npos) << text << "\n" << xml;
    files.push_back(dir + "/edited" + std::to_string(files.size()) + ".xml");
    ASSERT_TRUE(officina::test::WriteFileBytes(files.back(), std::vector<uint8_t>(xml.begin(), xml.end())));
  }
  std::string out;
  ASSERT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/chart_parts_check.py", files, &out),
            0);
  EXPECT_EQ(out.find("\nX "), std::string::npos) << out;
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(cases[k].what);
    const size_t at = out.find("F " + files[k] + "\n");
    ASSERT_NE(at, std::string::npos);
    const size_t end = out.find("\nF ", at + 1);
    const std::string block = out.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    EXPECT_NE(block.find("T " + Hex("Edited") + "\n"), std::string::npos) << block;
    EXPECT_NE(block.find(std::string(cases[k].group) + "\n"), std::string::npos) << block;
    // The S lines of the block are counted. The line break in the search keeps an S inside a line
    // out of the count, and the F line in front makes sure that the first S line has one before
    // it.
    size_t series = 0;
    for (size_t p = block.find("\nS "); p != std::string::npos; p = block.find("\nS ", p + 1)) ++series;
    EXPECT_EQ(series, cases[k].series) << block;
  }
}

// The check itself finds each order a strict reader refuses.
TEST(XlxChartSchema, OutOfOrderChildrenAreFound) {
  // A fragment together with the start of the message it must cause.
  struct Case {
    const char* xml;
    const char* fault;
  };
  // The fragments cover three kinds of fault: a child after one it should precede, a child given
  // twice, and a child the element does not allow. A fragment must hold exactly one fault, because
  // the loop below asks for a single message.
  const Case cases[] = {
      {"<c:catAx><c:majorTickMark val=\"none\"/><c:axId val=\"1\"/></c:catAx>", "c:axId after c:majorTickMark"},
      {"<c:valAx><c:axId val=\"2\"/><c:crossAx val=\"1\"/><c:axPos val=\"l\"/></c:valAx>", "c:axPos after c:crossAx"},
      {"<c:valAx><c:axId val=\"2\"/><c:crossAx val=\"1\"/><c:crossAx val=\"3\"/></c:valAx>", "c:crossAx twice"},
      {"<c:barChart><c:varyColors val=\"0\"/><c:grouping val=\"clustered\"/></c:barChart>",
       "c:grouping after c:varyColors"},
      {"<c:barChart><c:overlap val=\"100\"/><c:ser/></c:barChart>", "c:ser after c:overlap"},
      {"<c:barChart><c:ser/><c:overlap val=\"100\"/><c:gapWidth val=\"150\"/></c:barChart>",
       "c:gapWidth after c:overlap"},
      {"<c:upDownBars><c:upBars/><c:downBars/><c:gapWidth val=\"150\"/></c:upDownBars>",
       "c:gapWidth after c:downBars"},
      {"<c:ser><c:idx val=\"0\"/><c:spPr/><c:tx/></c:ser>", "c:tx after c:spPr"},
      {"<c:pie3DChart><c:ser/><c:firstSliceAng val=\"0\"/></c:pie3DChart>", "c:firstSliceAng is no child"},
      {"<c:stockChart><c:grouping val=\"standard\"/></c:stockChart>", "c:grouping is no child"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> faults = xlx_chart_schema::Faults(c.xml);
    ASSERT_EQ(faults.size(), 1u) << c.xml;
    // Calling rfind with position 0 tests whether the message starts with the text, so the message
    // may go on with more detail.
    EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << faults[0];
  }
}

}  // namespace

namespace {

// A package with a chart sheet "Chart" whose chart part is the one given.
xlx_test::Parts ChartSheetPackage(const std::string& chart) {
  // This base ends in a slash so that a type name such as "chart" can be appended. The namespace
  // xmlns:r is the same address without the slash, which is why the last character is cut off
  // where it is declared.
  const char* rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string r(rels);
  // The chart is reached by a chain of relationships: package to workbook, workbook to chart
  // sheet, chart sheet to drawing, drawing to chart. A link that is missing or carries another id
  // would leave the chart sheet without its chart, so ids and paths have to be changed in pairs.
  return {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/sharedStrings.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
       "<Override PartName=\"/xl/chartsheets/sheet2.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml\"/>"
       "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
       "<Override PartName=\"/xl/charts/chart1.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/></Types>"},
      {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + r + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + r.substr(0, r.size() - 1) +
           "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Chart\" sheetId=\"2\" r:id=\"rId2\"/>"
           "</sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + r + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"" + r + "chartsheet\" Target=\"chartsheets/sheet2.xml\"/>"
       "<Relationship Id=\"rId3\" Type=\"" + r + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", kSheet},
      {"xl/sharedStrings.xml", kStrings},
      {"xl/chartsheets/sheet2.xml",
       "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + r.substr(0, r.size() - 1) +
           "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><drawing r:id=\"rId1\"/></chartsheet>"},
      {"xl/chartsheets/_rels/sheet2.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + r + "drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
      {"xl/drawings/drawing1.xml",
       "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/>"
       "<xdr:ext cx=\"9305925\" cy=\"6076950\"/><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" "
       "name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
       "<a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
       "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" + r.substr(0, r.size() - 1) +
           "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:absoluteAnchor>"
           "</xdr:wsDr>"},
      {"xl/drawings/_rels/drawing1.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + r + "chart\" Target=\"../charts/chart1.xml\"/></Relationships>"},
      {"xl/charts/chart1.xml", chart},
  };
}

// Saving: a chart read from the package is refreshed from its cells, one that cannot be parsed is
// carried over unchanged and the save goes through; nothing is parsed before it is needed.
TEST_F(XlxChartWrite, SavingRefreshesReadChartsAndCarriesDamagedOnesOver) {
  // The part is written from the workbook opened by SetUp, before the loop replaces that workbook.
  ChartPtr model = Build(CHART_TYPE_COLUMN, 2, "Sales");
  const std::string good = Write(model.get());
  // This is well-formed XML; what is wrong is a cached point with index 5 in a cache that counts
  // two points.
  const std::string damaged =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
      "<c:barChart><c:ser><c:idx val=\"0\"/><c:val><c:numRef><c:f>Data!$B$2:$B$4</c:f><c:numCache>"
      "<c:ptCount val=\"2\"/><c:pt idx=\"5\"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
      "</c:barChart></c:plotArea></c:chart></c:chartSpace>";
  // The loop runs over addresses, so comparing the pointer tells which of the two parts is in use.
  for (const std::string* part : {&good, &damaged}) {
    SCOPED_TRACE(part == &good ? "good" : "damaged");
    xls_open_release(&wb_);
    document_.file.bytes = xlx_test::Package(ChartSheetPackage(*part));
    document_.pool.document = document_.file.Io(false);
    ASSERT_EQ(xls_open(&document_.pool, &wb_, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
    sheet_ = cel_sheet_handle_of(cel_wb_sheet(wb_, 0));
    xls_array* charts = cel_cache_charts(cel_sheet_handle_of(cel_wb_sheet(wb_, 1)));
    ASSERT_TRUE(charts != nullptr && charts->count == 1);
    // The chart sheet is the second sheet and its entry is there after opening, but the parsed
    // chart is still null. This check has to come before the save, which needs the chart.
    EXPECT_EQ(static_cast<cel_cache_chart_t*>(xls_array_slot(charts, 0))->chart, nullptr) << "parsed at open";
    PutNumber(1, 2, 35);  // B3
    officina::test::MemStream out;
    brm_io io = out.Io(true);
    ASSERT_EQ(xls_save_as(wb_, &io, false), NO_ERROR);
    const std::string saved = xlx_test::EntryText(out.bytes, "xl/charts/chart1.xml");
    if (part == &damaged) {
      // The damaged part has to come back byte for byte, although a cell in the range it refers to
      // has changed.
      EXPECT_EQ(saved, damaged);
    } else {
      std::string expected = good;
      // The refreshed part has lost the line break after the XML declaration, which shows that it
      // was rewritten and not copied. The 13 is the length of "<c:v>30</c:v>", the cached value of
      // B3.
      expected.erase(expected.find("\r\n"), 2);
      expected.replace(expected.find("<c:v>30</c:v>"), 13, "<c:v>35</c:v>");
      EXPECT_EQ(saved, expected);
    }
  }
}

// New chart sheets: numbered after the package's charts, saved under names that clash with none,
// loaded by openpyxl as asked and read back the same from LibreOffice's conversion.
TEST_F(XlxChartWrite, NewChartSheetsAreSavedAndComeBackThroughLibreOffice) {
  // The old chart is made while the workbook from SetUp is open. It then serves twice, as the
  // chart sheet's own part and as the unconnected second part.
  ChartPtr model = Build(CHART_TYPE_COLUMN, 2, "Old");
  const std::string old_chart = Write(model.get());
  xlx_test::Parts parts = ChartSheetPackage(old_chart);
  // A part named as the first new chart would be, reached from nowhere, that must stay as it is.
  parts["xl/charts/chart2.xml"] = old_chart;
  std::string& types = parts["[Content_Types].xml"];
  // The extra part is declared in the content types as a chart, though no relationship leads to
  // it. A choice of names that looked at relationships alone would miss it.
  types.insert(types.find("</Types>"), "<Override PartName=\"/xl/charts/chart2.xml\" "
                                       "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>");
  xls_open_release(&wb_);
  document_.file.bytes = xlx_test::Package(parts);
  document_.pool.document = document_.file.Io(false);
  ASSERT_EQ(xls_open(&document_.pool, &wb_, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
  sheet_ = cel_sheet_handle_of(cel_wb_sheet(wb_, 0));
  // The count is that of the series lines expected after the chart's line in the listing.
  struct Case {
    uint32_t type;
    int32_t last_column;
    const char* title;
    const char* chart;  // "<element> <grouping> <barDir>" as openpyxl reads it
    uint32_t series;
  };
  // A last column of 1 is B alone and gives the pie one series. Scatter over B to D gives two,
  // since B holds the X values.
  const Case cases[] = {
      {CHART_TYPE_COLUMN, 3, "Columns", "barChart clustered col", 3},
      {CHART_TYPE_STACKED_BAR_3D, 3, "Bars in 3-D", "bar3DChart stacked bar", 3},
      {CHART_TYPE_LINE, 3, "Lines", "lineChart standard -", 3},
      {CHART_TYPE_PIE, 1, "A pie", "pieChart - -", 1},
      {CHART_TYPE_SCATTER, 3, "Scatter", "scatterChart - -", 2},
  };
  for (const Case& c : cases) {
    cel_xls_write_chart_data_t d = Describe(c.type, c.last_column, c.title);
    ASSERT_EQ(xls_insert_new_chart(wb_, &d, nullptr), NO_ERROR);
    cel_chart_free_write_data(&d);
  }
  // The package's one chart is number 1; the new ones follow.
  for (uint32_t k = 0; k < 5; ++k) {
    // Sheets 0 and 1 are the package's own, so the new chart sheets start at 2. Chart numbers
    // happen to match sheet positions, because chart 1 sits on sheet 1: the numbers run from 2 to
    // 6.
    xls_array* charts = cel_cache_charts(cel_sheet_handle_of(cel_wb_sheet(wb_, 2 + k)));
    ASSERT_TRUE(charts != nullptr && charts->count == 1);
    EXPECT_EQ(static_cast<cel_cache_chart_t*>(xls_array_slot(charts, 0))->chart_id, 2 + k);
  }
  officina::test::MemStream out;
  brm_io io = out.Io(true);
  ASSERT_EQ(xls_save_as(wb_, &io, false), NO_ERROR);
  // The chart numbered 2 would naturally be stored under this name. Finding the old text here
  // shows that it was saved under another one.
  EXPECT_EQ(xlx_test::EntryText(out.bytes, "xl/charts/chart2.xml"), old_chart);
  const std::string dir = officina::test::MakeTempDir();
  const std::string saved = dir + "/charts.xlsx";
  ASSERT_TRUE(officina::test::WriteFileBytes(saved, out.bytes));
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  std::string checks;
  ASSERT_EQ(officina::test::RunPython(tests + "saved_package_check.py", {"-", saved}, &checks), 0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  std::vector<std::string> files = {saved};
  // Without LibreOffice the saved file is still checked; just the round trip through the
  // conversion is left out.
  if (officina::test::LibreOfficeAvailable()) {
    const std::string converted = officina::test::LibreOfficeStore({saved}, "Calc MS Excel 2007 XML", "xlsx");
    ASSERT_FALSE(converted.empty());
    // The conversion returns a directory, in which the file keeps its base name.
    files.push_back(converted + "/charts.xlsx");
  }
  std::string out_text;
  ASSERT_EQ(officina::test::RunPython(tests + "saved_charts_check.py", files, &out_text), 0);
  EXPECT_EQ(out_text.find("\nX "), std::string::npos) << out_text;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const size_t at = out_text.find("F " + file + "\n");
    ASSERT_NE(at, std::string::npos) << out_text;
    const size_t end = out_text.find("\nF ", at + 1);
    const std::string block = out_text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    for (const Case& c : cases) {
      // The title is given in hex, so the blanks in "Bars in 3-D" do not break up the line.
      const std::string line = std::string(c.chart) + " " + Hex(c.title) + "\n";
      const size_t found = block.find(line);
      ASSERT_NE(found, std::string::npos) << line << block;
      // The chart's series follow its line: values in columns B, C, D of Data.
      std::string rest = block.substr(found + line.size());
      const bool scatter = c.type == CHART_TYPE_SCATTER;
      // The series lines are used up one at a time: the text must start with the expected line,
      // which is then cut off with its line break. This checks the order as well and allows no
      // other line in between.
      for (uint32_t n = 0; n < c.series; ++n) {
        const char column = static_cast<char>('B' + n + (scatter ? 1 : 0));
        // Sheet names have no quotes in this listing, unlike in the parts themselves, so the
        // expected text has none either.
        const std::string series = std::string("S Data!$") + column + "$2:$" + column + "$4 " +
                                   (scatter ? "Data!$B$2:$B$4" : "-") + "\n";
        EXPECT_EQ(rest.rfind(series, 0), 0u) << series << rest;
        rest = rest.substr(rest.find('\n') + 1);
      }
    }
  }
}

// Packages with three charts of their own, as openpyxl and LibreOffice write them: the first chart
// made in the program is number 4, its part takes that number, and all four read back.
TEST_F(XlxChartWrite, TheFirstNewChartAfterThreeReadIsNumberFour) {
  // The two packages come from different programs, so the numbering is tried on two layouts of
  // chart parts. The sheet is looked up by name for that reason, without relying on its position.
  const std::string tests = officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/";
  const std::string dir = officina::test::MakeTempDir();
  for (const char* name : {"bar.xlsx", "bar.lo.xlsx"}) {
    SCOPED_TRACE(name);
    xls_open_release(&wb_);
    ASSERT_TRUE(document_.Load(tests + "charts/" + name));
    ASSERT_EQ(xls_open(&document_.pool, &wb_, 1, nullptr, CEL_FORMAT_XLSX, nullptr), NO_ERROR);
    sheet_ = cel_sheet_find_by_name(wb_, W("Data").data(), -1);
    ASSERT_NE(sheet_, nullptr);
    xls_array* read = cel_cache_charts(sheet_);
    ASSERT_EQ(read->count, 3u);
    for (uint32_t k = 0; k < 3; ++k) {
      // The numbers follow the order of the entries: 1, 2 and 3.
      EXPECT_EQ(static_cast<cel_cache_chart_t*>(xls_array_slot(read, k))->chart_id, k + 1);
    }
    cel_xls_write_chart_data_t d = Describe(CHART_TYPE_LINE, 3, "Fourth");
    ASSERT_EQ(xls_insert_new_chart(wb_, &d, nullptr), NO_ERROR);
    cel_chart_free_write_data(&d);
    // The new chart sheet is added at the end, so it is the last sheet whatever number of sheets
    // the package had.
    xls_array* made = cel_cache_charts(cel_sheet_handle_of(cel_wb_sheet(wb_, cel_wb_sheet_count(wb_) - 1)));
    ASSERT_EQ(made->count, 1u);
    EXPECT_EQ(static_cast<cel_cache_chart_t*>(xls_array_slot(made, 0))->chart_id, 4u);

    officina::test::MemStream out;
    brm_io io = out.Io(true);
    ASSERT_EQ(xls_save_as(wb_, &io, false), NO_ERROR);
    // The title text tells the new chart from the three old ones, so finding it in chart4.xml
    // shows that number and part name agree.
    EXPECT_NE(xlx_test::EntryText(out.bytes, "xl/charts/chart4.xml").find("<a:t>Fourth</a:t>"), std::string::npos);
    // The file is written to the temporary directory under the same name, which leaves the package
    // in the source tree as it was.
    const std::string saved = dir + "/" + name;
    ASSERT_TRUE(officina::test::WriteFileBytes(saved, out.bytes));
    std::string listing;
    ASSERT_EQ(officina::test::RunPython(tests + "saved_charts_check.py", {saved}, &listing), 0);
    size_t charts = 0;
    // A line starting with "C " stands for one chart: three from the package and the new one make
    // four. The check after it finds the new one on a chart sheet.
    for (size_t at = listing.find("\nC "); at != std::string::npos; at = listing.find("\nC ", at + 1)) ++charts;
    EXPECT_EQ(charts, 4u) << listing;
    EXPECT_NE(listing.find(" chartsheet lineChart standard - " + Hex("Fourth") + "\n"), std::string::npos) << listing;
  }
}

}  // namespace
