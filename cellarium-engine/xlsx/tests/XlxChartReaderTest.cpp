// Edge cases of the chart part reader and its element readers, over chart parts written here and
// read by the stand-alone entry point (no workbook: formulas parse without a sheet).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellarium-engine/xlsx/tests/XlxChartTestSupport.h"

namespace {

using chart_test::Describe;
using chart_test::ReadChart;

// Declares the prefixes c and a and leaves c:chartSpace open, so whatever is appended has to
// supply the closing tag. The mc and d prefixes that some cases use are not declared here, and
// those parts are still expected to read without error.
const char kOpen[] =
    "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";

std::string Part(const std::string& chart, const std::string& space = "") {
  return kOpen + space + "<c:chart>" + chart + "</c:chart></c:chartSpace>";
}

// Everything passed in lands inside c:plotArea. Elements that stand beside the plot area, such as
// c:title or c:dispBlanksAs, need Part instead.
std::string Plot(const std::string& inside) { return Part("<c:plotArea>" + inside + "</c:plotArea>"); }

// The index is 0 in each series built here, so series of one part are told apart by their
// position, not by c:idx.
std::string Ser(const std::string& inside) { return "<c:ser><c:idx val=\"0\"/>" + inside + "</c:ser>"; }

// The role is the element's local name, such as val. The formula stays A1:A3 whatever the cache
// holds, so a case can give a point count that disagrees with the range. This builds XML, while
// chart_test::Points turns read data back into text.
std::string Points(const char* role, const std::string& cache) {
  return std::string("<c:") + role + "><c:numRef><c:f>A1:A3</c:f><c:numCache>" + cache + "</c:numCache></c:numRef></c:" +
         role + ">";
}

// Positions run on across chart groups: after a bar group of two series, the first series of a
// following line group is number 2.
cel_chart_series_t* Series(ReadChart& r, uint32_t n) { return cel_chart_series_at(&r.chart, n); }

std::string Hex(const DRGBValue& c) { return chart_test::Hex(c); }

// Each row pairs a plot with the family number and flag bits it must give. Stacked grouping alone
// gives 0x01, and percentStacked keeps that bit too: 0x0B is 0x01 plus one bit for the percentage
// and one for the horizontal direction. Pie and doughnut share family 0, and line and stock share
// family 3.
TEST(XlxChartReader, ChartGroupsSetFamilyAndFlags) {
  struct Case {
    const char* name;
    std::string plot;
    uint32_t family;
    uint8_t flags;
  };
  const std::vector<Case> cases = {
      {"horizontal percent bars",
       "<c:barChart><c:barDir val=\"bar\"/><c:grouping val=\"percentStacked\"/></c:barChart>", 1, 0x0B},
      {"stacked columns", "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"stacked\"/></c:barChart>", 1, 0x01},
      {"3-D area", "<c:area3DChart><c:grouping val=\"standard\"/></c:area3DChart>", 4, 0x04},
      {"bars then a line: the last group decides", "<c:barChart><c:barDir val=\"bar\"/></c:barChart><c:lineChart/>", 3, 0},
      {"vary colours as the schema's word", "<c:pieChart><c:varyColors val=\"true\"/></c:pieChart>", 0, 0x20},
      {"vary colours off", "<c:pieChart><c:varyColors val=\"false\"/></c:pieChart>", 0, 0},
      {"vary colours as a number", "<c:doughnutChart><c:varyColors val=\"1\"/></c:doughnutChart>", 0, 0x20},
      {"vary colours by the schema's default", "<c:pieChart><c:varyColors/></c:pieChart>", 0, 0x20},
      {"high-low lines and up-down bars",
       "<c:stockChart><c:hiLowLines/><c:upDownBars><c:gapWidth val=\"100\"/></c:upDownBars></c:stockChart>", 3, 0x10},
      {"a radar chart is read like any other", "<c:radarChart/>", 5, 0},
  };
  for (const Case& c : cases) {
    ReadChart r(Plot(c.plot));
    // An ASSERT leaves the whole test, so the remaining rows are not tried once a read fails. The
    // fields of a failed read would say nothing useful.
    ASSERT_EQ(r.rc, NO_ERROR) << c.name;
    EXPECT_EQ(r.chart.family, c.family) << c.name;
    // The mask keeps the comparison to the low six bits, which are the ones the table describes. A
    // higher bit set by the reader does not fail a row.
    EXPECT_EQ(r.chart.flags & 0x3F, c.flags) << c.name;
  }
  // The stored gap runs against the written one: by the formula below, a gapWidth of 500 would
  // give 0 and a gapWidth of 0 would give 300.
  ReadChart stock(Plot("<c:stockChart><c:upDownBars><c:gapWidth val=\"100\"/></c:upDownBars></c:stockChart>"));
  EXPECT_EQ(stock.chart.has_drop_bars, 1);
  EXPECT_EQ(stock.chart.drop_bar_gap, 240);  // (500 - 100) x 300 / 500
  // High-low lines without a line (LibreOffice gives every line chart such) leave a line chart one of
  // lines; a stock chart keeps them.
  const std::string hidden_lines = "<c:hiLowLines><c:spPr><a:ln><a:noFill/></a:ln></c:spPr></c:hiLowLines>";
  ReadChart hidden(Plot("<c:lineChart>" + hidden_lines + "</c:lineChart>"));
  EXPECT_EQ(hidden.chart.flags & CHART_HILO, 0);
  // The line's format is still read when the flag stays off. Pattern 5 is what an outline of
  // a:noFill gives, here as for the plot frame in ShapePropertiesAndColours.
  EXPECT_EQ(hidden.chart.hilo_line.pattern, 5);
  ReadChart stock_hidden(Plot("<c:stockChart>" + hidden_lines + "</c:stockChart>"));
  EXPECT_EQ(stock_hidden.chart.flags & CHART_HILO, CHART_HILO);
  // High-low lines without any shape properties count as visible, so the line chart gets the flag.
  // Absent properties must not be taken for a:noFill.
  ReadChart shown(Plot("<c:lineChart><c:hiLowLines/></c:lineChart>"));
  EXPECT_EQ(shown.chart.flags & CHART_HILO, CHART_HILO);
}

// Inside a chart group these elements refer to axes. Inside an axis the same element gives the
// axis its own id, and the reader joins the two by number.
std::string Ids(std::initializer_list<int> ids) {
  std::string out;
  for (int id : ids) out += "<c:axId val=\"" + std::to_string(id) + "\"/>";
  return out;
}

// A combination chart keeps each group's type and series; the axes its first group does not name are
// the secondary ones, and so is every group that names one. A plot of one group keeps no groups.
TEST(XlxChartReader, CombinationChartsKeepEachGroup) {
  // Two stacked series on axes 1 and 2. This group comes first, so it decides which axes are the
  // primary ones.
  const std::string bars = "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"stacked\"/><c:varyColors val=\"0\"/>" +
                           Ser("") + Ser("") + "<c:gapWidth val=\"80\"/><c:overlap val=\"100\"/>" + Ids({1, 2}) +
                           "</c:barChart>";
  // Neither gap nor overlap is written here, so the group's values below must be the defaults and
  // not the bars' 80 and 100.
  const std::string line = "<c:lineChart><c:grouping val=\"standard\"/>" + Ser("") + Ids({3, 4}) + "</c:lineChart>";
  // All four axes are written, in the order of the expected arrays below. Axis 3 is deleted with
  // the value 1, while axis 4 carries c:delete with the value 0, which must leave it visible.
  const std::string axes = "<c:catAx><c:axId val=\"1\"/></c:catAx><c:valAx><c:axId val=\"2\"/></c:valAx>"
                           "<c:catAx><c:axId val=\"3\"/><c:delete val=\"1\"/></c:catAx>"
                           "<c:valAx><c:axId val=\"4\"/><c:delete val=\"0\"/></c:valAx>";
  ReadChart r(Plot(bars + line + axes));
  ASSERT_EQ(r.rc, NO_ERROR);
  // The chart's own family comes from the last group, the line, although the stacked flag set by
  // the bars before it is kept.
  EXPECT_EQ(r.chart.family, uint32_t{CHART_FAMILY_LINE});
  EXPECT_EQ(r.chart.flags & 0x3F, CHART_STACKED) << "the chart keeps what any group sets";
  ASSERT_EQ(r.chart.group_count, 2u);
  const cel_chart_group_t& g0 = r.chart.groups[0];
  const cel_chart_group_t& g1 = r.chart.groups[1];
  EXPECT_EQ(g0.family, uint32_t{CHART_FAMILY_BAR});
  EXPECT_EQ(g0.flags, CHART_STACKED);
  EXPECT_EQ(g0.gap, 80);
  EXPECT_EQ(g0.overlap, 100);
  EXPECT_EQ(g0.secondary, 0);
  EXPECT_EQ(g1.family, uint32_t{CHART_FAMILY_LINE});
  EXPECT_EQ(g1.flags, 0) << "the line is not stacked";
  EXPECT_EQ(g1.gap, 150);
  EXPECT_EQ(g1.overlap, 0);
  EXPECT_EQ(g1.secondary, 1);
  ASSERT_EQ(cel_chart_series_count(&r.chart), 3u);
  // The series keep document order, and each holds the position of its group in groups: two from
  // the bars, then one from the line.
  EXPECT_EQ(Series(r, 0)->group, 0);
  EXPECT_EQ(Series(r, 1)->group, 0);
  EXPECT_EQ(Series(r, 2)->group, 1);
  ASSERT_EQ(cel_chart_axis_count(&r.chart), 4u);
  // Axes 1 and 2 are named by the first group and stay primary. Axes 3 and 4 are not, so they are
  // secondary.
  const uint8_t secondary[] = {0, 0, 1, 1};
  const uint8_t shown[] = {AXIS_LINE, AXIS_LINE, 0, AXIS_LINE};
  for (uint32_t a = 0; a < 4; ++a) {
    EXPECT_EQ(cel_chart_axis_at(&r.chart, a)->secondary, secondary[a]) << a;
    // The mask leaves the line bit alone, so grid or other bits of show cannot disturb the check
    // for a deleted axis.
    EXPECT_EQ(cel_chart_axis_at(&r.chart, a)->show & AXIS_LINE, shown[a]) << a;
  }
  struct Case {
    const char* name;
    std::string plot;
    // The expected group_count. It is 0 for a plot of one group, whose type is then held by the
    // chart itself.
    uint32_t groups;
    uint8_t line_secondary;
  };
  const std::string shared_line = "<c:lineChart>" + Ser("") + Ids({1, 2}) + "</c:lineChart>";
  // Nine groups of one series each, one more than the eight that are kept. No axes are written for
  // this plot.
  std::string nine;
  for (int g = 0; g < 9; ++g) nine += "<c:lineChart>" + Ser("") + Ids({1, 2}) + "</c:lineChart>";
  // In the third row the bars name no axes, so there are no primary ids to compare with, and the
  // line stays primary although it names 3 and 4.
  const std::vector<Case> cases = {
      {"one group", bars + axes, 0, 0},
      {"a line on the same axes", bars + shared_line + axes, 2, 0},
      {"a first group naming no axes", "<c:barChart>" + Ser("") + "</c:barChart>" + line + axes, 2, 0},
      {"nine groups share the last of eight", nine, 8, 0},
  };
  for (const Case& c : cases) {
    ReadChart other(Plot(c.plot));
    ASSERT_EQ(other.rc, NO_ERROR) << c.name;
    EXPECT_EQ(other.chart.group_count, c.groups) << c.name;
    // A plot of one group stores no groups, so the second entry may be looked at only when the
    // count says it exists.
    if (c.groups > 1) EXPECT_EQ(other.chart.groups[1].secondary, c.line_secondary) << c.name;
    const uint32_t n = cel_chart_series_count(&other.chart);
    // The ninth group adds no entry, but its series is kept and joins the last one. Nine series
    // make n 9, and the series at position 8 must report group 7.
    if (c.groups == 8) EXPECT_EQ(Series(other, n - 1)->group, 7) << c.name;
    // Plots of two groups are left out because their axes may be secondary. The row of one group
    // is the telling one: its axes 3 and 4 are not named by the bars, yet they must stay primary
    // since there is no second group.
    for (uint32_t a = 0; c.groups != 2 && a < cel_chart_axis_count(&other.chart); ++a) {
      EXPECT_EQ(cel_chart_axis_at(&other.chart, a)->secondary, 0) << c.name << " " << a;
    }
  }
}

// A gap width is held within 0 to 500, so 600 becomes 500 and -5 becomes 0, and a missing one is
// 150. Overlap defaults to 0 and accepts both -100 and 100. Blanks read as 0 for gap or nothing, 1
// for span and 2 for zero.
TEST(XlxChartReader, GapOverlapAndBlanks) {
  struct Case {
    std::string group;
    std::string chart;
    int16_t gap;
    int16_t overlap;
    uint32_t blanks;
  };
  const std::vector<Case> cases = {
      {"<c:gapWidth val=\"600\"/>", "", 500, 0, 0},
      {"<c:gapWidth val=\"-5\"/>", "", 0, 0, 0},
      {"", "", 150, 0, 0},
      {"<c:overlap val=\"-100\"/>", "<c:dispBlanksAs val=\"span\"/>", 150, -100, 1},
      {"<c:overlap val=\"100\"/>", "<c:dispBlanksAs val=\"zero\"/>", 150, 100, 2},
      {"<c:gapWidth val=\"70\"/>", "<c:dispBlanksAs val=\"gap\"/>", 70, 0, 0},
  };
  for (const Case& c : cases) {
    // c:dispBlanksAs follows the plot area as a child of c:chart, so this part cannot be built
    // with Plot.
    ReadChart r(Part("<c:plotArea><c:barChart>" + c.group + "</c:barChart></c:plotArea>" + c.chart));
    ASSERT_EQ(r.rc, NO_ERROR) << c.group;
    EXPECT_EQ(r.chart.gap, c.gap) << c.group;
    EXPECT_EQ(r.chart.overlap, c.overlap) << c.group;
    EXPECT_EQ(r.chart.blanks_as, c.blanks) << c.chart;
  }
}

TEST(XlxChartReader, AxesTakeTheirKindsInOrder) {
  struct Case {
    std::string plot;
    std::vector<uint32_t> kinds;
  };
  // A scatter chart has two value axes, and their order alone decides: the first takes kind 0,
  // which a category or date axis takes elsewhere, and the second takes kind 1. The series axis in
  // the last row adds no axis at all.
  const std::vector<Case> cases = {
      {"<c:scatterChart/><c:valAx/><c:valAx/>", {0, 1}},
      {"<c:barChart/><c:catAx/><c:valAx/>", {0, 1}},
      {"<c:lineChart/><c:dateAx/><c:valAx/><c:serAx/>", {0, 1}},
  };
  for (const Case& c : cases) {
    ReadChart r(Plot(c.plot));
    ASSERT_EQ(r.rc, NO_ERROR);
    std::vector<uint32_t> kinds;
    for (uint32_t k = 0; k < cel_chart_axis_count(&r.chart); ++k) kinds.push_back(cel_chart_axis_at(&r.chart, k)->type);
    // Comparing whole vectors checks the number of axes as well as their order, so an extra axis
    // fails too.
    EXPECT_EQ(kinds, c.kinds) << c.plot;
  }
  // The title stands after c:majorUnit here, later than the schema places it, and must still be
  // read. Minor unit and crossing point are left out on purpose for the flag check below.
  ReadChart scaled(Plot("<c:barChart/><c:valAx><c:scaling><c:max val=\"40\"/><c:min val=\"-2.5\"/></c:scaling>"
                        "<c:majorGridlines/><c:numFmt formatCode=\"0.0%\" sourceLinked=\"0\"/><c:majorUnit val=\"5\"/>"
                        "<c:title><c:tx><c:rich><a:p><a:r><a:t>Units</a:t></a:r></a:p></c:rich></c:tx></c:title>"
                        "</c:valAx>"));
  const cel_chart_axis_t* axis = cel_chart_axis_at(&scaled.chart, 0);
  ASSERT_NE(axis, nullptr);
  // Exact comparison is sound here because -2.5, 40 and 5 have exact binary values.
  EXPECT_EQ(axis->min, -2.5);
  EXPECT_EQ(axis->max, 40);
  EXPECT_EQ(axis->major_unit, 5);
  // Each written limit or unit clears its own automatic bit. Minimum, maximum and major unit are
  // given, so just the bits for the minor unit and the crossing remain.
  EXPECT_EQ(axis->scale_flags, AXIS_AUTO_MINOR | AXIS_AUTO_CROSS);
  EXPECT_EQ(axis->show, AXIS_LINE | AXIS_MAJOR_GRID);
  EXPECT_EQ(chart_test::Utf8(axis->number_format), "0.0%");
  EXPECT_EQ(chart_test::Utf8(axis->title.text), "Units");
}

TEST(XlxChartReader, SeriesValuesNamesAndErrorBars) {
  ReadChart gaps(Plot("<c:barChart>" +
                      Ser(Points("val", "<c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>1.5</c:v></c:pt>"
                                        "<c:pt idx=\"2\"><c:v>-4</c:v></c:pt>")) +
                      "</c:barChart>"));
  ASSERT_EQ(gaps.rc, NO_ERROR);
  // The count is 3 but only points 0 and 2 are written. The missing point 1 must keep its place as
  // an empty entry, otherwise -4 would move up to the second category.
  EXPECT_EQ(chart_test::Points(find_data_from_role(Series(gaps, 0), CHART_ROLE_Y)), "1.5,,-4");

  ReadChart named(Plot("<c:lineChart>" +
                       Ser("<c:tx><c:strRef><c:f>B1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
                           "<c:v>North&#10;side</c:v></c:pt></c:strCache></c:strRef></c:tx>") +
                       "</c:lineChart>"));
  ASSERT_EQ(named.rc, NO_ERROR);
  cel_chart_series_t* s = Series(named, 0);
  // The character reference &#10; is a line break inside the cached name. A series name is one
  // line, so the break becomes a space, both in the title and in the label data checked next.
  EXPECT_EQ(chart_test::Utf8(s->title.text), "North side");
  EXPECT_EQ(chart_test::Points(find_data_from_role(s, CHART_ROLE_LABEL)), "North side");
  EXPECT_EQ(s->title.has_formula, 1);
  EXPECT_EQ(s->show_lines, 1u);

  struct Case {
    const char* direction;
    std::vector<uint16_t> roles;
  };
  // Without c:errDir the bars of this scatter series are read as horizontal, the same as for an
  // explicit x. The plus side is a reference without a cache and the minus side a literal list,
  // and both must give a data entry.
  for (const Case& c : std::vector<Case>{{"", {CHART_ROLE_X_PLUS, CHART_ROLE_X_MINUS}},
                                         {"<c:errDir val=\"y\"/>", {CHART_ROLE_Y_PLUS, CHART_ROLE_Y_MINUS}},
                                         {"<c:errDir val=\"x\"/>", {CHART_ROLE_X_PLUS, CHART_ROLE_X_MINUS}}}) {
    ReadChart bars(Plot("<c:scatterChart>" +
                        Ser(std::string("<c:errBars>") + c.direction +
                            "<c:errValType val=\"cust\"/><c:plus><c:numRef><c:f>C1:C3</c:f></c:numRef></c:plus>"
                            "<c:minus><c:numLit><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>2</c:v></c:pt></c:numLit>"
                            "</c:minus><c:val val=\"1\"/></c:errBars>") +
                        "</c:scatterChart>"));
    ASSERT_EQ(bars.rc, NO_ERROR) << c.direction;
    std::vector<uint16_t> roles;
    const cel_chart_series_t* series = Series(bars, 0);
    // The whole data array is walked instead of asking for a role, so an entry too many fails as
    // well. The c:val beside the custom amounts must not add one.
    for (uint32_t k = 0; k < series->data.count; ++k) {
      roles.push_back(static_cast<const cel_chart_data_t*>(xls_array_slot(&series->data, k))->role);
    }
    EXPECT_EQ(roles, c.roles) << c.direction;
  }
}

// A column holds 65536 points, with indexes 0 to 65535. A count of 65537 is refused before any
// point is seen, and an index must be below the count, so index 2 of 2 fails. A part of a point
// that is missing gives a different error from a number out of range.
TEST(XlxChartReader, DamagedValuesEndTheRead) {
  struct Case {
    const char* name;
    std::string cache;
    BrmResult rc;
  };
  const std::vector<Case> cases = {
      {"more points than a column holds", "<c:ptCount val=\"65537\"/>", generalErrUnknownError},
      {"a point past the count", "<c:ptCount val=\"2\"/><c:pt idx=\"2\"><c:v>1</c:v></c:pt>", generalErrUnknownError},
      {"a point without a value", "<c:ptCount val=\"2\"/><c:pt idx=\"1\"></c:pt>", generalErrItemNotFound},
      {"a point without an index", "<c:ptCount val=\"2\"/><c:pt><c:v>1</c:v></c:pt>", generalErrItemNotFound},
      {"a whole column of points", "<c:ptCount val=\"65536\"/><c:pt idx=\"65535\"><c:v>7</c:v></c:pt>", NO_ERROR},
  };
  for (const Case& c : cases) {
    ReadChart r(Plot("<c:barChart>" + Ser(Points("val", c.cache)) + "</c:barChart>"));
    EXPECT_EQ(r.rc, c.rc) << c.name;
  }
  // The text ends with three elements and the root still open. The test asks for some error and
  // leaves open which one.
  ReadChart cut(kOpen + std::string("<c:chart><c:plotArea><c:barChart>"));
  EXPECT_NE(cut.rc, NO_ERROR);
  // Well-formed XML with a root other than chartSpace must be reported as an item not found, not
  // read as an empty chart.
  ReadChart other("<worksheet/>");
  EXPECT_EQ(other.rc, generalErrItemNotFound);
}

TEST(XlxChartReader, ShapePropertiesAndColours) {
  // Put after a fill, this outline shows whether the reader left the colour element at the right
  // end tag. If it stopped too early or too late, the frame would keep its default 000000 instead
  // of FF0000.
  const std::string kRedOutline = "<a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>";
  struct Case {
    const char* name;
    std::string properties;
    uint32_t fill;
    std::string fill_colour;
    uint16_t pattern;
    std::string line_colour;
  };
  // Percentages are in thousandths. The gradient's middle stop is ignored, and 255 / 2 is cut to
  // 127, hence 7F007F. Hue 7200000 is 120 degrees in 60000ths, pure green. C0 is 192, and half is
  // 96, or 60. For scRGB, 80% of 255 is 204, and half of that is 102, or 66. A scheme colour
  // without callbacks starts as black, which a full lumOff lifts to white.
  const std::vector<Case> cases = {
      {"an outline of no fill", "<a:ln><a:noFill/></a:ln>", 0, "FFFFFF", 5, "000000"},
      {"a solid fill and a dashed outline",
       "<a:solidFill><a:srgbClr val=\"336699\"/></a:solidFill><a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/>"
       "</a:solidFill><a:prstDash val=\"dash\"/></a:ln>",
       2, "336699", 1, "FF0000"},
      {"another dash name is solid", "<a:ln><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
                                     "<a:prstDash val=\"sysDot\"/></a:ln>", 0, "FFFFFF", 0, "00FF00"},
      {"a gradient: first stop and furthest stop, half and half",
       "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"50000\"><a:srgbClr "
       "val=\"00FF00\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst></a:gradFill>",
       2, "7F007F", 0, "000000"},
      {"a gradient without a first stop blends with black",
       "<a:gradFill><a:gsLst><a:gs pos=\"100000\"><a:srgbClr val=\"FFFFFF\"/></a:gs></a:gsLst></a:gradFill>", 2,
       "7F7F7F", 0, "000000"},
      {"an HSL green", "<a:solidFill><a:hslClr hue=\"7200000\" sat=\"100000\" lum=\"50000\"/></a:solidFill>", 2,
       "00FF00", 0, "000000"},
      {"a scheme colour without callbacks", "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>", 2, "000000",
       0, "000000"},
      {"a system colour by its last value", "<a:solidFill><a:sysClr val=\"window\" lastClr=\"FFFFF0\"/></a:solidFill>",
       2, "FFFFF0", 0, "000000"},
      {"a darkened colour", "<a:solidFill><a:srgbClr val=\"C0C0C0\"><a:lumMod val=\"50000\"/></a:srgbClr></a:solidFill>",
       2, "606060", 0, "000000"},
      // Writers choose their own prefix for DrawingML; the outline after the fill must still be read.
      {"an scRGB colour and its transform under another prefix",
       "<a:solidFill><d:scrgbClr xmlns:d=\"http://schemas.openxmlformats.org/drawingml/2006/main\" r=\"80000\" "
       "g=\"80000\" b=\"80000\"><d:lumMod val=\"50000\"/></d:scrgbClr></a:solidFill>" + kRedOutline,
       2, "666666", 0, "FF0000"},
      {"a transform under another prefix", "<a:solidFill><a:srgbClr val=\"C0C0C0\"><d:lumMod val=\"50000\"/>"
       "</a:srgbClr></a:solidFill>" + kRedOutline, 2, "606060", 0, "FF0000"},
      {"a scheme colour under another prefix", "<d:solidFill><d:schemeClr val=\"accent1\"><d:lumOff val=\"100000\"/>"
       "</d:schemeClr></d:solidFill>" + kRedOutline, 2, "FFFFFF", 0, "FF0000"},
  };
  for (const Case& c : cases) {
    // Shape properties directly under c:plotArea belong to the plot area. Its fill goes to
    // plot_area and its outline to plot_frame, which is why one element is checked in two places.
    ReadChart r(Plot("<c:barChart/><c:spPr>" + c.properties + "</c:spPr>"));
    ASSERT_EQ(r.rc, NO_ERROR) << c.name;
    EXPECT_EQ(r.chart.plot_area.fill, c.fill) << c.name;
    EXPECT_EQ(Hex(r.chart.plot_area.fore), c.fill_colour) << c.name;
    EXPECT_EQ(r.chart.plot_frame.pattern, c.pattern) << c.name;
    EXPECT_EQ(Hex(r.chart.plot_frame.colour), c.line_colour) << c.name;
  }
}

// A marker's size is stored as twenty times the written one, so 7 becomes 140, and a missing size
// gives 60. A formatted point overrides the series, and other points fall back to the series' own
// format.
TEST(XlxChartReader, MarkersAndPointFormats) {
  const std::string both = "<c:spPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill><a:ln><a:solidFill>"
                           "<a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln></c:spPr>";
  // openpyxl gives a marker's shape properties a dash style alone.
  const std::string dash_only = "<c:spPr><a:ln><a:prstDash val=\"solid\"/></a:ln></c:spPr>";
  const std::string fill_only = "<c:spPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></c:spPr>";
  struct Case {
    std::string marker;
    uint32_t symbol;
    uint32_t size;
    // Set for a marker element that says nothing at all. It is separate from automatic_colours,
    // which can hold when the symbol and size were chosen explicitly.
    uint8_t automatic;
    std::string colour;
    bool automatic_colours;  // symbol and size set, colours the series' own
  };
  // The symbol decides which colour counts. A square takes the fill, 0000FF, while an x consists
  // of strokes and takes the outline, FF0000. That is why a fill alone colours a triangle but
  // leaves an x with automatic colours.
  const std::vector<Case> cases = {
      {"<c:symbol val=\"x\"/><c:size val=\"7\"/>" + both, 4, 140, 0, "FF0000", false},
      {"<c:symbol val=\"square\"/>" + both, 1, 60, 0, "0000FF", false},
      {"<c:symbol val=\"none\"/>", 0, 0, 0, "000000", true},
      {"", 0, 60, 1, "000000", true},
      {"<c:symbol val=\"triangle\"/><c:size val=\"7\"/>" + dash_only, 3, 140, 0, "FFFFFF", true},
      {"<c:symbol val=\"triangle\"/>" + fill_only, 3, 60, 0, "0000FF", false},
      {"<c:symbol val=\"x\"/>" + fill_only, 4, 60, 0, "000000", true},
  };
  for (const Case& c : cases) {
    ReadChart r(Plot("<c:lineChart>" + Ser("<c:marker>" + c.marker + "</c:marker>") + "</c:lineChart>"));
    ASSERT_EQ(r.rc, NO_ERROR) << c.marker;
    const auto* m = static_cast<const cel_chart_marker_format_t*>(xls_array_slot(&Series(r, 0)->marker_formats, 0));
    // A c:marker directly under the series is stored as a format for the whole series, not for
    // point 0.
    EXPECT_EQ(m->point, kChartWholeSeries);
    EXPECT_EQ(m->symbol, c.symbol) << c.marker;
    EXPECT_EQ(m->size, c.size) << c.marker;
    EXPECT_EQ(m->automatic, c.automatic) << c.marker;
    EXPECT_EQ(Hex(m->fore), c.colour) << c.marker;
    EXPECT_EQ((m->format_flags & CHART_MARKER_AUTOMATIC_COLOURS) != 0, c.automatic_colours) << c.marker;
  }
  ReadChart points(Plot("<c:barChart>" +
                        Ser("<c:spPr><a:solidFill><a:srgbClr val=\"111111\"/></a:solidFill></c:spPr>"
                            "<c:dPt><c:idx val=\"3\"/><c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
                            "</c:spPr></c:dPt>") +
                        "</c:barChart>"));
  ASSERT_EQ(points.rc, NO_ERROR);
  const cel_chart_series_t* s = Series(points, 0);
  // Point 3 has a format of its own and gives red. Point 1 has none, so the lookup falls back to
  // the series' 111111.
  EXPECT_EQ(Hex(cel_chart_series_area_format(&points.chart, s, 3)->fore), "FF0000");
  EXPECT_EQ(Hex(cel_chart_series_area_format(&points.chart, s, 1)->fore), "111111");
  // A point's format without the series' own: the other points keep the automatic colours, and what
  // the point leaves out (its outline) stays automatic too.
  ReadChart alone(Plot("<c:barChart>" +
                       Ser("<c:dPt><c:idx val=\"2\"/><c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
                           "</c:spPr></c:dPt>") +
                       "</c:barChart>"));
  ASSERT_EQ(alone.rc, NO_ERROR);
  const cel_chart_series_t* a = Series(alone, 0);
  EXPECT_EQ(Hex(cel_chart_series_area_format(&alone.chart, a, 2)->fore), "FF0000");
  EXPECT_EQ(cel_chart_series_area_format(&alone.chart, a, 2)->format_flags & CHART_FORMAT_AUTOMATIC, 0);
  // Fallback without a series format must end at an automatic one. Were point 2's red taken as the
  // series format, all bars would turn red.
  EXPECT_NE(cel_chart_series_area_format(&alone.chart, a, 0)->format_flags & CHART_FORMAT_AUTOMATIC, 0);
  EXPECT_NE(cel_chart_series_line_format(&alone.chart, a, 2)->format_flags & CHART_FORMAT_AUTOMATIC, 0);
  ReadChart whole(Plot("<c:barChart>" + Ser("<c:dPt><c:idx val=\"65535\"/></c:dPt>") + "</c:barChart>"));
  // Index 65535 is refused for a point's format, although a cached value may carry that same
  // index, as the last row of DamagedValuesEndTheRead shows.
  EXPECT_EQ(whole.rc, generalErrUnknownError);
}

TEST(XlxChartReader, Titles) {
  struct Case {
    const char* name;
    std::string title;
    std::string text;
    bool formula;
    std::string colour;
  };
  // Paragraphs are joined by a line break and runs by nothing, so Sa and les give Sales. The title
  // from a cell keeps its cached text, but its formula names a sheet, which cannot be resolved
  // without a workbook, so no formula is expected.
  const std::vector<Case> cases = {
      {"two paragraphs are two lines",
       "<c:tx><c:rich><a:p><a:r><a:t>Q1</a:t></a:r></a:p><a:p><a:r><a:t>2009</a:t></a:r></a:p></c:rich></c:tx>",
       "Q1\n2009", false, "000000"},
      {"runs join, the first run's colour counts",
       "<c:tx><c:rich><a:p><a:r><a:rPr><a:solidFill><a:srgbClr val=\"C00000\"/></a:solidFill></a:rPr><a:t>Sa</a:t>"
       "</a:r><a:r><a:rPr><a:solidFill><a:srgbClr val=\"00C000\"/></a:solidFill></a:rPr><a:t>les</a:t></a:r></a:p>"
       "</c:rich></c:tx>",
       "Sales", false, "C00000"},
      {"a title from a cell", "<c:tx><c:strRef><c:f>Data!$B$1</c:f><c:strCache><c:pt idx=\"0\"><c:v>North</c:v>"
                              "</c:pt></c:strCache></c:strRef></c:tx>", "North", false, "000000"},
      {"an automatic title", "<c:overlay val=\"0\"/>", "", false, "000000"},
  };
  for (const Case& c : cases) {
    // The title is a child of c:chart and stands before the plot area, which may be empty.
    ReadChart r(Part("<c:title>" + c.title + "</c:title><c:plotArea/>"));
    ASSERT_EQ(r.rc, NO_ERROR) << c.name;
    EXPECT_EQ(chart_test::Utf8(r.chart.title.text), c.text) << c.name;
    EXPECT_EQ(r.chart.title.has_formula != 0, c.formula) << c.name;
    EXPECT_EQ(Hex(r.chart.title.colour), c.colour) << c.name;
  }
}

// Stands in for a workbook theme. Names other than accent1 get a dark grey, so a lookup under the
// wrong name shows up in the colour.
BrmResult Accents(void*, const char* name, DRGBValue* out) {
  *out = std::string(name) == "accent1" ? DRGBValue{255, 0x4F, 0x81, 0xBD} : DRGBValue{255, 0x20, 0x20, 0x20};
  return NO_ERROR;
}

TEST(XlxChartReader, StandAloneChartsTakeTheirStyleColours) {
  const cel_chart_callbacks callbacks{nullptr, Accents, nullptr, nullptr};
  // The series has no shape properties, so its colour can come only from the chart style through
  // the callback. A second c:style sits in the fallback of an alternate content block, as a
  // further place where writers put it.
  ReadChart r(kOpen + std::string("<c:style val=\"2\"/><mc:AlternateContent><mc:Fallback><c:style val=\"3\"/>"
                                  "</mc:Fallback></mc:AlternateContent><c:chart><c:plotArea><c:barChart>") +
                  Ser("<c:val><c:numRef><c:f>Sheet1!$B$2:$B$4</c:f></c:numRef></c:val>") +
                  "</c:barChart></c:plotArea></c:chart></c:chartSpace>",
              &callbacks);
  ASSERT_EQ(r.rc, NO_ERROR);
  EXPECT_EQ(r.chart.sheet, nullptr);
  const cel_chart_series_t* s = Series(r, 0);
  EXPECT_EQ(s->has_y_formula, 0) << "no sheet names the formula's sheet";
  // The style colour is stored as an area format of the series. Without one the lookup below would
  // have no style colour to return.
  ASSERT_NE(s->area_formats.count, 0u);
  EXPECT_EQ(Hex(cel_chart_series_area_format(&r.chart, s, kChartWholeSeries)->fore), "4F81BD");
}

// openpyxl writes a dashed series as an outline naming only its dash style: the colour stays
// automatic (and the chart style's), the dash is kept. A solid style or a given fill is no dash of
// an automatic line.
TEST(XlxChartReader, ADashStyleAloneKeepsTheAutomaticColour) {
  // The callback gives accent1 a colour that is not a default, so a styled line can be told from
  // one that was merely left automatic.
  const cel_chart_callbacks callbacks{nullptr, Accents, nullptr, nullptr};
  struct Case {
    const char* name;
    std::string outline;
    bool automatic;
    // True when the line's colour is automatic but its dash was written. A solid dash style does
    // not count, and a line with its own colour needs no such mark because its whole format is
    // explicit.
    bool own_pattern;
    uint16_t pattern;
  };
  const std::vector<Case> cases = {
      {"a dash", "<a:ln><a:prstDash val=\"dash\"/></a:ln>", true, true, 1},
      {"a dot", "<a:ln><a:prstDash val=\"dot\"/></a:ln>", true, true, 2},
      {"a dash and a dot", "<a:ln><a:prstDash val=\"dashDot\"/></a:ln>", true, true, 3},
      {"solid", "<a:ln><a:prstDash val=\"solid\"/></a:ln>", true, false, 0},
      {"a coloured dash", "<a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln>",
       false, false, 1},
  };
  for (const Case& c : cases) {
    const std::string series = Ser("<c:spPr>" + c.outline + "</c:spPr>");
    ReadChart plain(Plot("<c:lineChart>" + series + "</c:lineChart>"));
    ASSERT_EQ(plain.rc, NO_ERROR) << c.name;
    // Point 0 has no format of its own, so this returns the format of the series.
    const cel_chart_line_format_t* line = cel_chart_series_line_format(&plain.chart, Series(plain, 0), 0);
    EXPECT_EQ((line->format_flags & CHART_FORMAT_AUTOMATIC) != 0, c.automatic) << c.name;
    EXPECT_EQ((line->format_flags & CHART_FORMAT_OWN_PATTERN) != 0, c.own_pattern) << c.name;
    EXPECT_EQ(line->pattern, c.pattern) << c.name;
    // With a chart style the style's colour takes the automatic line's place, keeping its dash.
    ReadChart styled(kOpen + std::string("<c:style val=\"2\"/>") + "<c:chart><c:plotArea><c:lineChart>" + series +
                         "</c:lineChart></c:plotArea></c:chart></c:chartSpace>",
                     &callbacks);
    ASSERT_EQ(styled.rc, NO_ERROR) << c.name;
    const cel_chart_line_format_t* shown = cel_chart_series_line_format(&styled.chart, Series(styled, 0), 0);
    EXPECT_EQ(shown->pattern, c.pattern) << c.name;
    // The coloured dash keeps its own colour under a style, so the accent is compared for
    // automatic lines alone.
    if (c.automatic) EXPECT_EQ(Hex(shown->colour), "4F81BD") << c.name;
  }
}

// Without prefixes the elements must be matched by local name. The index is 4 while the series is
// the first one, which keeps c:idx and position apart, and the value comes from a literal list
// with no formula.
TEST(XlxChartReader, DefaultNamespacesReadLikePrefixes) {
  ReadChart r("<chartSpace xmlns=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><chart><plotArea>"
              "<barChart><barDir val=\"bar\"/><ser><idx val=\"4\"/><val><numLit><ptCount val=\"1\"/><pt idx=\"0\">"
              "<v>3</v></pt></numLit></val></ser></barChart></plotArea></chart></chartSpace>");
  ASSERT_EQ(r.rc, NO_ERROR);
  EXPECT_EQ(r.chart.flags & CHART_HORIZONTAL, CHART_HORIZONTAL);
  ASSERT_EQ(cel_chart_series_count(&r.chart), 1u);
  EXPECT_EQ(Series(r, 0)->index, 4u);
  EXPECT_EQ(chart_test::Points(find_data_from_role(Series(r, 0), CHART_ROLE_Y)), "3");
}

}  // namespace
