// The chart model, its series values read from cells, chart descriptions and chart styles, over a
// new workbook whose cells the tests write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/tests/EvalTestStore.h"
#include "cellarium-engine/chart/ChartDescription.h"
#include "cellarium-engine/chart/ChartInsert.h"
#include "cellarium-engine/chart/ChartStyle.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/chart/ChartWriter.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx/XlxColours.h"
#include "testsupport/TestText.h"

namespace {

using save_test::Book;

using officina::test::Narrow;

// Each char becomes one 16-bit unit, so this suits plain ASCII test text only. The appended 0 lets
// data() be passed where a terminated string is expected; the vector must outlive that pointer.
std::vector<uint16_t> Wide(const std::string& text) {
  std::vector<uint16_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// Rows and columns count from 0 and both corners are included, so (1, 1, 4, 3) is B2:D5. The
// corners are stored as given and never put in order, which lets tests hand over reversed ranges
// on purpose.
xls_range_ref_t Range(xls_sheet_t* sheet, int32_t first_row, int32_t first_column, int32_t last_row,
                      int32_t last_column) {
  xls_range_ref_t r{};
  r.first = {sheet, first_row, first_column, 0, 0};
  r.second = {sheet, last_row, last_column, 0, 0};
  return r;
}

// Cached values of a role as text: numbers as integers, texts as they are, "-" for empty.
std::vector<std::string> Values(const cel_chart_series_t* series, uint16_t role) {
  std::vector<std::string> out;
  const cel_chart_data_t* data = find_data_from_role(series, role);
  // A role without a block gives null and so an empty result. A value of a type not tested below
  // adds nothing, so the result can be shorter than the block's count.
  for (uint32_t i = 0; data != nullptr && i < data->values.count; ++i) {
    auto* v = static_cast<const xls_basic_value_t*>(xls_array_access(&data->values, i));
    // The cast drops any fraction, so this text form cannot tell 1.5 from 1; the tests write whole
    // numbers.
    if (v->type == XLS_VALUE_NUMBER) out.push_back(std::to_string(static_cast<int>(v->number)));
    if (v->type == XLS_VALUE_INTEGER) out.push_back(std::to_string(v->integer));
    if (v->type == XLS_VALUE_TEXT) out.push_back(Narrow(v->text));
    if (v->type == XLS_VALUE_EMPTY) out.push_back("-");
  }
  return out;
}

// The formula is written as seen from cell A1 of the sheet. When the conversion fails the answer
// is "(none)", so a comparison fails with a readable text instead of reading a null pointer.
std::string FormulaText(xls_sheet_t* sheet, const xls_packed_expr_t* formula) {
  uint16_t* text = nullptr;
  std::string out = "(none)";
  if (xls_expr_to_input_str(sheet, 0, 0, formula, &text, nullptr) == NO_ERROR) out = Narrow(text);
  // This runs on both paths: text starts as null, and freeing null does nothing.
  std::free(text);
  return out;
}

// Theme colours: accent n is (n, 10 n, 20 n); every other name (20, 30, 40).
BrmResult Theme(void*, const char* name, DRGBValue* out) {
  if (std::strncmp(name, "accent", 6) == 0) {
    // Only the one digit after "accent" is read. The largest, 9, gives 180 for blue, so no channel
    // overflows its 8 bits. Because red equals the accent's number, a test can tell from red alone
    // which accent was picked.
    const uint8_t n = static_cast<uint8_t>(name[6] - '0');
    *out = DRGBValue{0, n, uint8_t(10 * n), uint8_t(20 * n)};
  } else {
    *out = DRGBValue{0, 20, 30, 40};
  }
  return NO_ERROR;
}

// Plays a workbook without a theme: every lookup fails and the output colour is left untouched.
BrmResult NoTheme(void*, const char*, DRGBValue*) { return generalErrNotImplemented; }

// A workbook whose first sheet holds a small table: B1:D1 titles, B2:D5 numbers (row r, column c
// holds 10 r + c).
class ChartBook : public ::testing::Test {
 protected:
  // The book's write calls take the column before the row, the opposite of Range. For c = 1 the
  // title is 'A' + 1 = "B" in B1, and r = 2 then puts 21 in B3. Column A, column E and everything
  // beyond stay empty, and several tests rely on that.
  void SetUp() override {
    ASSERT_EQ(book_.Create(), NO_ERROR);
    sheet_ = book_.Sheet(0);
    for (uint32_t c = 1; c <= 3; ++c) {
      ASSERT_EQ(book_.WriteText(0, c, 0, std::string(1, char('A' + c))), NO_ERROR);
      for (uint32_t r = 1; r <= 4; ++r) ASSERT_EQ(book_.WriteNumber(0, c, r, 10.0 * r + c), NO_ERROR);
    }
    cel_chart_init(&chart_, &book_.wb->pool);
  }
  // Runs while book_ still exists, which matters because chart_ was set up with the workbook's
  // pool. A chart made by Build is not freed here but by built_.
  void TearDown() override {
    xls_free_chart(&chart_);
    cel_chart_free_write_data(&description_);
  }

  // A description of the sheet's B2:D5 for a chart type, series by columns, names generated.
  void Describe(uint32_t type, xls_range_ref_t range, uint32_t direction) {
    // Drops the names and range of an earlier call, so one test can describe several charts in
    // turn. The type is set before the series are generated because the series count depends on
    // it: a scatter chart gives up a column to its X values.
    cel_chart_free_write_data(&description_);
    cel_chart_set_write_data_type(&description_, type);
    description_.range = range;
    description_.direction = direction;
    // A failed assertion here leaves only this helper, not the calling test, which carries on with
    // an incomplete description.
    ASSERT_EQ(cel_chart_autogen_series(&description_), NO_ERROR);
  }

  // Builds a chart from description_, so Describe has to come first. The returned pointer is
  // borrowed from built_ and is null when the build fails without making a chart.
  cel_chart_t* Build(const cel_chart_callbacks* callbacks, BrmResult expected = NO_ERROR) {
    cel_chart_t* chart = nullptr;
    // Makes the book the current workbook for as long as this function runs.
    current_wb_scope scope(book_.wb);
    EXPECT_EQ(cel_chart_build_from_write_data(book_.wb, sheet_, &description_, nullptr, &chart, &book_.wb->pool,
                                              callbacks),
              expected);
    // Frees the chart of the previous Build. Any chart or series pointer a test still holds from
    // it is dead after this line.
    built_.reset(chart);
    return chart;
  }

  // A built chart is itself a heap block, so it needs two steps: release what it owns, then the
  // block. A chart that is a local or a member, such as chart_, gets only the first.
  struct ChartFree {
    void operator()(cel_chart_t* chart) const {
      xls_free_chart(chart);
      std::free(chart);
    }
  };

  Book book_;
  xls_sheet_t* sheet_ = nullptr;
  cel_chart_t chart_{};
  cel_xls_write_chart_data_t description_{};
  // Members are destroyed in reverse order of declaration. Standing after book_, the chart goes
  // before the workbook whose pool it was built with; keep that order.
  std::unique_ptr<cel_chart_t, ChartFree> built_;
  // Only the theme lookup is supplied. The context pointer is null, which is fine because Theme
  // ignores it.
  cel_chart_callbacks theme_{nullptr, Theme, nullptr, nullptr};
};

// Pins how type numbers map to chart properties and back. Row 11, {1, 1, 1, 0, 1, 0}, is a
// stacked, horizontal, 3-D bar chart that is neither percentage nor stock. Type 19 lies past the
// last real type, and every predicate answers zero for it.
TEST(ChartModel, TypePredicatesFollowTheTypeTable) {
  // family, stacked, horizontal, percentage, 3-D, stock for types 0 to 19.
  const int kTable[20][6] = {
      {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 0},
      {1, 1, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0}, {1, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 1, 0},
      {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 1, 0}, {1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 1, 0}, {3, 0, 0, 0, 0, 0},
      {3, 1, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 1}, {3, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
  };
  for (uint32_t type = 0; type < 20; ++type) {
    SCOPED_TRACE(type);
    const int* row = kTable[type];
    EXPECT_EQ(cel_chart_type_to_chart_family(type), uint32_t(row[0]));
    EXPECT_EQ(cel_chart_type_is_stacked(type), row[1] != 0);
    EXPECT_EQ(cel_chart_type_is_horizontal(type), row[2] != 0);
    EXPECT_EQ(cel_chart_type_is_percentage(type), row[3] != 0);
    EXPECT_EQ(cel_chart_type_is_3d(type), row[4] != 0);
    EXPECT_EQ(cel_chart_type_stock_chart(type), row[5]);
    cel_xls_write_chart_data_t d{};
    cel_chart_set_write_data_type(&d, type);
    // A round trip: the type is split into family and flags and put together again. Types 0 to 18
    // must come back unchanged, while 19 falls back to 0.
    EXPECT_EQ(cel_chart_write_data_type(&d), type < 19 ? type : 0u);
  }
  // A family read from a file that no interface type has (area) describes as a column chart.
  cel_xls_write_chart_data_t area{};
  area.type = CHART_FAMILY_AREA;
  EXPECT_EQ(cel_chart_write_data_type(&area), uint32_t(CHART_TYPE_COLUMN));
  area.type = CHART_FAMILY_BAR;
  // These flags with the bar family are row 11 of the table above, and adding the percentage flag
  // below turns it into row 13. The type is found from the combination, not from a stored number.
  area.flags = CHART_DESC_HORIZONTAL | CHART_DESC_STACKED | CHART_DESC_3D;
  EXPECT_EQ(cel_chart_write_data_type(&area), 11u);
  area.flags |= CHART_DESC_PERCENT;
  EXPECT_EQ(cel_chart_write_data_type(&area), 13u);
}

// Follows the lookup order for one point's format: an entry for that point, then another entry of
// the series, then the chart's default.
TEST_F(ChartBook, PointFormatsFallBackToTheSeriesThenTheChart) {
  cel_chart_series_t* series = cel_chart_add_series(&chart_);
  ASSERT_NE(series, nullptr);
  // The address is compared, not the contents: a series with no formats gets the chart's own
  // default object, not a copy.
  EXPECT_EQ(cel_chart_series_line_format(&chart_, series, 2), &chart_.series_line);
  cel_chart_line_format_t point3{};
  point3.point = 3;
  point3.weight = 3;
  ASSERT_EQ(cel_chart_add_line_format_to_series(series, &point3), NO_ERROR);
  EXPECT_EQ(cel_chart_series_line_format(&chart_, series, 3)->weight, 3);
  // Point 7 has no entry and there is no whole-series one, yet the answer is the entry for point 3
  // and not the chart's default. The default is reached only when the series holds no line format.
  EXPECT_EQ(cel_chart_series_line_format(&chart_, series, 7)->weight, 3);

  cel_chart_area_format_t area{};
  area.point = 3;
  area.pattern = 4;
  ASSERT_EQ(cel_chart_add_area_format_to_series(series, &area), NO_ERROR);
  area.pattern = 5;
  ASSERT_EQ(cel_chart_add_area_format_to_series(series, &area), NO_ERROR);
  // Adding a second format for the same point replaces the first, so the count stays 1 and pattern
  // 5 is what the lookup below finds.
  EXPECT_EQ(series->area_formats.count, 1u);
  area.point = kChartWholeSeries;
  area.pattern = 1;
  ASSERT_EQ(cel_chart_add_area_format_to_series(series, &area), NO_ERROR);
  // With both kinds present, the exact point wins (3 gives pattern 5) and a point without an entry
  // takes the whole-series format (9 gives pattern 1).
  EXPECT_EQ(cel_chart_series_area_format(&chart_, series, 3)->pattern, 5);
  EXPECT_EQ(cel_chart_series_area_format(&chart_, series, 9)->pattern, 1);
}

// Uses a chart of its own so that nothing from the fixture can hide a missing default, and frees
// it with no series ever added. The family starts as pie, so a test that needs another one has to
// set it after the init.
TEST_F(ChartBook, InitDefaultsAndFreeingAnEmptyChart) {
  cel_chart_t chart{};
  cel_chart_init(&chart, &book_.wb->pool);
  EXPECT_EQ(chart.plot_area.fore.red, 255);
  EXPECT_EQ(chart.series_area.fill, 2u);
  EXPECT_EQ(chart.series_line.format_flags & CHART_FORMAT_AUTOMATIC, CHART_FORMAT_AUTOMATIC);
  EXPECT_EQ(chart.series_marker.automatic, 1);
  EXPECT_EQ(chart.family, uint32_t(CHART_FAMILY_PIE));
  EXPECT_EQ(xls_free_chart(&chart), NO_ERROR);
}

TEST_F(ChartBook, RangesAndArrays) {
  // All four edges count: a range grown by a column is another range.
  const xls_range_ref_t a = Range(sheet_, 1, 1, 4, 3);
  xls_range_ref_t b = a;
  EXPECT_TRUE(ranges_equal(&a, &b));
  b.second.column = 4;
  EXPECT_FALSE(ranges_equal(&a, &b));
  // The width is last minus first plus one, across the series: 3 - 1 + 1 = 3 columns, or 4 - 1 + 1
  // = 4 rows when series lie in rows. With the corners reversed it is 1 - 3 + 1 = -1, which is why
  // the check below accepts anything up to 0.
  EXPECT_EQ(cel_chart_series_range_width(&a, CHART_SERIES_IN_COLUMNS), 3);
  EXPECT_EQ(cel_chart_series_range_width(&a, CHART_SERIES_IN_ROWS), 4);
  const xls_range_ref_t reversed = Range(sheet_, 4, 3, 1, 1);
  EXPECT_LE(cel_chart_series_range_width(&reversed, CHART_SERIES_IN_COLUMNS), 0);

  cel_chart_series_t* target = cel_chart_add_series(&chart_);
  cel_chart_series_t* source = cel_chart_add_series(&chart_);
  cel_chart_line_format_t line{};
  line.point = 9;
  ASSERT_EQ(cel_chart_add_line_format_to_series(target, &line), NO_ERROR);
  for (uint16_t p : {1, 2}) {
    line.point = p;
    ASSERT_EQ(cel_chart_add_line_format_to_series(source, &line), NO_ERROR);
  }
  // The copy adds to the target and does not replace it: point 9 stays, with 1 and 2 placed ahead
  // of it.
  ASSERT_EQ(cel_chart_copy_array(&target->line_formats, &source->line_formats), NO_ERROR);
  std::vector<uint16_t> points;
  for (uint32_t i = 0; i < target->line_formats.count; ++i) {
    points.push_back(static_cast<cel_chart_line_format_t*>(xls_array_access(&target->line_formats, i))->point);
  }
  EXPECT_EQ(points, (std::vector<uint16_t>{1, 2, 9}));
  // A line format array cannot take the entries of an area format array; the mismatch is reported
  // as an error.
  EXPECT_EQ(cel_chart_copy_array(&target->line_formats, &source->area_formats), generalErrUnknownError);
}

// Column F holds 1, nothing, "x" and 4. F2 is left unwritten so that an empty cell shows up as a
// value of its own; were it skipped, the later points would move up by one.
TEST_F(ChartBook, SeriesValuesAreReadFromTheirCells) {
  ASSERT_EQ(book_.WriteNumber(0, 5, 0, 1), NO_ERROR);
  ASSERT_EQ(book_.WriteText(0, 5, 2, "x"), NO_ERROR);
  ASSERT_EQ(book_.WriteNumber(0, 5, 3, 4), NO_ERROR);
  Describe(CHART_TYPE_LINE, Range(sheet_, 0, 5, 3, 5), CHART_SERIES_IN_COLUMNS);
  cel_chart_t* chart = Build(nullptr);
  ASSERT_NE(chart, nullptr);
  cel_chart_series_t* series = cel_chart_series_at(chart, 0);
  EXPECT_EQ(Values(series, CHART_ROLE_Y), (std::vector<std::string>{"1", "-", "x", "4"}));
  EXPECT_EQ(FormulaText(sheet_, &series->y_formula), "='Sheet1'!$F$1:$F$4");

  // Categories over text mark text categories in a line chart, not in a scatter chart.
  for (uint32_t family : {CHART_FAMILY_LINE, CHART_FAMILY_SCATTER}) {
    chart->family = family;
    // Cleared on each pass, otherwise the mark set by the line chart would still be there when the
    // scatter chart is checked.
    series->text_categories = 0;
    // The categories borrow the Y formula, so they cover F1:F4 and meet the text "x" in F3. The
    // copy is separate and is freed at the end of each pass, before the next one writes over it.
    ASSERT_EQ(expr_copy(&series->x_formula, &series->y_formula), NO_ERROR);
    series->has_x_formula = 1;
    ASSERT_EQ(cel_chart_update_values(sheet_, chart), NO_ERROR);
    EXPECT_EQ(series->text_categories, family == CHART_FAMILY_LINE ? 1 : 0);
    expr_free(&series->x_formula, 1);
    series->has_x_formula = 0;
  }

  // Cached values only: nothing is read again.
  ASSERT_EQ(book_.WriteNumber(0, 5, 1, 7), NO_ERROR);
  chart->flags |= CHART_CACHED_ONLY;
  ASSERT_EQ(cel_chart_update_values(sheet_, chart), NO_ERROR);
  EXPECT_EQ(Values(series, CHART_ROLE_Y)[1], "-");
  // The flag has to go again: with it set, the updates below would keep the old values for that
  // reason alone and would prove nothing about the formulas.
  chart->flags &= static_cast<uint8_t>(~CHART_CACHED_ONLY);

  // A plain number is no series data, nor a reference to a deleted sheet: the old values stay.
  xls_expr_t* root = expr_root_expr(&series->y_formula);
  xls_range_ref_t& range = *root->constant.range;
  // Changes the sheet inside the formula's own node, since range is a reference into it. The
  // reference must not be used once the node's contents are freed further down.
  range.first.sheet = range.second.sheet = XLS_SHEET_DELETED;
  EXPECT_FALSE(valid_ai_expression(&series->y_formula, root));
  ASSERT_EQ(cel_chart_update_values(sheet_, chart), NO_ERROR);
  // F2 holds 7 by now, so a fresh read would give "7" in second place. The "-" shows that the
  // rejected formula left the cache as it was.
  EXPECT_EQ(Values(series, CHART_ROLE_Y), (std::vector<std::string>{"1", "-", "x", "4"}));
  // The node's range is released before the node is turned into a number; overwriting it first
  // would lose the only pointer to it.
  expr_free(root);
  expr_set_ptg_num(root, 5);
  EXPECT_FALSE(valid_ai_expression(&series->y_formula, root));
  ASSERT_EQ(cel_chart_update_values(sheet_, chart), NO_ERROR);
  EXPECT_EQ(Values(series, CHART_ROLE_Y).size(), 4u);
}

// Erasing a role's contents frees its cached values and drops its block, and no other; a role without
// a block is left alone; erasing the label frees the title's text and keeps the cell it comes from.
TEST_F(ChartBook, ErasingARolesContents) {
  // The data is B2:C5, numbers only, so the series names are generated and not taken from a cell.
  Describe(CHART_TYPE_LINE, Range(sheet_, 1, 1, 4, 2), CHART_SERIES_IN_COLUMNS);
  cel_chart_t* chart = Build(nullptr);
  ASSERT_NE(chart, nullptr);
  cel_chart_series_t* series = cel_chart_series_at(chart, 0);
  ASSERT_NE(find_data_from_role(series, CHART_ROLE_Y), nullptr);
  const uint32_t blocks = series->data.count;
  // A line chart's series has no bubble block, so this call must change nothing; the next one
  // removes exactly one block.
  erase_series_contents(chart, series, CHART_ROLE_BUBBLE);
  EXPECT_EQ(series->data.count, blocks);
  erase_series_contents(chart, series, CHART_ROLE_Y);
  EXPECT_EQ(find_data_from_role(series, CHART_ROLE_Y), nullptr);
  EXPECT_EQ(series->data.count, blocks - 1);

  // The label check needs a title with both a text and a formula. A generated name may come
  // without a formula, so one is lent from the Y values.
  if (series->title.has_formula == 0) {
    ASSERT_EQ(expr_copy(&series->title.formula, &series->y_formula), NO_ERROR);
    series->title.has_formula = 1;
  }
  const std::string cell = FormulaText(sheet_, &series->title.formula);
  ASSERT_NE(series->title.text, nullptr);
  erase_series_contents(chart, series, CHART_ROLE_LABEL);
  EXPECT_EQ(series->title.text, nullptr);
  EXPECT_EQ(series->title.has_formula, 1);
  EXPECT_EQ(FormulaText(sheet_, &series->title.formula), cell);
}

// The range has 65536 rows and its cells were never written, so every cached value is an empty
// one. Empty cells therefore count towards the cap like any other.
TEST_F(ChartBook, AWholeColumnSeriesCachesAtMostTheCap) {
  // Columns E and F: without a header row of text every one of their cells is a value.
  Describe(CHART_TYPE_COLUMN, Range(sheet_, 0, 4, 65535, 5), CHART_SERIES_IN_COLUMNS);
  cel_chart_t* chart = Build(nullptr);
  ASSERT_NE(chart, nullptr);
  const cel_chart_data_t* data = find_data_from_role(cel_chart_series_at(chart, 0), CHART_ROLE_Y);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->values.count, kChartMaxCachedValues);
}

// Thirty names each using the next twice, the last reading F1: each use adds F1's value again, as
// far as the role caches values, and the walk ends there instead of after 2^29 uses.
TEST_F(ChartBook, ASeriesThroughNamesUsedManyTimesEndsAtTheCap) {
  ASSERT_EQ(book_.WriteNumber(0, 5, 0, 1), NO_ERROR);
  Describe(CHART_TYPE_LINE, Range(sheet_, 0, 5, 3, 5), CHART_SERIES_IN_COLUMNS);
  cel_chart_t* chart = Build(nullptr);
  ASSERT_NE(chart, nullptr);
  cel_chart_series_t* series = cel_chart_series_at(chart, 0);
  constexpr int kLevels = 30;
  xls_expr_named_t names[kLevels] = {};
  // Built from the last name to the first, so that each name points at one whose expression is
  // already packed.
  for (int k = kLevels - 1; k >= 0; --k) {
    eval_test::TreeBuilder tree;
    if (k == kLevels - 1) {
      tree.Ref(0, 5);
    } else {
      tree.Binary(EXPR_OP_ADD, tree.Name(&names[k + 1]), tree.Name(&names[k + 1]));
    }
    tree.Pack(&names[k].expr);
  }
  // Releases the formula the build made before a single reference to the first name takes its
  // place.
  expr_free(&series->y_formula, 1);
  eval_test::TreeBuilder tree;
  tree.Name(&names[0]);
  tree.Pack(&series->y_formula);
  // A name that leads to a range only through other names still counts as series data.
  EXPECT_TRUE(valid_ai_expression(&series->y_formula, expr_root_expr(&series->y_formula)));
  ASSERT_EQ(cel_chart_update_values(sheet_, chart), NO_ERROR);
  const std::vector<std::string> values = Values(series, CHART_ROLE_Y);
  EXPECT_EQ(values.size(), kChartMaxCachedValues);
  EXPECT_EQ(values.front(), "1");
  EXPECT_EQ(values.back(), "1");
  // The names are local to this test, but the chart lives until the fixture is destroyed. The
  // formula is freed and then zeroed so that freeing the chart later finds neither freed nodes nor
  // pointers to names that are gone.
  expr_free(&series->y_formula, 1);
  series->y_formula = xls_packed_expr_t{};
  for (xls_expr_named_t& named : names) expr_free(&named.expr, 1);
}

// The row check takes the first and last column and then the row. One cell that is not text is
// enough for a no: B1:D1 passes, and adding the empty E1 fails.
TEST_F(ChartBook, TitlesFromRowsAndColumns) {
  EXPECT_TRUE(cel_chart_use_row_as_titles(sheet_, 1, 3, 0, nullptr));
  EXPECT_FALSE(cel_chart_use_row_as_titles(sheet_, 1, 4, 0, nullptr));  // E1 is empty
  EXPECT_FALSE(cel_chart_use_column_as_titles(sheet_, 0, 1, 1, nullptr));  // B2 is a number
  // The columns come as 3 then 2, and the answer is still yes; C1 and D1 are both text.
  EXPECT_TRUE(cel_chart_use_row_as_titles(sheet_, 3, 2, 0, nullptr));
}

// A sheet name with a space or an apostrophe is put in quotes and an inner apostrophe is doubled,
// so it's becomes 'it''s'; a plain name stays bare.
TEST_F(ChartBook, RangeTextBothWays) {
  const struct {
    const char* name;
    const char* text;
  } kCases[] = {{"Q1 data", "='Q1 data'!B2:C4"}, {"it's", "='it''s'!B2:C4"}, {"Data", "=Data!B2:C4"}};
  for (const auto& c : kCases) {
    std::vector<uint16_t> name = Wide(c.name);
    uint16_t* saved = sheet_->name;
    // The sheet only borrows this buffer, which dies with the loop pass, so the saved name has to
    // be put back below. The checks in between are EXPECTs, which do not leave the test early and
    // skip that step.
    sheet_->name = name.data();
    xls_range_ref_t range = Range(sheet_, 1, 1, 3, 2);
    uint16_t text[64];
    EXPECT_EQ(xls_printf_sheet_range(&range, text, 64), NO_ERROR);
    EXPECT_EQ(Narrow(text), c.text);
    // Too small a buffer is refused and left empty, never overrun.
    uint16_t small[8];
    // Even the shortest text, "=Data!B2:C4", takes 11 units and a terminator, so 8 are too few in
    // every case.
    EXPECT_EQ(xls_printf_sheet_range(&range, small, 8), generalErrInvalidParameter);
    EXPECT_EQ(small[0], 0);
    sheet_->name = saved;
  }
  xls_range_ref_t parsed{};
  std::vector<uint16_t> typed = Wide("Sheet2!$B$2:C4");
  ASSERT_EQ(xls_parse_chart_rangeref(sheet_, &parsed, typed.data()), NO_ERROR);
  EXPECT_EQ(parsed.first.sheet, book_.Sheet(1));
  // Zero-based, so C4 is row 3 and column 2. The dollar sign decides the relative mark corner by
  // corner: $B$2 is absolute and C4 relative.
  EXPECT_EQ(parsed.second.row, 3);
  EXPECT_EQ(parsed.second.column, 2);
  EXPECT_EQ(parsed.first.row_relative, 0);
  EXPECT_EQ(parsed.second.row_relative, 1);
  // Not a usable range: the range stays as it was.
  for (const char* bad : {"#REF!A1", "Nowhere!A1", "A1+2", "hello"}) {
    xls_range_ref_t kept = Range(sheet_, 7, 7, 7, 7);
    std::vector<uint16_t> text = Wide(bad);
    // The result code is not checked; only the untouched row 7 shows that the bad text changed
    // nothing.
    xls_parse_chart_rangeref(sheet_, &kept, text.data());
    EXPECT_EQ(kept.first.row, 7) << bad;
  }
}

TEST_F(ChartBook, SeriesCountsOfADescription) {
  // Column A is empty in this test, so no row or column of A1:D3 is set aside as labels: three
  // rows give three series, and their names are generated.
  Describe(CHART_TYPE_COLUMN, Range(sheet_, 0, 0, 2, 3), CHART_SERIES_IN_ROWS);
  EXPECT_EQ(description_.series_count, 3);
  EXPECT_EQ(Narrow(description_.series_titles[2]), "Series 3");
  description_.range.second.row = 1;
  ASSERT_EQ(cel_chart_autogen_series(&description_), NO_ERROR);
  EXPECT_EQ(description_.series_count, 2);
  // A scatter range of several columns keeps its first for the X values.
  Describe(CHART_TYPE_SCATTER, Range(sheet_, 0, 0, 4, 2), CHART_SERIES_IN_COLUMNS);
  // A1:C5 has three columns; less the one for X, two series remain.
  EXPECT_EQ(description_.series_count, 2);
  // More series than the count holds are refused.
  cel_chart_free_write_data(&description_);
  // Rows 0 to 65535 make 65536 series, one more than an unsigned 16-bit number can hold.
  description_.range = Range(sheet_, 0, 0, 65535, 0);
  description_.direction = CHART_SERIES_IN_ROWS;
  EXPECT_EQ(cel_chart_autogen_series(&description_), kChartErrTooManySeries);
}

// Inserting and editing a chart refuse data with more points per series (along the direction, in
// either order of the range's corners) or more series than a written chart holds.
TEST(ChartModel, DataToWriteIsCheckedForSize) {
  struct Case {
    uint32_t direction;
    int32_t first_row, first_column, last_row, last_column;
    uint16_t series;
    BrmResult expected;
  };
  const int32_t kMost = static_cast<int32_t>(kChartMaxPoints);
  // The table's braces reject a narrowing value at compile time, so the limit plus one must itself
  // fit in 16 bits.
  const auto kMostSeries = static_cast<uint16_t>(kChartMaxSeriesWritten);
  const Case cases[] = {
      {CHART_SERIES_IN_COLUMNS, 0, 0, kMost - 1, 3, 4, NO_ERROR},
      {CHART_SERIES_IN_COLUMNS, 0, 0, kMost, 3, 4, kChartErrTooManySeries},
      {CHART_SERIES_IN_COLUMNS, kMost, 0, 0, 3, 4, kChartErrTooManySeries},  // corners the other way
      {CHART_SERIES_IN_COLUMNS, 0, 0, 9, 70000, 4, NO_ERROR},                // columns do not count
      {CHART_SERIES_IN_ROWS, 0, 0, 3, kMost - 1, 4, NO_ERROR},
      {CHART_SERIES_IN_ROWS, 0, kMost, 3, 0, 4, kChartErrTooManySeries},
      {CHART_SERIES_IN_ROWS, 0, 0, 3, 9, kMostSeries, NO_ERROR},
      {CHART_SERIES_IN_ROWS, 0, 0, 3, 9, kMostSeries + 1, kChartErrTooManySeries},
  };
  for (const Case& c : cases) {
    // No sheet and no type are set: the check works from the direction, the corners and the series
    // count. With kMost points allowed, rows 0 to kMost - 1 pass and one row more is refused.
    cel_xls_write_chart_data_t d{};
    d.direction = c.direction;
    d.range.first.row = c.first_row;
    d.range.first.column = c.first_column;
    d.range.second.row = c.last_row;
    d.range.second.column = c.last_column;
    d.series_count = c.series;
    EXPECT_EQ(c.expected, xls_check_chart_size(&d)) << c.first_row << " " << c.last_row << " " << c.series;
  }
  EXPECT_EQ(generalErrNULLPointer, xls_check_chart_size(nullptr));
}

// A header row of text names the series and a label column of text gives their categories; the
// sheet holds B, C, D over B1:D1 and numbers in B2:D5, and here Q1 to Q4 in A2:A5.
TEST_F(ChartBook, HeaderRowsAndLabelColumnsOfARange) {
  // With these labels the full range A1:D5 has a header row and a label column, while their shared
  // corner A1 stays empty and does not prevent either from being recognised.
  for (uint32_t r = 1; r <= 4; ++r) ASSERT_EQ(book_.WriteText(0, 0, r, "Q" + std::to_string(r)), NO_ERROR);
  struct Case {
    const char* name;
    uint32_t type;
    xls_range_ref_t range;
    uint32_t direction;
    uint8_t flags;
    std::vector<std::string> titles;
    std::vector<int32_t> first_values, categories;  // first row and column, last row and column, of series 0
    int32_t name_row, name_column;        // the first series' name cell, -1 when not linked
  };
  // In "table" the header row and label column are cut off: series 0 is B2:B5, named by B1, over
  // the categories A2:A5. "rows" turns this round: series 0 is B2:D2, named by A2, over B1:D1. In
  // "scatter" column B becomes the X values, so the names start at C, and the category flag stays
  // off although there is a shared line.
  const Case cases[] = {
      {"table", CHART_TYPE_COLUMN, Range(sheet_, 0, 0, 4, 3), CHART_SERIES_IN_COLUMNS,
       CHART_DESC_NAMES | CHART_DESC_CATEGORIES, {"B", "C", "D"}, {1, 1, 4, 1}, {1, 0, 4, 0}, 0, 1},
      {"header only", CHART_TYPE_COLUMN, Range(sheet_, 0, 1, 4, 3), CHART_SERIES_IN_COLUMNS, CHART_DESC_NAMES,
       {"B", "C", "D"}, {1, 1, 4, 1}, {}, 0, 1},
      {"labels only", CHART_TYPE_COLUMN, Range(sheet_, 1, 0, 4, 3), CHART_SERIES_IN_COLUMNS, CHART_DESC_CATEGORIES,
       {"Series 1", "Series 2", "Series 3"}, {1, 1, 4, 1}, {1, 0, 4, 0}, -1, -1},
      {"numbers", CHART_TYPE_COLUMN, Range(sheet_, 1, 1, 4, 3), CHART_SERIES_IN_COLUMNS, 0,
       {"Series 1", "Series 2", "Series 3"}, {1, 1, 4, 1}, {}, -1, -1},
      {"rows", CHART_TYPE_LINE, Range(sheet_, 0, 0, 2, 3), CHART_SERIES_IN_ROWS,
       CHART_DESC_NAMES | CHART_DESC_CATEGORIES, {"Q1", "Q2"}, {1, 1, 1, 3}, {0, 1, 0, 3}, 1, 0},
      {"scatter", CHART_TYPE_SCATTER, Range(sheet_, 0, 1, 4, 3), CHART_SERIES_IN_COLUMNS, CHART_DESC_NAMES,
       {"C", "D"}, {1, 2, 4, 2}, {1, 1, 4, 1}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Describe(c.type, c.range, c.direction);
    EXPECT_EQ(description_.data_flags, c.flags);
    std::vector<std::string> titles;
    for (uint32_t i = 0; i < description_.series_count; ++i) titles.push_back(Narrow(description_.series_titles[i]));
    EXPECT_EQ(titles, c.titles);
    // Labels are not points: rows 1 to 4 give 4, and the case with series in rows has columns 1 to
    // 3, so 3.
    EXPECT_EQ(cel_chart_points_per_series(&description_), c.direction == CHART_SERIES_IN_COLUMNS ? 4u : 3u);
    auto corners = [](const xls_range_ref_t& r) {
      return std::vector<int32_t>{r.first.row, r.first.column, r.second.row, r.second.column};
    };
    xls_range_ref_t values{}, categories{};
    cel_chart_get_series_range(&description_, &values, 0, CHART_ROLE_Y);
    EXPECT_EQ(corners(values), c.first_values);
    EXPECT_EQ(cel_chart_has_shared_line(&description_), !c.categories.empty());
    if (!c.categories.empty()) {
      // Asks for series 1 where the values above were those of series 0: the categories are
      // shared, so the index must not shift them.
      cel_chart_get_series_range(&description_, &categories, 1, CHART_ROLE_X);
      EXPECT_EQ(corners(categories), c.categories);
    }
    xls_cell_ref_t cell{};
    const bool linked = cel_chart_series_name_linked(&description_, 0, &cell);
    EXPECT_EQ(linked, c.name_row >= 0);
    if (linked) EXPECT_EQ((std::vector<int32_t>{cell.row, cell.column}), (std::vector<int32_t>{c.name_row, c.name_column}));
  }
  // A name the user changed is no longer the cell's: it is written as text.
  Describe(CHART_TYPE_COLUMN, Range(sheet_, 0, 0, 4, 3), CHART_SERIES_IN_COLUMNS);
  // The description owns its names, so the old one is freed and the new one is a heap copy that
  // goes with the description. Only this string changes, so the link is lost because the name no
  // longer matches B1; the second name still matches C1 and stays linked.
  std::free(description_.series_titles[0]);
  description_.series_titles[0] = dup2ucs2("Mine");
  xls_cell_ref_t cell{};
  EXPECT_FALSE(cel_chart_series_name_linked(&description_, 0, &cell));
  EXPECT_TRUE(cel_chart_series_name_linked(&description_, 1, &cell));
}

TEST_F(ChartBook, BuildingColumnScatterAndStockCharts) {
  Describe(CHART_TYPE_COLUMN, Range(sheet_, 1, 1, 4, 3), CHART_SERIES_IN_COLUMNS);
  cel_chart_t* chart = Build(&theme_);
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(cel_chart_series_count(chart), 3u);
  EXPECT_EQ(FormulaText(sheet_, &cel_chart_series_at(chart, 1)->y_formula), "='Sheet1'!$C$2:$C$5");
  // Series 2 is column D, where row r holds 10 r + 3.
  EXPECT_EQ(Values(cel_chart_series_at(chart, 2), CHART_ROLE_Y), (std::vector<std::string>{"13", "23", "33", "43"}));
  EXPECT_EQ(cel_chart_axis_count(chart), 2u);
  EXPECT_EQ(chart->gap, 150);
  // Style 0: accent1 to accent3 unchanged, narrow lines, background lt1.
  for (uint32_t i = 0; i < 3; ++i) {
    const cel_chart_area_format_t* area = cel_chart_series_area_format(chart, cel_chart_series_at(chart, i), 0);
    // The test theme gives accent n a red of n, so the first three series show 1, 2 and 3.
    EXPECT_EQ(area->fore.red, i + 1);
    EXPECT_EQ(area->format_flags & CHART_FORMAT_STYLE, CHART_FORMAT_STYLE);
    EXPECT_EQ(cel_chart_series_line_format(chart, cel_chart_series_at(chart, i), 0)->weight, 1);
  }
  // Red 20 is the test theme's answer for any name that is not an accent.
  EXPECT_EQ(chart->chart_area.fore.red, 20);

  Describe(CHART_TYPE_SCATTER, Range(sheet_, 1, 1, 4, 3), CHART_SERIES_IN_COLUMNS);
  chart = Build(&theme_);
  ASSERT_EQ(cel_chart_series_count(chart), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(FormulaText(sheet_, &cel_chart_series_at(chart, i)->x_formula), "='Sheet1'!$B$2:$B$5");
  }
  EXPECT_EQ(FormulaText(sheet_, &cel_chart_series_at(chart, 1)->y_formula), "='Sheet1'!$D$2:$D$5");

  Describe(CHART_TYPE_SCATTER, Range(sheet_, 1, 1, 4, 1), CHART_SERIES_IN_COLUMNS);
  chart = Build(&theme_);
  ASSERT_EQ(cel_chart_series_count(chart), 1u);
  // A single column is taken as Y values, leaving no column for X, so the series has no X formula.
  EXPECT_EQ(cel_chart_series_at(chart, 0)->has_x_formula, 0);

  Describe(CHART_TYPE_HIGH_LOW_CLOSE, Range(sheet_, 1, 1, 4, 2), CHART_SERIES_IN_COLUMNS);
  // B2:C5 makes two series, too few for high, low and close, so the build fails and hands back no
  // chart.
  EXPECT_EQ(Build(&theme_, generalErrUnknownError), nullptr);

  // A workbook without a theme: the chart keeps automatic colours.
  const cel_chart_callbacks no_theme{nullptr, NoTheme, nullptr, nullptr};
  Describe(CHART_TYPE_COLUMN, Range(sheet_, 1, 1, 4, 3), CHART_SERIES_IN_COLUMNS);
  chart = Build(&no_theme);
  ASSERT_NE(chart, nullptr);
  // A failed colour lookup does not fail the build; the style just adds no formats.
  EXPECT_EQ(cel_chart_series_at(chart, 0)->area_formats.count, 0u);
}

// Works back from the series' formulas to the one range they came from, and to the direction:
// B2:B5 and C2:C5 side by side give B2:C5 in columns.
TEST_F(ChartBook, DataRangeOfAChart) {
  const struct {
    xls_range_ref_t a, b;
    uint32_t direction;
    xls_range_ref_t expected;
  } kCases[] = {
      {Range(sheet_, 1, 1, 4, 1), Range(sheet_, 1, 2, 4, 2), CHART_SERIES_IN_COLUMNS, Range(sheet_, 1, 1, 4, 2)},
      {Range(sheet_, 1, 1, 1, 3), Range(sheet_, 2, 1, 2, 3), CHART_SERIES_IN_ROWS, Range(sheet_, 1, 1, 2, 3)},
  };
  for (const auto& c : kCases) {
    cel_chart_t chart{};
    cel_chart_init(&chart, &book_.wb->pool);
    cel_xls_write_chart_data_t d{};
    for (const xls_range_ref_t& r : {c.a, c.b}) {
      d.range = r;
      d.direction = c.direction;
      cel_chart_series_t* series = cel_chart_add_series(&chart);
      // Each description covers one series only, so index 0 is right for both; what differs is the
      // range.
      ASSERT_EQ(cel_chart_set_series_range_expr(book_.wb, &chart, &d, CHART_ROLE_Y, 0, series), NO_ERROR);
    }
    xls_range_ref_t range{};
    // Both start with values the call must not leave behind, so a result that was never written
    // fails the checks.
    uint32_t direction = 9;
    bool irregular = true;
    ASSERT_EQ(cel_chart_get_chart_data_range(&chart, &range, &direction, &irregular), NO_ERROR);
    EXPECT_TRUE(ranges_equal(&range, &c.expected));
    EXPECT_EQ(direction, c.direction);
    EXPECT_FALSE(irregular);
    xls_free_chart(&chart);
  }
  // A scatter series with X values beside its Y values spans both.
  Describe(CHART_TYPE_SCATTER, Range(sheet_, 1, 1, 4, 2), CHART_SERIES_IN_COLUMNS);
  cel_chart_t* chart = Build(nullptr);
  xls_range_ref_t range{};
  // The direction and the irregular mark are optional outputs and may be null.
  ASSERT_EQ(cel_chart_get_chart_data_range(chart, &range, nullptr, nullptr), NO_ERROR);
  EXPECT_TRUE(ranges_equal(&range, &description_.range));
}

TEST_F(ChartBook, EditingRenamesRebuildsAndSwitchesAxes) {
  Describe(CHART_TYPE_PIE, Range(sheet_, 1, 1, 4, 2), CHART_SERIES_IN_COLUMNS);
  cel_chart_t* chart = Build(&theme_);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(cel_chart_axis_count(chart), 0u);
  // The same range and direction: the series stay and take the new names.
  std::free(description_.series_titles[0]);
  // The zeroed buffer has four units, so the single letter written next is already terminated. It
  // comes from calloc because the description frees its names.
  description_.series_titles[0] = static_cast<uint16_t*>(std::calloc(4, sizeof(uint16_t)));
  description_.series_titles[0][0] = 'N';
  cel_chart_set_write_data_type(&description_, CHART_TYPE_COLUMN);
  const xls_packed_expr_t* before = &cel_chart_series_at(chart, 0)->y_formula;
  // The address of the formula's nodes identifies the series. Finding the same address after the
  // edit shows that the series was kept, not rebuilt with equal contents.
  const xls_expr_t* kept_node = before->nodes;
  ASSERT_EQ(cel_chart_edit_chart(book_.wb, sheet_, &description_, chart, nullptr, &book_.wb->pool, &theme_, 0),
            NO_ERROR);
  EXPECT_EQ(cel_chart_series_at(chart, 0)->y_formula.nodes, kept_node);
  EXPECT_EQ(Narrow(cel_chart_series_at(chart, 0)->title.text), "N");
  EXPECT_EQ(cel_chart_axis_count(chart), 2u);
  // The pie's colouring by point must end when the chart becomes a column chart.
  EXPECT_EQ(chart->flags & CHART_VARY_COLOURS, 0);
  // Each edit removes exactly the formats the last style added.
  EXPECT_EQ(cel_chart_series_at(chart, 0)->area_formats.count, 1u);
  // A range grown by a column is another range: the series are rebuilt.
  description_.range.second.column = 3;
  // The names and the series count still describe two columns, so they are generated again before
  // the edit uses them.
  ASSERT_EQ(cel_chart_autogen_series(&description_), NO_ERROR);
  ASSERT_EQ(cel_chart_edit_chart(book_.wb, sheet_, &description_, chart, nullptr, &book_.wb->pool, &theme_, 0),
            NO_ERROR);
  ASSERT_EQ(cel_chart_series_count(chart), 3u);
  EXPECT_EQ(FormulaText(sheet_, &cel_chart_series_at(chart, 2)->y_formula), "='Sheet1'!$D$2:$D$5");
  EXPECT_EQ(cel_chart_series_at(chart, 0)->area_formats.count, 1u);
}

TEST(ChartStyle, ColourArithmetic) {
  // The first index is a special case. The other expected values fit 1.4 * i / n - 0.4, as in 1.4
  // * 3 / 8 - 0.4 = 0.125, which would give -0.4 here and not 0.
  EXPECT_EQ(calc_shade_tint_percent(0, 5), 0);
  EXPECT_DOUBLE_EQ(calc_shade_tint_percent(5, 5), 1.0);
  EXPECT_NEAR(calc_shade_tint_percent(3, 8), 0.125, 1e-12);
  // The amount is the second colour's share. Against black, 0.25 leaves three quarters of each
  // channel: 201 * 0.75 = 150.75, cut to 150. The flag comes from the first colour.
  const DRGBValue blended = blend_colors(DRGBValue{7, 100, 201, 40}, DRGBValue{}, 0.25);
  EXPECT_EQ(blended.flag, 7);
  EXPECT_EQ(blended.red, 75);
  EXPECT_EQ(blended.green, 150);
  EXPECT_EQ(blended.blue, 30);
  // Tints and shades through the lightness against Python's colorsys (tools/hsl_tint_oracle.py);
  // the engine's channel arithmetic may differ by one.
  const struct {
    uint8_t in[3];
    double amount;
    uint8_t out[3];
  } kTints[] = {
      {{79, 129, 189}, 0.4, {149, 179, 215}},  {{79, 129, 189}, -0.25, {54, 96, 146}},
      {{192, 80, 77}, 0.6, {229, 185, 183}},   {{155, 187, 89}, -0.5, {79, 97, 40}},
      {{128, 100, 162}, 0.125, {143, 119, 173}}, {{247, 150, 70}, 0.8, {253, 234, 217}},
  };
  for (const auto& t : kTints) {
    DRGBValue c{0, t.in[0], t.in[1], t.in[2]};
    // The lightness, midway between the largest and smallest channel, moves towards white for a
    // positive amount and towards black for a negative one. In the first row it goes from 134 to
    // 134 + 0.4 * (255 - 134) = 182.4, and the expected channels give (149 + 215) / 2 = 182. For
    // -0.5, 138 becomes 69, against (97 + 40) / 2 = 68.5.
    tint_color(&c, t.amount);
    EXPECT_NEAR(c.red, t.out[0], 1) << t.amount;
    EXPECT_NEAR(c.green, t.out[1], 1) << t.amount;
    EXPECT_NEAR(c.blue, t.out[2], 1) << t.amount;
  }
}

TEST_F(ChartBook, StylesPickAccentsAndAmounts) {
  // Style 5 (variant 4): accent3 for all series, with amounts 0, -0.05, 0.3 and 0.65.
  cel_chart_t chart{};
  cel_chart_init(&chart, &book_.wb->pool);
  // Has to come after the init, which makes the chart a pie.
  chart.family = CHART_FAMILY_BAR;
  for (int i = 0; i < 4; ++i) cel_chart_add_series(&chart);
  ASSERT_EQ(add_chart_style_formats(5, &chart, &theme_), NO_ERROR);
  // The shade and tint rule for four series: 1.4 * 1 / 4 - 0.4 = -0.05, then 0.3 and 0.65, with 0
  // for the first.
  const double kAmounts[4] = {0, -0.05, 0.3, 0.65};
  for (uint32_t i = 0; i < 4; ++i) {
    DRGBValue expected{0, 3, 30, 60};
    // The expected colour goes through the engine's own shading, so this test pins the choice of
    // accent and the amounts, not the colour arithmetic itself.
    shade_or_tint_color(&expected, kAmounts[i]);
    const cel_chart_area_format_t* area = cel_chart_series_area_format(&chart, cel_chart_series_at(&chart, i), 0);
    EXPECT_EQ(area->fore.red, expected.red) << i;
    EXPECT_EQ(area->fore.blue, expected.blue) << i;
    EXPECT_EQ(cel_chart_series_line_format(&chart, cel_chart_series_at(&chart, i), 0)->weight, 1);
  }
  // A bar chart gets no markers; a series that has its own area format keeps it.
  EXPECT_EQ(cel_chart_series_at(&chart, 0)->marker_formats.count, 0u);
  xls_free_chart(&chart);
}

// A series' own whole-series format keeps the style out; one that leaves its colour automatic (as
// shape properties naming no fill read) lets the style decide.
TEST_F(ChartBook, OnlyAnAutomaticWholeSeriesFormatTakesTheStyle) {
  for (const bool automatic : {true, false}) {
    cel_chart_t chart{};
    cel_chart_init(&chart, &book_.wb->pool);
    chart.family = CHART_FAMILY_BAR;
    cel_chart_series_t* series = cel_chart_add_series(&chart);
    cel_chart_area_format_t own{};
    own.fill = 2;
    // Red 1 marks the series' own colour. The style would bring accent3 with red 3, unchanged
    // because the only series has amount 0, so red alone tells which of the two won.
    own.fore = DRGBValue{0, 1, 2, 3};
    own.point = kChartWholeSeries;
    own.format_flags = automatic ? CHART_FORMAT_AUTOMATIC : 0;
    ASSERT_EQ(cel_chart_add_area_format_to_series(series, &own), NO_ERROR);
    ASSERT_EQ(add_chart_style_formats(5, &chart, &theme_), NO_ERROR);
    const cel_chart_area_format_t* area = cel_chart_series_area_format(&chart, series, 0);
    EXPECT_EQ(area->fore.red, automatic ? 3 : 1) << automatic;
    // An exact comparison: the style's format replaces the automatic one and its mark, and the
    // series' own format gains no style mark.
    EXPECT_EQ(area->format_flags, automatic ? CHART_FORMAT_STYLE : 0) << automatic;
    xls_free_chart(&chart);
  }
}

}  // namespace
