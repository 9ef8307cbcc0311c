/*
 * Checks how chart records in an .xls stream become a cel_chart_t, and which chart types are
 * reported as unsupported. Tests on LibreOffice workbooks go through the document reader first,
 * then read the one chart of the first sheet from its offset in the workbook stream. The other
 * chart tests chain hand-built records into a byte vector, wrap it in an in-memory file and parse
 * it from offset 0 without a sheet. Both holders initialise the chart on a pool before reading and
 * free it in their destructors, so the pool must outlive the chart. A last test drives the
 * reader's state stack directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/chart/ChartReader.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsReadFile.h"
#include "testsupport/TestSupport.h"
#include "testsupport/TestText.h"

namespace {

using officina::test::MemStream;

using officina::test::Narrow;

// Returns the numeric values of one role in stored order. A series without data for the role gives
// an empty vector, because the loop condition tests data before it reads the count. Values of
// other types are skipped, so the result can be shorter than the stored array and positions may
// shift.
std::vector<double> Numbers(const cel_chart_series_t* series, uint16_t role) {
  std::vector<double> out;
  const cel_chart_data_t* data = find_data_from_role(series, role);
  for (uint32_t i = 0; data != nullptr && i < data->values.count; ++i) {
    auto* v = static_cast<const xls_basic_value_t*>(xls_array_access(&data->values, i));
    if (v->type == XLS_VALUE_NUMBER) out.push_back(v->number);
  }
  return out;
}

// A fixture workbook made by LibreOffice (tests/fixtures/make_fixtures.py) with its embedded chart.
struct ChartFixture {
  MemStream file;
  xls_file* wb = nullptr;
  cel_chart_t chart{};
  uint8_t buffer[kBiffRecordBufferSize];
  // Starts as true so that a constructor that returns early also fails the tests that expect a
  // supported chart.
  bool unsupported = true;

  // Google Test's ASSERT macros cannot be used in a constructor, since they return from the
  // function. Failures are therefore recorded with EXPECT, and explicit returns stop the steps
  // that would use a missing workbook or chart.
  explicit ChartFixture(const std::string& kind) {
    std::string path = officina::test::SourceDir() + "/cellarium-engine/chart/tests/fixtures/chart_" + kind + ".xls";
    EXPECT_TRUE(officina::test::ReadFileBytes(path, &file.bytes)) << path;
    xls_pool pool{};
    pool.mem = officina::test::SystemMem();
    pool.document = file.Io(false);
    EXPECT_EQ(NO_ERROR, xls_read_document(&pool, &wb));
    if (wb == nullptr) return;
    xls_sheet_t* sheet = wb->sheets[0];
    EXPECT_EQ(1u, sheet->chart_info.count);
    if (sheet->chart_info.count != 1) return;
    // The chart's offset leads to its BOF record. Both calls below start 20 bytes later, past a
    // four-byte header and the sixteen-byte BIFF8 body, so the first record they meet belongs to
    // the chart's content.
    uint32_t bof = sheet->charts[0];
    cel_chart_init(&chart, &wb->pool);
    EXPECT_EQ(NO_ERROR, cel_xls_read_chart_records(sheet, &wb->pool, wb->stream, bof + 20, buffer, &chart));
    // This is a second pass from the same offset. It takes no chart argument, so its answer does
    // not depend on what the first pass stored, and the record buffer can be reused.
    EXPECT_EQ(NO_ERROR, cel_xls_chart_type_unsupported(sheet, &wb->pool, wb->stream, bof + 20, buffer, &unsupported));
  }
  // The chart was initialised with the workbook's pool, so it has to be freed while the workbook
  // is still open. After a failed load this runs on a zeroed chart and a null workbook.
  ~ChartFixture() {
    xls_free_chart(&chart);
    xls_close(&wb);
  }
};

// The values of series n are Data!B2:B5 or Data!C2:C5; LibreOffice writes no cached values.
void ExpectValues(const ChartFixture& f, uint32_t n) {
  // Rows and columns are zero-based: rows 1 to 4 are sheet rows 2 to 5, and column n + 1 is B for
  // series 0 and C for series 1. A failed ASSERT leaves only this helper, and the calling test
  // goes on.
  const cel_chart_series_t* series = cel_chart_series_at(&f.chart, n);
  ASSERT_EQ(1, series->has_y_formula);
  xls_range_ref_t range{};
  ASSERT_EQ(NO_ERROR, packed_expr_to_range(&series->y_formula, &range));
  EXPECT_EQ(f.wb->sheets[0], range.first.sheet);
  EXPECT_EQ(1, range.first.row);
  EXPECT_EQ(4, range.second.row);
  EXPECT_EQ(int32_t(n + 1), range.first.column);
  EXPECT_EQ(int32_t(n + 1), range.second.column);
}

void ExpectTwoSeries(const ChartFixture& f) {
  // The count is asserted before series 0 and 1 are fetched, so a short list ends the helper
  // instead of being indexed past its end.
  ASSERT_EQ(2u, cel_chart_series_count(&f.chart));
  ExpectValues(f, 0);
  ExpectValues(f, 1);
  EXPECT_EQ(1, cel_chart_series_at(&f.chart, 0)->title.has_formula);
  EXPECT_FALSE(f.unsupported);
}

TEST(ChartReader, BarChartFromLibreOffice) {
  ChartFixture f("bar");
  EXPECT_EQ(uint32_t{CHART_FAMILY_BAR}, f.chart.family);
  // With none of the three bits set, the bars are upright and stand side by side.
  EXPECT_EQ(0, f.chart.flags & (CHART_HORIZONTAL | CHART_STACKED | CHART_PERCENT));
  ExpectTwoSeries(f);
  EXPECT_EQ("Sales bar", Narrow(f.chart.title.text));
  EXPECT_NE(nullptr, find_axis_from_type(&f.chart, CHART_AXIS_VALUE, 0));
  EXPECT_NE(nullptr, find_axis_from_type(&f.chart, CHART_AXIS_CATEGORY, 0));
  // The category formula of a series covers the four quarter names.
  const cel_chart_series_t* north = cel_chart_series_at(&f.chart, 0);
  // Without a formula there is nothing to unpack, so the test stops here. The expected range is
  // A2:A5: column 0, rows 1 to 4.
  ASSERT_EQ(1, north->has_x_formula);
  xls_range_ref_t range{};
  ASSERT_EQ(NO_ERROR, packed_expr_to_range(&north->x_formula, &range));
  EXPECT_EQ(1, range.first.row);
  EXPECT_EQ(4, range.second.row);
  EXPECT_EQ(0, range.first.column);
  EXPECT_EQ(f.wb->sheets[0], range.first.sheet);
}

TEST(ChartReader, LineChartFromLibreOffice) {
  ChartFixture f("line");
  EXPECT_EQ(uint32_t{CHART_FAMILY_LINE}, f.chart.family);
  ExpectTwoSeries(f);
  EXPECT_EQ("Sales line", Narrow(f.chart.title.text));
}

TEST(ChartReader, PieChartFromLibreOffice) {
  ChartFixture f("pie");
  EXPECT_EQ(uint32_t{CHART_FAMILY_PIE}, f.chart.family);
  // One series is enough here, unlike the bar and line charts, which must have exactly two.
  ASSERT_GE(cel_chart_series_count(&f.chart), 1u);
  ExpectValues(f, 0);
  EXPECT_EQ("Sales pie", Narrow(f.chart.title.text));
  EXPECT_NE(0, f.chart.flags & CHART_VARY_COLOURS);
  // A pie has no axes to plot against, and the reader must not supply a value axis as it does for
  // a bar chart without axes.
  EXPECT_EQ(nullptr, find_axis_from_type(&f.chart, CHART_AXIS_VALUE, 0));
  EXPECT_FALSE(f.unsupported);
}

TEST(ChartReader, ScatterChartFromLibreOffice) {
  ChartFixture f("scatter");
  EXPECT_EQ(uint32_t{CHART_FAMILY_SCATTER}, f.chart.family);
  ASSERT_GE(cel_chart_series_count(&f.chart), 1u);
  EXPECT_EQ(1, cel_chart_series_at(&f.chart, 0)->has_y_formula);
  EXPECT_EQ("Sales scatter", Narrow(f.chart.title.text));
  EXPECT_FALSE(f.unsupported);
}

// Chart records built by hand, for what the fixtures do not carry.
struct Records {
  std::vector<uint8_t> bytes;
  // Appends one record: the opcode and the body length as little-endian 16-bit words, then the
  // body. Add(0x1033) gives 33 10 00 00. A body must stay below 65536 bytes to fit the length
  // word. Returning the object lets calls be chained in stream order.
  Records& Add(uint16_t opcode, std::vector<uint8_t> body = {}) {
    bytes.push_back(uint8_t(opcode));
    bytes.push_back(uint8_t(opcode >> 8));
    bytes.push_back(uint8_t(body.size()));
    bytes.push_back(uint8_t(body.size() >> 8));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
};

// Writes each word low byte first, as BIFF stores it, whatever the host's byte order: 150 becomes
// 96 00.
std::vector<uint8_t> U16s(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) {
    out.push_back(uint8_t(w));
    out.push_back(uint8_t(w >> 8));
  }
  return out;
}

// Builds the 14-byte body of a cell number: three words, then the double. The column is what tells
// the chart reader which series the value belongs to; the row stays 0 in these tests. The double
// is copied in host byte order, so the tests assume a little-endian machine.
std::vector<uint8_t> NumberBody(uint16_t column, double v) {
  std::vector<uint8_t> out = U16s({0, column, 0});
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  out.insert(out.end(), b, b + 8);
  return out;
}

// Five doubles and an option word make 42 bytes. Only the minimum, maximum and options vary; the
// three doubles between them stay zero.
std::vector<uint8_t> ValueRangeBody(double min, double max, uint16_t options) {
  std::vector<uint8_t> out;
  for (double v : {min, max, 0.0, 0.0, 0.0}) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
  }
  auto o = U16s({options});
  out.insert(out.end(), o.begin(), o.end());
  return out;
}

// Holds a hand-built stream and the chart read from it. Reading is a separate call so that a test
// can assert on its result, and so that the type check can run on the same stream without a read.
// There is no sheet, hence the null pointer.
struct Synthetic {
  MemStream file;
  brm_io io{};
  xls_pool pool{};
  cel_chart_t chart{};
  uint8_t buffer[kBiffRecordBufferSize];
  explicit Synthetic(const Records& r) {
    file.bytes = r.bytes;
    io = file.Io(false);
    pool.mem = officina::test::SystemMem();
    cel_chart_init(&chart, &pool);
  }
  ~Synthetic() { xls_free_chart(&chart); }
  BrmResult Read() { return cel_xls_read_chart_records(nullptr, &pool, &io, 0, buffer, &chart); }
};

TEST(ChartReader, CachedValuesGoToTheirSeriesAndRole) {
  Records r;
  // In these streams 0x1033 opens the block of the record before it and 0x1034 closes it. The
  // chart's block stays open until the last 0x1034, just before the 0x000A record that ends the
  // stream.
  r.Add(0x1002, std::vector<uint8_t>(16)).Add(0x1033);
  r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x1034);
  r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x1034);
  // The option word 0x0007 sets three bits, which come out as the horizontal, stacked and percent
  // flags checked below.
  r.Add(0x1017, U16s({0, 150, 0x0007}));
  // A 0x1065 record sets the role of the numbers that follow it, 1 for Y here and 2 for X below.
  // The column picks the series, so column 0 collects 1.5 and 2.5 in record order and column 1
  // gets 9.
  r.Add(0x1065, U16s({1})).Add(0x0203, NumberBody(0, 1.5)).Add(0x0203, NumberBody(0, 2.5)).Add(0x0203, NumberBody(1, 9));
  r.Add(0x1065, U16s({2})).Add(0x0203, NumberBody(1, 7));
  r.Add(0x1034).Add(0x000A);
  Synthetic s(r);
  ASSERT_EQ(NO_ERROR, s.Read());
  ASSERT_EQ(2u, cel_chart_series_count(&s.chart));
  EXPECT_EQ((std::vector<double>{1.5, 2.5}), Numbers(cel_chart_series_at(&s.chart, 0), CHART_ROLE_Y));
  EXPECT_EQ((std::vector<double>{9}), Numbers(cel_chart_series_at(&s.chart, 1), CHART_ROLE_Y));
  EXPECT_EQ((std::vector<double>{7}), Numbers(cel_chart_series_at(&s.chart, 1), CHART_ROLE_X));
  // A horizontal 100 % stacked bar chart without axes still gets a value axis.
  EXPECT_EQ(CHART_HORIZONTAL | CHART_PERCENT | CHART_STACKED, s.chart.flags);
  // The stream holds no axis record, so this one axis was added by the reader.
  ASSERT_EQ(1u, cel_chart_axis_count(&s.chart));
  EXPECT_EQ(uint32_t{CHART_AXIS_VALUE}, cel_chart_axis_at(&s.chart, 0)->type);
}

// Error bars and trend lines are series of their own in the file, each naming the series it is
// drawn for (SERPARENT): they are no series of the chart, and the cached values of the file's later
// series still reach theirs. Here: data, error bars of the first, data, a trend line of the second.
TEST(ChartReader, ErrorBarsAndTrendLinesAreNoSeries) {
  Records r;
  r.Add(0x1002, std::vector<uint8_t>(16)).Add(0x1033);
  r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x100D, {0, 0, 1, 0, 'A'}).Add(0x1034);
  // The 0x104A record inside the block marks the series as belonging to another. Its word counts
  // the file's series from 1, with error bars included: 1 is A here, and the 3 further down is B,
  // the third series in the file.
  r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x104A, U16s({1})).Add(0x105B, std::vector<uint8_t>(14)).Add(0x1034);
  r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x100D, {0, 0, 1, 0, 'B'}).Add(0x1034);
  r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x104A, U16s({3})).Add(0x104B, std::vector<uint8_t>(28)).Add(0x1034);
  r.Add(0x1018, U16s({0}));
  // Columns count the file's series, not the chart's. Columns 0 and 2 are A and B and deliver 1
  // and 2; columns 1 and 3 are the error bars and the trend line, and column 4 names no series, so
  // 5, 6 and 8 must vanish.
  r.Add(0x1065, U16s({1})).Add(0x0203, NumberBody(0, 1)).Add(0x0203, NumberBody(1, 5)).Add(0x0203, NumberBody(2, 2));
  r.Add(0x0203, NumberBody(3, 6)).Add(0x0203, NumberBody(4, 8));
  r.Add(0x1034).Add(0x000A);
  Synthetic s(r);
  ASSERT_EQ(NO_ERROR, s.Read());
  ASSERT_EQ(2u, cel_chart_series_count(&s.chart));
  EXPECT_EQ(std::vector<double>{1}, Numbers(cel_chart_series_at(&s.chart, 0), CHART_ROLE_Y));
  EXPECT_EQ(std::vector<double>{2}, Numbers(cel_chart_series_at(&s.chart, 1), CHART_ROLE_Y));
  // B was third in the file but is numbered 1, its place among the series that are kept.
  EXPECT_EQ(1u, cel_chart_series_at(&s.chart, 1)->index);
}

TEST(ChartReader, LogarithmicRangeAndPointFormats) {
  Records r;
  r.Add(0x1002, std::vector<uint8_t>(16)).Add(0x1033);
  // On a logarithmic axis the record stores exponents. The 0 and 3 written here are read back as
  // 10^0 = 1 and 10^3 = 1000.
  r.Add(0x101D, U16s({1})).Add(0x1033).Add(0x101F, ValueRangeBody(0, 3, 0x0020 | 0x1C)).Add(0x1034);
  r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033);
  std::vector<uint8_t> area = {0, 0, 255, 0, 0, 0, 0, 0, 1, 0, 0, 0};  // blue, solid
  std::vector<uint8_t> red = {255, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  // The first word of a 0x1006 record is the point it formats. 0xFFFF stands for the whole series
  // and must come back as kChartWholeSeries; the next record formats point 3 alone.
  r.Add(0x1006, U16s({0xFFFF, 0, 0, 0})).Add(0x1033).Add(0x100A, area).Add(0x1034);
  r.Add(0x1006, U16s({3, 0, 0, 0})).Add(0x1033).Add(0x100A, red).Add(0x1034);
  r.Add(0x1034).Add(0x1034).Add(0x000A);
  Synthetic s(r);
  ASSERT_EQ(NO_ERROR, s.Read());
  cel_chart_axis_t* axis = find_axis_from_type(&s.chart, CHART_AXIS_VALUE, 0);
  ASSERT_NE(nullptr, axis);
  EXPECT_DOUBLE_EQ(1.0, axis->min);
  EXPECT_DOUBLE_EQ(1000.0, axis->max);
  EXPECT_NE(0, axis->scale_flags & AXIS_LOG);
  cel_chart_series_t* series = cel_chart_series_at(&s.chart, 0);
  ASSERT_EQ(2u, series->area_formats.count);
  // Formats keep the order of the stream, so the whole series' format comes first and point 3's
  // second.
  auto* first = static_cast<cel_chart_area_format_t*>(xls_array_access(&series->area_formats, 0));
  auto* second = static_cast<cel_chart_area_format_t*>(xls_array_access(&series->area_formats, 1));
  EXPECT_EQ(kChartWholeSeries, first->point);
  EXPECT_EQ(3, second->point);
  EXPECT_EQ(255, second->fore.red);
  // The pattern word 1 in the record is stored as fill 2. A fill of 0 is what an unformatted band
  // shows in the surface test below.
  EXPECT_EQ(2u, second->fill);
}

TEST(ChartReader, OversizedAndTruncatedRecordsGiveCodes) {
  Records r;
  r.Add(0x1002, std::vector<uint8_t>(16));
  r.bytes.insert(r.bytes.end(), {0x33, 0x10, 0xFF, 0xFF});  // a body over the record limit
  Synthetic s(r);
  // The header announces 65535 bytes. The test asks for this exact code, whereas the cut stream
  // below may fail with any error.
  EXPECT_EQ(generalErrUnknownError, s.Read());
  Records cut;
  // The chart's block is opened and the stream then ends, with neither a closing record nor
  // 0x000A.
  cut.Add(0x1002, std::vector<uint8_t>(16)).Add(0x1033);
  Synthetic t(cut);
  EXPECT_NE(NO_ERROR, t.Read());
}

TEST(ChartReader, RadarAndBubbleChartsAreUnsupported) {
  // The type record stands alone, without a chart block around it, because the type check looks at
  // records and needs no nesting. In the 0x101B record, bit 0 of the last word turns a scatter
  // chart into a bubble chart.
  for (const Records& r : {Records().Add(0x103E, U16s({0})).Add(0x000A),
                           Records().Add(0x101B, U16s({100, 1, 1})).Add(0x000A)}) {
    Synthetic s(r);
    bool unsupported = false;
    ASSERT_EQ(NO_ERROR, cel_xls_chart_type_unsupported(nullptr, &s.pool, &s.io, 0, s.buffer, &unsupported));
    EXPECT_TRUE(unsupported);
  }
}

// A stock chart with volume (four or five series, bars and lines, high-low lines) is not drawn;
// error bars, series of their own in the file, count no series of it.
TEST(ChartReader, StockChartsWithVolumeCountTheirSeriesWithoutErrorBars) {
  // Only 4 or 5 real series give true. The mixed cases tell the two ways of counting apart: 3 with
  // 1 error bar has four series records but counts 3, and 4 with 2 has six but counts 4.
  const struct {
    int series;
    int error_bars;
    bool unsupported;
  } cases[] = {{4, 0, true}, {5, 0, true}, {3, 0, false}, {6, 0, false}, {3, 1, false}, {5, 1, true}, {4, 2, true}};
  for (const auto& c : cases) {
    Records r;
    for (int i = 0; i < c.series; ++i) r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x1034);
    for (int i = 0; i < c.error_bars; ++i) {
      r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x104A, U16s({1})).Add(0x1034);
    }
    // Bars, lines and high-low lines are present in each case, so the series count alone decides
    // the result.
    r.Add(0x1017, U16s({0, 150, 0})).Add(0x1018, U16s({0})).Add(0x101C, U16s({1})).Add(0x000A);
    Synthetic s(r);
    // Seeded with the wrong answer, so a call that leaves the flag untouched fails.
    bool unsupported = !c.unsupported;
    ASSERT_EQ(NO_ERROR, cel_xls_chart_type_unsupported(nullptr, &s.pool, &s.io, 0, s.buffer, &unsupported));
    EXPECT_EQ(unsupported, c.unsupported) << c.series << " series, " << c.error_bars << " error bars";
  }
}

// Twenty bytes: sixteen zeros, a zero word, then the group's order. In the combination test a
// series names its group by this number in a 0x1045 record.
std::vector<uint8_t> ChartFormatBody(uint16_t order) {
  std::vector<uint8_t> out(16);
  const auto words = U16s({0, order});
  out.insert(out.end(), words.begin(), words.end());
  return out;
}

// A surface reads as a surface, drawn flat when seen from straight above; radar charts read as a type
// that is not drawn.
TEST(ChartReader, SurfacesReadAsSurfaces) {
  struct Case {
    const char* name;
    uint16_t type;
    std::vector<uint8_t> options;  // the type record's body
    uint16_t elevation;
    uint32_t family;
    uint8_t three_d;
    uint8_t wireframe;  // a surface whose option bit 0 (filled) is clear
  };
  // Elevation 90 looks straight down and clears CHART_3D, while 15 keeps it. An option word of 0
  // means a wireframe, but a missing one does not: the record cut short must still read as a
  // filled surface.
  const Case cases[] = {{"a 3-D surface", 0x103F, U16s({3}), 15, CHART_FAMILY_SURFACE, CHART_3D, 0},
                        {"a contour chart", 0x103F, U16s({1}), 90, CHART_FAMILY_SURFACE, 0, 0},
                        {"a wireframe", 0x103F, U16s({0}), 15, CHART_FAMILY_SURFACE, CHART_3D, 1},
                        {"a surface record cut short", 0x103F, {}, 15, CHART_FAMILY_SURFACE, CHART_3D, 0},
                        {"a radar chart", 0x103E, U16s({0}), 15, kChartFamilyNotDrawn, CHART_3D, 0}};
  for (const Case& c : cases) {
    Records r;
    r.Add(0x1002, std::vector<uint8_t>(16)).Add(0x1033).Add(0x1014, ChartFormatBody(0)).Add(0x1033);
    // The 3-D record follows the type record within the same group, and its second word is the
    // elevation.
    r.Add(c.type, c.options).Add(0x103A, U16s({0, c.elevation, 30, 100, 100, 150, 0})).Add(0x1034);
    r.Add(0x1034).Add(0x000A);
    Synthetic s(r);
    ASSERT_EQ(NO_ERROR, s.Read()) << c.name;
    EXPECT_EQ(c.family, s.chart.family) << c.name;
    EXPECT_EQ(c.three_d, s.chart.flags & CHART_3D) << c.name;
    EXPECT_EQ(c.wireframe, s.chart.wireframe) << c.name;
    // A chart with one group lists no groups; its type is held by the chart itself.
    EXPECT_EQ(0u, s.chart.group_count) << c.name;
  }
}

// A surface's bands take the point formats of its first series, band k point k's: red for band 0
// and green for band 2; a point beyond the bands, the whole series' format and the second series'
// point formats format no band. A column chart of the same series has no bands.
TEST(ChartReader, SurfaceBandsAreTheFirstSeriesPointFormats) {
  auto solid = [](uint8_t red, uint8_t green, uint8_t blue) {
    return std::vector<uint8_t>{red, green, blue, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  };
  // The two passes differ only in the type record, so a difference in the bands can come only from
  // the type. That record follows the series, so the point formats are read before the type is
  // known.
  for (uint16_t type : {uint16_t{0x103F}, uint16_t{0x1017}}) {
    Records r;
    r.Add(0x1002, std::vector<uint8_t>(16)).Add(0x1033);
    r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033);
    r.Add(0x1006, U16s({0xFFFF, 0, 0, 0})).Add(0x1033).Add(0x100A, solid(0, 0, 255)).Add(0x1034);
    r.Add(0x1006, U16s({0, 0, 0, 0})).Add(0x1033).Add(0x100A, solid(255, 0, 0)).Add(0x1034);
    r.Add(0x1006, U16s({2, 0, 0, 0})).Add(0x1033).Add(0x100A, solid(0, 255, 0)).Add(0x1034);
    // Point 40 lies past the last band and must be dropped without writing outside the array.
    r.Add(0x1006, U16s({40, 0, 0, 0})).Add(0x1033).Add(0x100A, solid(9, 9, 9)).Add(0x1034);
    r.Add(0x1034);
    r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033);
    // Point 1 of the second series is yellow. If it were taken by mistake, band 1 would no longer
    // be empty.
    r.Add(0x1006, U16s({1, 1, 1, 0})).Add(0x1033).Add(0x100A, solid(255, 255, 0)).Add(0x1034);
    r.Add(0x1034);
    r.Add(0x1014, ChartFormatBody(0)).Add(0x1033).Add(type, U16s({1, 0, 0})).Add(0x1034);
    r.Add(0x1034).Add(0x000A);
    Synthetic s(r);
    ASSERT_EQ(NO_ERROR, s.Read()) << type;
    std::vector<std::string> bands;
    // Each band becomes a short text so that one comparison covers them together and a failure is
    // readable: fill 2 with red gives 2:255,0,0, and an unformatted band gives a dash.
    for (const cel_chart_area_format_t& band : s.chart.bands) {
      bands.push_back(band.fill == 0 ? "-" : std::to_string(band.fill) + ":" + std::to_string(band.fore.red) + "," +
                                                 std::to_string(band.fore.green) + "," + std::to_string(band.fore.blue));
    }
    std::vector<std::string> expected(kChartBandLimit, "-");
    if (type == 0x103F) {
      expected[0] = "2:255,0,0";
      expected[2] = "2:0,255,0";
    }
    EXPECT_EQ(bands, expected) << type;
  }
}

// Columns on the primary axes and a line on the secondary ones: each chart group keeps its type,
// the series name their groups, and the axes under the second axis parent are the secondary ones. A
// chart of one group keeps none of that.
TEST(ChartReader, CombinationChartsKeepTheirGroups) {
  const auto chart = [](bool two_groups) {
    Records r;
    r.Add(0x1002, std::vector<uint8_t>(16)).Add(0x1033);
    r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x1045, U16s({0})).Add(0x1034);
    // In the chart with one group the second series names group 0 too, since no group 1 is
    // written.
    r.Add(0x1003, std::vector<uint8_t>(12)).Add(0x1033).Add(0x1045, U16s({two_groups ? uint16_t{1} : uint16_t{0}}));
    r.Add(0x1034);
    r.Add(0x1041, U16s({0, 0, 0, 0, 0, 0, 0, 0, 0})).Add(0x1033);
    r.Add(0x101D, U16s({0})).Add(0x1033).Add(0x1034).Add(0x101D, U16s({1})).Add(0x1033).Add(0x1034);
    // The bar's own block holds a nested one, as LibreOffice writes.
    r.Add(0x1014, ChartFormatBody(0)).Add(0x1033).Add(0x1017, U16s({0, 80, 0x0002})).Add(0x1033).Add(0x1034);
    r.Add(0x1034).Add(0x1034);
    // The second axis parent and its two axes are written in both variants; only the line's group
    // depends on two_groups.
    r.Add(0x1041, U16s({1, 0, 0, 0, 0, 0, 0, 0, 0})).Add(0x1033);
    r.Add(0x101D, U16s({0})).Add(0x1033).Add(0x1034).Add(0x101D, U16s({1})).Add(0x1033).Add(0x1034);
    if (two_groups) r.Add(0x1014, ChartFormatBody(1)).Add(0x1033).Add(0x1018, U16s({0})).Add(0x1034);
    r.Add(0x1034).Add(0x1034).Add(0x000A);
    return r;
  };
  Synthetic s(chart(true));
  ASSERT_EQ(NO_ERROR, s.Read());
  // The chart's own fields mix both groups: the family is that of the line, read last, while the
  // stacked flag comes from the bars. Only the group entries tell them apart.
  EXPECT_EQ(uint32_t{CHART_FAMILY_LINE}, s.chart.family);
  EXPECT_EQ(CHART_STACKED, s.chart.flags & (CHART_STACKED | CHART_PERCENT | CHART_HORIZONTAL));
  ASSERT_EQ(2u, s.chart.group_count);
  EXPECT_EQ(uint32_t{CHART_FAMILY_BAR}, s.chart.groups[0].family);
  EXPECT_EQ(CHART_STACKED, s.chart.groups[0].flags);
  EXPECT_EQ(80, s.chart.groups[0].gap);
  EXPECT_EQ(0, s.chart.groups[0].secondary);
  EXPECT_EQ(uint32_t{CHART_FAMILY_LINE}, s.chart.groups[1].family);
  EXPECT_EQ(0, s.chart.groups[1].flags) << "the line is not stacked";
  EXPECT_EQ(1, s.chart.groups[1].secondary);
  ASSERT_EQ(2u, cel_chart_series_count(&s.chart));
  EXPECT_EQ(0, cel_chart_series_at(&s.chart, 0)->group);
  EXPECT_EQ(1, cel_chart_series_at(&s.chart, 1)->group);
  ASSERT_EQ(4u, cel_chart_axis_count(&s.chart));
  // Axes keep the stream's order, so 0 and 1 come from the first axis parent and 2 and 3 from the
  // second.
  for (uint32_t a = 0; a < 4; ++a) EXPECT_EQ(a >= 2 ? 1 : 0, cel_chart_axis_at(&s.chart, a)->secondary) << a;
  Synthetic one(chart(false));
  ASSERT_EQ(NO_ERROR, one.Read());
  EXPECT_EQ(0u, one.chart.group_count);
  EXPECT_EQ(uint32_t{CHART_FAMILY_BAR}, one.chart.family);
  // The stream still has a second axis parent, yet with a single group no axis may be marked
  // secondary.
  for (uint32_t a = 0; a < cel_chart_axis_count(&one.chart); ++a) EXPECT_EQ(0, cel_chart_axis_at(&one.chart, a)->secondary);
}

TEST(ChartReader, StateStackReadsNoneWhenEmpty) {
  brm_mem mem = officina::test::SystemMem();
  cel_chart_state_stack stack{&mem, 0, nullptr};
  EXPECT_EQ(uint32_t{CHART_STATE_NONE}, stack.cur_state());
  ASSERT_EQ(NO_ERROR, stack.push_state(CHART_STATE_AXIS));
  ASSERT_EQ(NO_ERROR, stack.push_state(CHART_STATE_SERIES));
  EXPECT_EQ(uint32_t{CHART_STATE_SERIES}, stack.cur_state());
  stack.pop_state();
  EXPECT_EQ(uint32_t{CHART_STATE_AXIS}, stack.cur_state());
  stack.pop_state();
  // Two states were pushed, so this third pop meets an empty stack. It must do nothing, leaving
  // the state pointer null and the current state as none.
  stack.pop_state();
  EXPECT_EQ(nullptr, stack.states);
  EXPECT_EQ(uint32_t{CHART_STATE_NONE}, stack.cur_state());
}

}  // namespace
