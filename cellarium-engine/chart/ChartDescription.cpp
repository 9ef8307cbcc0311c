/*
 * Translates between a chart in the model and a flat description of it: type, source range,
 * direction, titles and series names. cel_chart_describe fills a description from a chart; the
 * edit applies one to an existing chart, and the build makes a new chart from one. The range is
 * handled throughout as lines across and along the series, so column and row series share one
 * path. Header detection sets the data flags that decide which line holds names and which holds
 * shared values, so it has to run before series are counted or ranges derived. A description owns
 * its strings and arrays until cel_chart_free_write_data.
 */
#include "cellarium-engine/chart/ChartDescription.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/ChartStyle.h"
#include "cellarium-engine/chart/ChartValues.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/util/TextPrint.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr int16_t kBuiltGap = 150;
// The description keeps its series count in 16 bits, so a greater count has to be refused or cut
// before it is stored.
constexpr uint32_t kMaxSeries = 0xFFFF;

bool Scatter(const cel_xls_write_chart_data_t& d) { return d.type == CHART_FAMILY_SCATTER; }

// Null text gives null without an error, so callers test rc and not the pointer. rc is written on
// failure alone, which lets several copies share one rc and be checked once at the end.
uint16_t* Copy(const uint16_t* text, BrmResult* rc) {
  if (text == nullptr) return nullptr;
  uint16_t* copy = ucs2_dup(text);
  if (copy == nullptr) *rc = generalErrMemoryError;
  return copy;
}

// "Series n", as new series are named.
uint16_t* SeriesName(uint32_t number) {
  uint16_t text[128];
  if (ucs2_sprintf(text, 128, "%s %u", "Series", number) != 0) return nullptr;
  return ucs2_dup(text);
}

// The range's lines across the series (the columns of column series) and along them, each as first
// and last.
struct Lines {
  int32_t across_first, across_last, along_first, along_last;
};

// Takes the corners in any order. Columns 1 to 3 and rows 0 to 9 give across 1 to 3 and along 0 to
// 9 for column series, and the two pairs swapped for row series.
Lines LinesOf(const cel_xls_write_chart_data_t& d) {
  const xls_range_ref_t& r = d.range;
  const int32_t c0 = std::min(r.first.column, r.second.column), c1 = std::max(r.first.column, r.second.column);
  const int32_t r0 = std::min(r.first.row, r.second.row), r1 = std::max(r.first.row, r.second.row);
  return d.direction == CHART_SERIES_IN_COLUMNS ? Lines{c0, c1, r0, r1} : Lines{r0, r1, c0, c1};
}

// Where the values start along the series: after the names line, unless it is the only line.
int32_t FirstValueAlong(const cel_xls_write_chart_data_t& d, const Lines& l) {
  const bool names = (d.data_flags & CHART_DESC_NAMES) != 0 && l.along_last > l.along_first;
  return l.along_first + (names ? 1 : 0);
}

// The column and row of the cell at a place across and along the series.
void CellAt(const cel_xls_write_chart_data_t& d, int32_t across, int32_t along, int32_t* column, int32_t* row) {
  const bool columns = d.direction == CHART_SERIES_IN_COLUMNS;
  *column = columns ? across : along;
  *row = columns ? along : across;
}

// A copy of the text a cell holds or its formula gives, or null for anything else: a header made by
// a formula names series as a typed one does.
uint16_t* CellText(xls_sheet_t* sheet, int32_t column, int32_t row) {
  auto_value_t cell{};
  if (xls_get_cell_value(sheet, uint32_t(column), uint32_t(row), &cell) != NO_ERROR || cell.cell == nullptr) {
    return nullptr;
  }
  const xls_value_t& v = cell.cell->value;
  const xls_basic_value_t* basic = nullptr;
  uint16_t* text = nullptr;
  if (v.kind != XLS_KIND_RANGE && xls_basic_value(&v, &basic) == NO_ERROR && basic->type == XLS_VALUE_TEXT) {
    // A text cell without characters gives an empty copy and not null, because null tells the
    // callers that the cell holds no text at all.
    static const uint16_t kEmpty[] = {0};
    text = ucs2_dup(basic->text != nullptr ? basic->text : kEmpty);
  }
  // The text is copied before the value is released, so the result does not depend on the cell
  // staying alive. The caller frees it.
  auto_value_release(&cell);
  return text;
}

// Whether every cell of a stretch holds text: of the line across at index along (from, to across
// it), or of the line along at index across (from, to along it).
bool TextStretch(const cel_xls_write_chart_data_t& d, bool line_across, int32_t index, int32_t from, int32_t to) {
  // An empty stretch is no header, so a range without cells to test does not gain a names or
  // categories line. A copy that fails for lack of memory also reads as no text.
  if (from > to) return false;
  for (int32_t k = from; k <= to; ++k) {
    int32_t column = 0, row = 0;
    CellAt(d, line_across ? k : index, line_across ? index : k, &column, &row);
    uint16_t* text = CellText(d.range.first.sheet, column, row);
    if (text == nullptr) return false;
    std::free(text);
  }
  return true;
}

// The chart flags of a description's flags.
uint8_t ChartFlags(uint8_t flags) {
  // The stock kind has no bit here. It lives in the description's stock field, and Retype, Build
  // and the edit set CHART_HILO from it themselves.
  uint8_t out = 0;
  if (flags & CHART_DESC_STACKED) out |= CHART_STACKED;
  if (flags & CHART_DESC_PERCENT) out |= CHART_PERCENT;
  if (flags & CHART_DESC_3D) out |= CHART_3D;
  if (flags & CHART_DESC_HORIZONTAL) out |= CHART_HORIZONTAL;
  return out;
}

// Gives the chart the description's type. A combination chart changes the group the description
// tells of and keeps the others; made a pie, a scatter chart or 3-D, it becomes one chart of that
// type, as none of them shares a plot over categories.
void Retype(cel_chart_t* chart, const cel_xls_write_chart_data_t& d) {
  // The bits an edit may replace. Whatever else the flags hold, such as varied colours and
  // high-low lines, passes through the masks below unchanged.
  const uint8_t kinds = CHART_STACKED | CHART_PERCENT | CHART_3D | CHART_HORIZONTAL;
  const uint8_t wanted = ChartFlags(d.flags);
  auto* group = const_cast<cel_chart_group_t*>(cel_chart_named_group(chart, d.group));
  const bool alone = d.type == CHART_FAMILY_PIE || d.type == CHART_FAMILY_SCATTER || (wanted & CHART_3D) != 0;
  if (group == nullptr || alone) {
    // The groups go just when the chart's family or the group's kind bits differ from what is
    // wanted. A combination chart whose titles alone are edited therefore keeps its groups.
    if (group != nullptr && (chart->family != d.type || (group->flags & kinds) != wanted)) chart->group_count = 0;
    chart->family = d.type;
    chart->flags = static_cast<uint8_t>((chart->flags & ~kinds) | wanted);
    return;
  }
  group->family = d.type;
  group->flags = static_cast<uint8_t>((group->flags & ~kinds) | wanted);
  group->flags = static_cast<uint8_t>((group->flags & ~CHART_HILO) | (d.stock != 0 ? CHART_HILO : 0));
  // The chart's own family and flags stay the merged ones: the last group's family, 3-D and
  // direction, the stacking of any group.
  const uint32_t count = std::min(chart->group_count, kChartGroupLimit);
  const cel_chart_group_t& last = chart->groups[count - 1];
  uint8_t merged = static_cast<uint8_t>(last.flags & (CHART_3D | CHART_HORIZONTAL));
  for (uint32_t g = 0; g < count; ++g) {
    // With stacked columns as the first group and a plain line as the last, the chart ends up with
    // the line's family and the stacked bit of the columns.
    merged |= static_cast<uint8_t>(chart->groups[g].flags & (CHART_STACKED | CHART_PERCENT));
  }
  chart->family = last.family;
  chart->flags = static_cast<uint8_t>((chart->flags & ~kinds) | merged);
}

// Sets the formats but not has_drop_bars, which callers set themselves. The edit calls this just
// for a chart without drop bars, so formats a chart already has survive.
void DefaultDropBars(cel_chart_t* chart) {
  chart->drop_bar_area.fill = 2;
  chart->drop_bar_area.format_flags = CHART_FORMAT_AUTOMATIC;
  chart->drop_bar_area.point = kChartWholeSeries;
  chart->drop_bar_frame.format_flags = CHART_FORMAT_AUTOMATIC;
  chart->drop_bar_frame.point = kChartWholeSeries;
  chart->drop_bar_gap = static_cast<uint16_t>(kBuiltGap);
}

// The range of a series formula that is one range constant, or false.
bool RangeOf(const xls_packed_expr_t* formula, xls_range_ref_t* out) {
  // Literal values, a single cell reference and anything computed are turned down. out is written
  // just on success.
  const xls_expr_t* root = expr_root_expr(formula);
  if (root == nullptr || expr_op(root) != EXPR_OP_CONSTANT || root->constant.kind != XLS_KIND_RANGE ||
      root->constant.range == nullptr) {
    return false;
  }
  *out = *root->constant.range;
  return true;
}

xls_sheet_t* SheetOf(const xls_range_ref_t& r) { return r.first.sheet; }
// The second corner may leave its sheet null, which counts as the sheet of the first. A range
// whose corners name two sheets fails.
bool OneSheet(const xls_range_ref_t& r, xls_sheet_t* sheet) {
  return r.first.sheet == sheet && (r.second.sheet == sheet || r.second.sheet == nullptr);
}

// Grows a bounding box and expects both ranges to have their first corner at the top left. Gaps
// are swallowed: column 1 widened by column 3 covers column 2 as well.
void Widen(xls_range_ref_t* into, const xls_range_ref_t& r) {
  into->first.row = std::min(into->first.row, r.first.row);
  into->first.column = std::min(into->first.column, r.first.column);
  into->second.row = std::max(into->second.row, r.second.row);
  into->second.column = std::max(into->second.column, r.second.column);
}

// The style formats of a point kind a later edit removes: format flags bit 1 (bit 0 for markers).
template <typename T>
void DropStyled(xls_array* formats, uint8_t bit) {
  // Walks from the end because a removal moves the later records down. Going forward would skip
  // the record that slides into the freed place.
  for (uint32_t i = formats->count; i-- > 0;) {
    if ((static_cast<T*>(xls_array_access(formats, i))->format_flags & bit) != 0) xls_array_remove(formats, i);
  }
}

// Used when a stock chart turns into another kind. The records PriceFormats and NoSeriesLine
// insert carry no style bit, so DropStyled would leave them and the series would stay without
// lines.
void DropAllFormats(cel_chart_series_t* series) {
  series->area_formats.count = 0;
  series->line_formats.count = 0;
  series->marker_formats.count = 0;
}

// A stock chart joins no points of a series: its whole-series line is none.
BrmResult NoSeriesLine(cel_chart_series_t* series) {
  // Takes out the whole-series records already there so that the new one is the sole record of its
  // kind. Formats of single points are kept.
  for (uint32_t k = series->line_formats.count; k-- > 0;) {
    auto* line = static_cast<const cel_chart_line_format_t*>(xls_array_access(&series->line_formats, k));
    if (line->point == kChartWholeSeries) xls_array_remove(&series->line_formats, k);
  }
  cel_chart_line_format_t no_line{};
  // Pattern 5 is the one set_pen_from_line_format turns into a pen that draws nothing.
  no_line.pattern = 5;
  no_line.point = kChartWholeSeries;
  return xls_array_insert(&series->line_formats, 0, &no_line);
}

// The series a stock kind reads prices from: high, low, close (open first with up and down bars).
uint32_t PriceSeries(uint8_t stock) { return stock == 1 ? 3 : 4; }

// Price series i of a stock chart: no line and no marker, but the short tick of a high-low-close
// chart's close.
BrmResult PriceFormats(cel_chart_series_t* series, uint8_t stock, uint32_t i) {
  // The zeroed record is inserted even when it shows nothing: with size 0 and no automatic mark,
  // draw_marker returns at once and makes up no symbol. The close's size of 60 gives a tick of 60
  // / 40 + 1 = 2 pixels.
  cel_chart_marker_format_t marker{};
  marker.point = kChartWholeSeries;
  if (stock == 1 && i == kChartCloseSeries) {
    marker.symbol = 6;
    marker.size = 60;
  }
  const BrmResult rc = NoSeriesLine(series);
  return rc == NO_ERROR ? xls_array_insert(&series->marker_formats, 0, &marker) : rc;
}

// Fails when the chart has fewer series than the kind needs, 3 for stock kind 1 and 4 for kind 2.
// Series beyond the prices are left as they are.
BrmResult StockFormats(cel_chart_t* chart, uint8_t stock) {
  const uint32_t needed = PriceSeries(stock);
  if (cel_chart_series_count(chart) < needed) return generalErrUnknownError;
  for (uint32_t i = 0; i < needed; ++i) {
    const BrmResult rc = PriceFormats(cel_chart_series_at(chart, i), stock, i);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Copies before it frees, so a failure leaves the old title in place. Null text clears the title.
BrmResult SetTitle(cel_chart_text_t* title, const uint16_t* text) {
  BrmResult rc = NO_ERROR;
  uint16_t* copy = Copy(text, &rc);
  if (rc != NO_ERROR) return rc;
  std::free(title->text);
  title->text = copy;
  return NO_ERROR;
}

// A series given a name of its own: a link to a cell gives way to the text.
BrmResult Rename(cel_chart_text_t* title, const uint16_t* text) {
  BrmResult rc = SetTitle(title, text);
  // The link is dropped once the new text is in place, so a failed copy leaves both name and link.
  // Clearing the packed expression keeps it from pointing at the freed nodes.
  if (rc == NO_ERROR && title->has_formula) {
    expr_free(&title->formula, 1);
    title->formula = xls_packed_expr_t{};
    title->has_formula = 0;
  }
  return rc;
}

}  // namespace

// Replaces the type, the whole of flags and the stock kind. The range, the data flags, the titles
// and the series are not touched.
void cel_chart_set_write_data_type(cel_xls_write_chart_data_t* d, uint32_t type) {
  d->type = cel_chart_type_to_chart_family(type);
  d->flags = 0;
  if (cel_chart_type_is_stacked(type)) d->flags |= CHART_DESC_STACKED;
  if (cel_chart_type_is_horizontal(type)) d->flags |= CHART_DESC_HORIZONTAL;
  if (cel_chart_type_is_percentage(type)) d->flags |= CHART_DESC_PERCENT;
  if (cel_chart_type_is_3d(type)) d->flags |= CHART_DESC_3D;
  d->stock = cel_chart_type_stock_chart(type);
}

// The way back from family, flags and stock kind to one type number. A family without a case of
// its own comes out as a column chart.
uint32_t cel_chart_write_data_type(const cel_xls_write_chart_data_t* d) {
  const bool stacked = (d->flags & CHART_DESC_STACKED) != 0;
  const bool three_d = (d->flags & CHART_DESC_3D) != 0;
  const bool percent = (d->flags & CHART_DESC_PERCENT) != 0;
  switch (d->type) {
    case CHART_FAMILY_PIE: return three_d ? CHART_TYPE_PIE_3D : CHART_TYPE_PIE;
    case CHART_FAMILY_BAR: {
      // Relies on the order of the type numbers after each base: plain, 3-D, stacked, stacked 3-D,
      // percent, percent 3-D. Stacked 3-D columns are base + 2 + 1. Percent is tested first, so it
      // wins when the stacked flag is set too.
      const uint32_t base = (d->flags & CHART_DESC_HORIZONTAL) != 0 ? CHART_TYPE_BAR : CHART_TYPE_COLUMN;
      if (percent) return base + 4 + (three_d ? 1 : 0);
      return base + (stacked ? 2 : 0) + (three_d ? 1 : 0);
    }
    case CHART_FAMILY_SCATTER: return CHART_TYPE_SCATTER;
    case CHART_FAMILY_LINE:
      // Stacking is tested before the stock kind, so a description with both comes out as a
      // stacked line.
      if (stacked) return CHART_TYPE_STACKED_LINE;
      if (d->stock == 1) return CHART_TYPE_HIGH_LOW_CLOSE;
      return d->stock == 2 ? CHART_TYPE_OPEN_HIGH_LOW_CLOSE : CHART_TYPE_LINE;
    default: return CHART_TYPE_COLUMN;
  }
}

// Frees the contents but not the description itself, then zeroes it, so calling it again does
// nothing. It frees as many titles as series_count says, which is why the code that fills the
// arrays keeps the count in step with them.
void cel_chart_free_write_data(cel_xls_write_chart_data_t* d) {
  if (d == nullptr) return;
  std::free(d->title);
  std::free(d->x_title);
  std::free(d->y_title);
  for (uint32_t i = 0; d->series_titles != nullptr && i < d->series_count; ++i) std::free(d->series_titles[i]);
  std::free(d->series_titles);
  std::free(d->series_colours);
  std::memset(d, 0, sizeof(*d));
}

void cel_chart_detect_headers(cel_xls_write_chart_data_t* d) {
  if (d == nullptr) return;
  // Cleared before anything can return, so a range without a sheet ends with neither header flag
  // and not with those of an earlier range.
  d->data_flags &= static_cast<uint8_t>(~(CHART_DESC_NAMES | CHART_DESC_CATEGORIES));
  xls_sheet_t* sheet = d->range.first.sheet;
  if (sheet == nullptr) return;
  current_wb_scope scope(xls_wb_from_sheet(sheet));
  const Lines l = LinesOf(*d);
  const bool wide = l.across_last > l.across_first;
  const bool x_line = Scatter(*d) && wide;
  // In a range more than one line wide the corner is left out, as it often belongs to neither
  // header. For column series over columns 0 to 2 and rows 0 to 4 this tests columns 1 and 2 of
  // row 0.
  bool names = l.along_last > l.along_first &&
               TextStretch(*d, true, l.along_first, l.across_first + (wide ? 1 : 0), l.across_last);
  // Depends on names: with a names line the test starts one cell further along. In the same range
  // it covers rows 1 to 4 of column 0. A scatter chart has no text categories, as its first line
  // holds X values.
  const bool categories = !Scatter(*d) && wide &&
                          TextStretch(*d, false, l.across_first, l.along_first + (names ? 1 : 0), l.along_last);
  // Without a line of shared values beside them the corner cell names a series too.
  if (names && wide && !categories && !x_line) {
    // Here the first line is a series like the others, so its header cell must hold text as well
    // or there is no names line.
    names = TextStretch(*d, true, l.along_first, l.across_first, l.across_first);
  }
  if (names) d->data_flags |= CHART_DESC_NAMES;
  if (categories) d->data_flags |= CHART_DESC_CATEGORIES;
}

// A scatter chart has a shared X line as soon as its range is more than one line wide, whatever
// the data flags say. Other charts have one when categories were flagged. Series counts and
// offsets below depend on this answer.
bool cel_chart_has_shared_line(const cel_xls_write_chart_data_t* d) {
  if (d == nullptr) return false;
  if (Scatter(*d)) return cel_chart_series_range_width(&d->range, d->direction) > 1;
  return (d->data_flags & CHART_DESC_CATEGORIES) != 0;
}

uint32_t cel_chart_points_per_series(const cel_xls_write_chart_data_t* d) {
  if (d == nullptr) return 0;
  const Lines l = LinesOf(*d);
  // Computed in 64 bits so that extreme indices do not overflow. Along 0 to 9 with a names line
  // gives 9 - 1 + 1 = 9 points, and 10 without one.
  return uint32_t(int64_t(l.along_last) - FirstValueAlong(*d, l) + 1);
}

// Tells whether a series still bears the text of its header cell, by reading the cell afresh and
// comparing. cell is written just when the answer is true.
bool cel_chart_series_name_linked(const cel_xls_write_chart_data_t* d, uint32_t n, xls_cell_ref_t* cell) {
  if (d == nullptr || cell == nullptr || (d->data_flags & CHART_DESC_NAMES) == 0 || d->series_titles == nullptr ||
      n >= d->series_count || d->series_titles[n] == nullptr || d->range.first.sheet == nullptr) {
    return false;
  }
  const Lines l = LinesOf(*d);
  // The shared line takes the first place across, so with categories in column 0 the name of
  // series 0 is looked up in column 1.
  const int32_t across = l.across_first + int32_t(n) + (cel_chart_has_shared_line(d) ? 1 : 0);
  int32_t column = 0, row = 0;
  CellAt(*d, across, l.along_first, &column, &row);
  current_wb_scope scope(xls_wb_from_sheet(d->range.first.sheet));
  uint16_t* text = CellText(d->range.first.sheet, column, row);
  const bool linked = text != nullptr && ucs2_cmp(text, d->series_titles[n]) == 0;
  std::free(text);
  if (linked) *cell = xls_cell_ref_t{d->range.first.sheet, row, column, 0, 0};
  return linked;
}

namespace {

// Sizes both arrays of the description for count series; new ones are named "Series n".
BrmResult ResizeSeries(cel_xls_write_chart_data_t* d, uint32_t count) {
  if (count == d->series_count) return NO_ERROR;
  // Names beyond the new count are freed before the array shrinks, as their pointers would be lost
  // with it.
  for (uint32_t i = count; i < d->series_count; ++i) std::free(d->series_titles[i]);
  // At least one element is asked for, because a realloc to size 0 may return null, which would
  // read as a failure.
  auto* titles = static_cast<uint16_t**>(std::realloc(d->series_titles, std::max<size_t>(count, 1) * sizeof(uint16_t*)));
  if (titles == nullptr) {
    // realloc leaves the old block alone when it fails, but the names past count are already
    // freed. The lower count keeps cel_chart_free_write_data from freeing them twice.
    d->series_count = static_cast<uint16_t>(std::min<uint32_t>(d->series_count, count));
    return generalErrMemoryError;
  }
  d->series_titles = titles;
  auto* colours = static_cast<DRGBValue*>(std::realloc(d->series_colours, std::max<size_t>(count, 1) * sizeof(DRGBValue)));
  if (colours == nullptr) {
    // The titles array has already grown at this point, so its new places are set to null and do
    // not hold stray pointers.
    for (uint32_t i = d->series_count; i < count; ++i) titles[i] = nullptr;
    d->series_count = static_cast<uint16_t>(std::min<uint32_t>(d->series_count, count));
    return generalErrMemoryError;
  }
  d->series_colours = colours;
  BrmResult rc = NO_ERROR;
  // Series that were there before keep their names and colours. A name that cannot be made stays
  // null and the loop goes on, so every place counted below is either null or owned.
  for (uint32_t i = d->series_count; i < count; ++i) {
    titles[i] = SeriesName(i + 1);
    colours[i] = DRGBValue{};
    if (titles[i] == nullptr) rc = generalErrMemoryError;
  }
  d->series_count = static_cast<uint16_t>(count);
  return rc;
}

// Every series named after its cell in the names line.
BrmResult HeaderNames(cel_xls_write_chart_data_t* d) {
  const Lines l = LinesOf(*d);
  const int32_t first = l.across_first + (cel_chart_has_shared_line(d) ? 1 : 0);
  current_wb_scope scope(xls_wb_from_sheet(d->range.first.sheet));
  for (uint32_t i = 0; i < d->series_count; ++i) {
    int32_t column = 0, row = 0;
    CellAt(*d, first + int32_t(i), l.along_first, &column, &row);
    uint16_t* text = CellText(d->range.first.sheet, column, row);
    // Header detection found text in each of these cells just before, so null is taken to mean
    // that a copy failed. Names replaced up to here stay, and the old name of this series is not
    // yet freed.
    if (text == nullptr) return generalErrMemoryError;
    std::free(d->series_titles[i]);
    d->series_titles[i] = text;
  }
  return NO_ERROR;
}

}  // namespace

// Detection comes first because its flags settle how many lines are series and whether names are
// read from cells.
BrmResult cel_chart_autogen_series(cel_xls_write_chart_data_t* d) {
  if (d == nullptr) return generalErrNULLPointer;
  cel_chart_detect_headers(d);
  const Lines l = LinesOf(*d);
  // Four columns of column series give 4, or 3 when the first column holds categories.
  uint32_t count = uint32_t(int64_t(l.across_last) - l.across_first + 1);
  // A line of categories or scatter X values serves every series.
  if (cel_chart_has_shared_line(d)) --count;
  // Checked before ResizeSeries, which stores the count in 16 bits.
  if (count > kMaxSeries) return kChartErrTooManySeries;
  BrmResult rc = ResizeSeries(d, count);
  if (rc == NO_ERROR && (d->data_flags & CHART_DESC_NAMES) != 0) rc = HeaderNames(d);
  return rc;
}

// Rebuilds the source range from the series' Y formulas as the box around them. The three results
// are optional, and the range stays zeroed if no series gives one. Irregular means that a formula
// is missing, invalid or not a constant, or that the ranges lie on different sheets.
BrmResult cel_chart_get_chart_data_range(const cel_chart_t* chart, xls_range_ref_t* range, uint32_t* direction,
                                         bool* irregular) {
  uint32_t dir = CHART_SERIES_IN_COLUMNS;
  bool odd = false;
  xls_range_ref_t result{};
  bool have = false;
  int32_t previous_last_row = 0;
  xls_sheet_t* sheet = nullptr;
  const uint32_t n = chart != nullptr ? cel_chart_series_count(chart) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    cel_chart_series_t* series = cel_chart_series_at(chart, i);
    const xls_packed_expr_t* y = series->has_y_formula ? &series->y_formula : nullptr;
    if (y == nullptr || !valid_ai_expression(y, expr_root_expr(y)) || expr_op(expr_root_expr(y)) != EXPR_OP_CONSTANT) {
      odd = true;
      continue;
    }
    xls_range_ref_t r{};
    // A constant that is not a range, such as literal values, adds nothing to the box but does not
    // make the chart irregular.
    if (!RangeOf(y, &r)) continue;
    if (i == 0 || !have) sheet = sheet == nullptr ? SheetOf(r) : sheet;
    if (!OneSheet(r, sheet)) {
      odd = true;
      continue;
    }
    // X values directly left of or above the Y values, over the same rows or columns, join the
    // range. X in column 0 and Y in column 1, both over rows 0 to 9, give columns 0 to 1. An X
    // range elsewhere on the sheet is left out and not reported.
    if (chart->family == CHART_FAMILY_SCATTER && series->has_x_formula) {
      const xls_packed_expr_t* x = &series->x_formula;
      xls_range_ref_t xr{};
      if (!valid_ai_expression(x, expr_root_expr(x))) {
        odd = true;
      } else if (RangeOf(x, &xr)) {
        if (!OneSheet(xr, sheet)) {
          odd = true;
        } else if (xr.first.column == xr.second.column && xr.second.column + 1 == r.first.column &&
                   xr.first.row == r.first.row && xr.second.row == r.second.row) {
          r.first.column = xr.first.column;
        } else if (xr.first.row == xr.second.row && xr.second.row + 1 == r.first.row &&
                   xr.first.column == r.first.column && xr.second.column == r.second.column) {
          r.first.row = xr.first.row;
        }
      }
    }
    if (!have) {
      result = r;
      have = true;
    } else {
      // A series that starts below the last row of the one before means series in rows. Rows 1 and
      // 2 give 2 > 1, so rows; two columns over rows 0 to 9 give 0 > 9, which is false, so
      // columns. The last pair compared decides.
      dir = r.first.row > previous_last_row ? CHART_SERIES_IN_ROWS : CHART_SERIES_IN_COLUMNS;
      Widen(&result, r);
    }
    previous_last_row = r.second.row;
  }
  // A lone series has no neighbour to compare with, so its shape decides: a single row, even a
  // single cell, counts as a series in rows.
  if (n == 1 && have && result.first.row == result.second.row) dir = CHART_SERIES_IN_ROWS;
  if (range != nullptr) *range = result;
  if (direction != nullptr) *direction = dir;
  if (irregular != nullptr) *irregular = odd;
  return NO_ERROR;
}

// Gives the cells of one role of the series at position, without the names line, and returns its
// offset across the range. d and range must not be null.
int32_t cel_chart_get_series_range(const cel_xls_write_chart_data_t* d, xls_range_ref_t* range, uint32_t position,
                                   uint16_t role) {
  int32_t offset = static_cast<int32_t>(position);
  // With a shared line X sits at offset 0 for every series and the other roles move up by one, so
  // position 2 reads Y at offset 3. Without one the role makes no difference.
  if (cel_chart_has_shared_line(d)) offset = role == CHART_ROLE_X ? 0 : offset + 1;
  const Lines l = LinesOf(*d);
  const int32_t first = FirstValueAlong(*d, l);
  xls_range_ref_t out{};
  out.first.sheet = out.second.sheet = d->range.first.sheet;
  CellAt(*d, l.across_first + offset, first, &out.first.column, &out.first.row);
  CellAt(*d, l.across_first + offset, l.along_last, &out.second.column, &out.second.row);
  *range = out;
  return offset;
}

BrmResult cel_chart_set_series_range_expr(xls_file* file, cel_chart_t*, const cel_xls_write_chart_data_t* d,
                                          uint16_t role, uint32_t position, cel_chart_series_t* series) {
  if (d == nullptr || series == nullptr) return generalErrNULLPointer;
  xls_packed_expr_t* slot = role == CHART_ROLE_Y ? &series->y_formula
                            : role == CHART_ROLE_X ? &series->x_formula
                            : role == CHART_ROLE_LABEL ? &series->label_formula
                                                       : nullptr;
  if (slot == nullptr) return generalErrUnknownError;
  xls_range_ref_t range{};
  cel_chart_get_series_range(d, &range, position, role);
  xls_expr_t* node = expr_create();
  if (node == nullptr) return generalErrMemoryError;
  // The new node is complete before the old formula is touched, so a failure up to here leaves the
  // series as it was. expr_free releases what the node holds, and the node itself is freed
  // separately.
  BrmResult rc = expr_set_area_family(node, &range);
  if (rc != NO_ERROR) {
    expr_free(node);
    std::free(node);
    return rc;
  }
  expr_free(slot, 1);
  slot->flags = 0;
  slot->count = 1;
  slot->nodes = node;
  uint8_t* flag = role == CHART_ROLE_Y ? &series->has_y_formula
                  : role == CHART_ROLE_X ? &series->has_x_formula
                                         : &series->has_label_formula;
  *flag = 1;
  if (range.first.sheet != nullptr && file != nullptr) {
    // The file has to know the sheets its formulas refer to. If that fails, the formula is taken
    // out and its flag cleared, so the series does not claim a formula it lacks.
    rc = xls_file_add_sheet_ref(file, range.first.sheet, range.second.sheet);
    if (rc != NO_ERROR) {
      expr_free(slot, 1);
      *flag = 0;
      return rc;
    }
  }
  // X and Y need a data record for the values read later, and one that is already there is kept.
  // Labels get none.
  if (role != CHART_ROLE_LABEL && find_data_from_role(series, role) == nullptr &&
      add_data_role(series, role) == nullptr) {
    return generalErrMemoryError;
  }
  return NO_ERROR;
}

namespace {

// A series name that is its cell's text in the names line refers to that cell.
BrmResult LinkName(xls_file* file, const cel_xls_write_chart_data_t& d, uint32_t p, cel_chart_text_t* title) {
  xls_cell_ref_t cell{};
  if (!cel_chart_series_name_linked(&d, p, &cell)) return NO_ERROR;
  xls_expr_t* node = expr_create();
  if (node == nullptr) return generalErrMemoryError;
  expr_set_ref_family(node, &cell);
  // Overwrites the formula without freeing one, so the title must not have a formula yet. That
  // holds for the newly added series this is called for.
  title->formula = xls_packed_expr_t{};
  title->formula.count = 1;
  title->formula.nodes = node;
  title->has_formula = 1;
  return file != nullptr ? xls_file_add_sheet_ref(file, cell.sheet, cell.sheet) : NO_ERROR;
}

// One series of a description at position p, appended to the chart.
BrmResult AddSeries(xls_file* file, cel_chart_t* chart, const cel_xls_write_chart_data_t& d, uint32_t p,
                    bool x_values, const cel_chart_series_t* old) {
  // The series joins the chart before it is filled in, and a failure further down leaves it there
  // half made. The callers clean up: the build frees the whole chart, and the edit removes what
  // was appended.
  cel_chart_series_t* series = cel_chart_add_series(chart);
  if (series == nullptr) return generalErrMemoryError;
  // A series that replaces an old one takes over its index, group and formats, so a new range does
  // not change how the chart looks.
  series->index = old != nullptr ? old->index : p;
  series->group = old != nullptr ? old->group : 0;
  BrmResult rc = NO_ERROR;
  series->title.text = Copy(d.series_titles != nullptr ? d.series_titles[p] : nullptr, &rc);
  if (rc != NO_ERROR || (rc = LinkName(file, d, p, &series->title)) != NO_ERROR) return rc;
  if (chart->family == CHART_FAMILY_LINE) series->show_lines = 1;
  if (x_values && (rc = cel_chart_set_series_range_expr(file, chart, &d, CHART_ROLE_X, p, series)) != NO_ERROR) {
    return rc;
  }
  if ((rc = cel_chart_set_series_range_expr(file, chart, &d, CHART_ROLE_Y, p, series)) != NO_ERROR) return rc;
  if (old == nullptr) return NO_ERROR;
  if ((rc = cel_chart_copy_array(&series->area_formats, &old->area_formats)) != NO_ERROR) return rc;
  if ((rc = cel_chart_copy_array(&series->line_formats, &old->line_formats)) != NO_ERROR) return rc;
  return cel_chart_copy_array(&series->marker_formats, &old->marker_formats);
}

// The axis whose title an edit sets: the one the description showed, else the first of the kind.
cel_chart_axis_t* TitledAxis(const cel_chart_t* chart, int32_t group, uint32_t type) {
  cel_chart_axis_t* shown = cel_chart_described_axis(chart, group, type, AXIS_LINE);
  return shown != nullptr ? shown : cel_chart_get_axis(chart, type);
}

BrmResult Build(xls_file* file, xls_sheet_t* sheet, const cel_xls_write_chart_data_t& d, cel_chart_t* chart,
                const cel_chart_callbacks* callbacks) {
  // The family is set before the series are added, as AddSeries reads it to turn lines on. Values
  // are read once the formulas exist, and formats come last.
  chart->family = d.type;
  chart->sheet = sheet;
  chart->flags = ChartFlags(d.flags);
  if (d.stock == 2) {
    chart->has_drop_bars = 1;
    DefaultDropBars(chart);
  }
  if (d.stock != 0) chart->flags |= CHART_HILO;
  if (chart->family == CHART_FAMILY_BAR) chart->gap = kBuiltGap;
  BrmResult rc = SetTitle(&chart->title, d.title);
  if (rc != NO_ERROR) return rc;
  if (chart->family == CHART_FAMILY_PIE) chart->flags |= CHART_VARY_COLOURS;
  const bool x_values = cel_chart_has_shared_line(&d);
  for (uint32_t p = 0; p < d.series_count; ++p) {
    if ((rc = AddSeries(file, chart, d, p, x_values, nullptr)) != NO_ERROR) return rc;
  }
  // A pie has no axes, so its description's axis titles are not used.
  if (chart->family != CHART_FAMILY_PIE) {
    cel_chart_axis_t* category = cel_chart_add_axis(chart, CHART_AXIS_CATEGORY);
    // The axis can be missing or its title can fail to copy. rc is still clear in the first case,
    // which is then reported as a memory error.
    if (category == nullptr || (rc = SetTitle(&category->title, d.x_title)) != NO_ERROR) {
      return rc != NO_ERROR ? rc : generalErrMemoryError;
    }
    cel_chart_axis_t* value = cel_chart_add_axis(chart, CHART_AXIS_VALUE);
    if (value == nullptr || (rc = SetTitle(&value->title, d.y_title)) != NO_ERROR) {
      return rc != NO_ERROR ? rc : generalErrMemoryError;
    }
  }
  if ((rc = cel_chart_update_values(sheet, chart)) != NO_ERROR) return rc;
  // A stock chart gets its fixed price formats in place of a style's, and other new charts get
  // style 0.
  if (d.stock == 0) return add_chart_style_formats(0, chart, callbacks);
  return StockFormats(chart, d.stock);
}

// The part of an edit every chart group takes alike: the style's formats go, the series are renamed
// or rebuilt over the new range, a pie loses its axes and other charts gain the missing ones, and
// the titles are set on the axes the named group is plotted against.
BrmResult EditSeriesAndAxes(xls_file* file, const cel_xls_write_chart_data_t& d, cel_chart_t* chart,
                            const xls_range_ref_t& current, uint32_t direction) {
  BrmResult rc = NO_ERROR;
  for (uint32_t i = 0; i < cel_chart_series_count(chart); ++i) {
    cel_chart_series_t* s = cel_chart_series_at(chart, i);
    // Removes what an earlier style put in, so the formats added at the end of the edit do not
    // pile up on old ones. Formats without the style bit stay.
    DropStyled<cel_chart_line_format_t>(&s->line_formats, CHART_FORMAT_STYLE);
    DropStyled<cel_chart_area_format_t>(&s->area_formats, CHART_FORMAT_STYLE);
    DropStyled<cel_chart_marker_format_t>(&s->marker_formats, CHART_MARKER_STYLE);
  }
  // With the same cells and direction the formulas still hold, so the series keep everything but a
  // changed name. Otherwise they are rebuilt.
  if (ranges_equal(&current, &d.range) && direction == d.direction) {
    const uint32_t both = std::min<uint32_t>(cel_chart_series_count(chart), d.series_count);
    for (uint32_t i = 0; i < both && d.series_titles != nullptr; ++i) {
      // Unchanged names are skipped because Rename would turn a name linked to a cell into plain
      // text.
      if (!cel_chart_series_renamed(chart, i, d.series_titles[i])) continue;
      if ((rc = Rename(&cel_chart_series_at(chart, i)->title, d.series_titles[i])) != NO_ERROR) return rc;
    }
  } else {
    // The new series are appended behind the old ones (whose places hold while the array grows),
    // then the old ones go.
    const uint32_t old_count = cel_chart_series_count(chart);
    for (uint32_t p = 0; rc == NO_ERROR && p < d.series_count; ++p) {
      const cel_chart_series_t* old = p < old_count ? cel_chart_series_at(chart, p) : nullptr;
      rc = AddSeries(file, chart, d, p, Scatter(d) || (d.data_flags & CHART_DESC_CATEGORIES) != 0, old);
    }
    // On success the old series go, on failure the appended ones do. With 3 old and 4 new series,
    // places 0 to 2 are removed; if the second new one fails, the 2 series from place 3 on are
    // removed and the old 3 remain.
    const uint32_t first_gone = rc == NO_ERROR ? 0 : old_count;
    const uint32_t gone = rc == NO_ERROR ? old_count : cel_chart_series_count(chart) - old_count;
    for (uint32_t i = 0; i < gone; ++i) {
      // Removes at the same place each time, since the rest move down by one. The contents are
      // freed first, while the record can still be reached.
      cel_chart_series_free(cel_chart_series_at(chart, first_gone));
      xls_array_remove(&chart->series, first_gone);
    }
    if (rc != NO_ERROR) return rc;
  }
  if (chart->family == CHART_FAMILY_PIE) {
    for (uint32_t i = 0; i < cel_chart_axis_count(chart); ++i) cel_chart_axis_free(cel_chart_axis_at(chart, i));
    chart->axes.count = 0;
    chart->flags |= CHART_VARY_COLOURS;
  } else {
    for (uint32_t type : {CHART_AXIS_CATEGORY, CHART_AXIS_VALUE}) {
      // Adds just the axes that are missing, so existing ones keep their settings when the type
      // changes.
      if (cel_chart_get_axis(chart, type) == nullptr && cel_chart_add_axis(chart, type) == nullptr) {
        return generalErrMemoryError;
      }
    }
    chart->flags &= static_cast<uint8_t>(~CHART_VARY_COLOURS);
  }
  // The titles the description showed: those of the axes its group is plotted against.
  cel_chart_axis_t* category = TitledAxis(chart, d.group, CHART_AXIS_CATEGORY);
  // A pie has lost its axes by now, so both lookups may give null and the axis titles are skipped.
  cel_chart_axis_t* value = TitledAxis(chart, d.group, CHART_AXIS_VALUE);
  if (category != nullptr && (rc = SetTitle(&category->title, d.x_title)) != NO_ERROR) return rc;
  if (value != nullptr && (rc = SetTitle(&value->title, d.y_title)) != NO_ERROR) return rc;
  return SetTitle(&chart->title, d.title);
}

}  // namespace

BrmResult cel_chart_build_from_write_data(xls_file* file, xls_sheet_t* sheet, const cel_xls_write_chart_data_t* d,
                                          const xls_locale*, cel_chart_t** chart_out, const xls_pool* pool,
                                          const cel_chart_callbacks* callbacks) {
  if (sheet == nullptr || d == nullptr || chart_out == nullptr || pool == nullptr) return generalErrNULLPointer;
  auto* chart = static_cast<cel_chart_t*>(std::malloc(sizeof(cel_chart_t)));
  if (chart == nullptr) return generalErrMemoryError;
  // Initialised before Build, which may fail at any step, so that xls_free_chart finds a
  // consistent chart to take apart. chart_out is written on success alone.
  cel_chart_init(chart, pool);
  const BrmResult rc = Build(file, sheet, *d, chart, callbacks);
  if (rc != NO_ERROR) {
    xls_free_chart(chart);
    std::free(chart);
    return rc;
  }
  *chart_out = chart;
  return NO_ERROR;
}

BrmResult cel_chart_edit_chart(xls_file* file, xls_sheet_t* sheet, const cel_xls_write_chart_data_t* d,
                               cel_chart_t* chart, const xls_locale*, const xls_pool*,
                               const cel_chart_callbacks* callbacks, uint32_t style) {
  if (d == nullptr || chart == nullptr) return generalErrNULLPointer;
  xls_range_ref_t current{};
  uint32_t direction = 0;
  bool irregular = false;
  // Read before anything changes, as the comparison with the description's range decides between
  // renaming and rebuilding the series.
  BrmResult rc = cel_chart_get_chart_data_range(chart, &current, &direction, &irregular);
  // A chart whose formulas do not form a plain range is left untouched, and the call returns
  // without an error.
  if (rc != NO_ERROR || irregular) return rc;
  (void)sheet;
  // A group other than the one the chart reports keeps the chart's stock kind: its description
  // tells none of its own.
  if (chart->group_count > 1 && cel_chart_named_group(chart, d->group) != cel_chart_described_group(chart)) {
    // Refused before the chart is changed, so the caller gets it back as it was.
    if (d->stock != 0) return generalErrInvalidParameter;
    Retype(chart, *d);
    if ((rc = EditSeriesAndAxes(file, *d, chart, current, direction)) != NO_ERROR) return rc;
    return add_chart_style_formats(style, chart, callbacks);
  }
  // Kept from before the edit, because the flags change below and the later steps depend on
  // whether this was a stock chart already.
  const uint8_t had = chart->flags;
  Retype(chart, *d);
  if (d->stock != 0 && (had & CHART_HILO) == 0) {
    // The high-low lines are drawn as a new chart's are, whatever hidden ones a writer gave the
    // line chart.
    chart->flags |= CHART_HILO;
    chart->hilo_line = cel_chart_line_format_t{};
  } else if (d->stock != 0) {
    chart->flags |= CHART_HILO;
  } else if ((had & CHART_HILO) != 0) {
    // All formats go, the user's own included, since those that hide a stock chart's lines cannot
    // be told apart from them.
    for (uint32_t i = 0; i < cel_chart_series_count(chart); ++i) DropAllFormats(cel_chart_series_at(chart, i));
    chart->flags &= static_cast<uint8_t>(~CHART_HILO);
  }
  if (d->stock == 2) {
    // Drop bars that are already there keep their formats; the defaults go to a chart that had
    // none.
    if (!chart->has_drop_bars) DefaultDropBars(chart);
    chart->has_drop_bars = 1;
  } else {
    chart->has_drop_bars = 0;
  }
  // May replace every series, so the price formats are put in after it.
  if ((rc = EditSeriesAndAxes(file, *d, chart, current, direction)) != NO_ERROR) return rc;
  // A chart made a stock chart joins no points of its series and marks only a close, as a new one
  // does; series beyond the prices are joined by no line either.
  for (uint32_t i = 0; d->stock != 0 && (had & CHART_HILO) == 0 && i < cel_chart_series_count(chart); ++i) {
    cel_chart_series_t* series = cel_chart_series_at(chart, i);
    // Skipped for a chart that was a stock chart before, so changes made to its formats survive an
    // edit.
    rc = i < PriceSeries(d->stock) ? PriceFormats(series, d->stock, i) : NoSeriesLine(series);
    if (rc != NO_ERROR) return rc;
  }
  return add_chart_style_formats(style, chart, callbacks);
}
// Null means that no name was given and counts as no change. A name for a series the chart does
// not have counts as new.
bool cel_chart_series_renamed(const cel_chart_t* chart, uint32_t index, const uint16_t* name) {
  if (name == nullptr) return false;
  if (chart == nullptr || index >= cel_chart_series_count(chart)) return true;
  const uint16_t* text = cel_chart_series_at(chart, index)->title.text;
  if (text != nullptr) return ucs2_cmp(text, name) != 0;
  // A series without a name was described as "Series n", so getting that text back is no rename.
  // For index 1, "Series 2" leaves the series unnamed.
  uint16_t* described = SeriesName(index + 1);
  const bool renamed = described == nullptr || ucs2_cmp(described, name) != 0;
  std::free(described);
  return renamed;
}

BrmResult cel_chart_describe(const cel_chart_t* chart, const DRGBValue* colours, int32_t named,
                             cel_xls_write_chart_data_t* d) {
  if (d == nullptr) return generalErrNULLPointer;
  // Overwrites the description without freeing what it held, so a used one must go through
  // cel_chart_free_write_data first. A null chart gives an empty description with a group count of
  // 1.
  std::memset(d, 0, sizeof(*d));
  d->group_count = 1;
  if (chart == nullptr) return NO_ERROR;
  d->type = chart->family;
  // A combination chart is described by one of its groups, the one its type comes from unless
  // another is named: the stacking of columns beside a line does not make the line stacked.
  const cel_chart_group_t* group = cel_chart_named_group(chart, named);
  if (group != nullptr) {
    d->type = group->family;
    d->group = int32_t(group - chart->groups);
    d->group_count = std::min(chart->group_count, kChartGroupLimit);
  }
  const bool reported = group == cel_chart_described_group(chart);
  const uint8_t flags = group != nullptr ? group->flags : chart->flags;
  if (flags & CHART_STACKED) d->flags |= CHART_DESC_STACKED;
  if (flags & CHART_HORIZONTAL) d->flags |= CHART_DESC_HORIZONTAL;
  if (flags & CHART_PERCENT) d->flags |= CHART_DESC_PERCENT;
  if (flags & CHART_3D) d->flags |= CHART_DESC_3D;
  // The stock kind is the chart's: another group tells none.
  if ((flags & CHART_HILO) != 0 && reported) d->stock = 1;
  // Tested after the high-low lines, so a chart with both comes out as kind 2, the one with open
  // prices.
  if (chart->has_drop_bars && reported) d->stock = 2;
  BrmResult rc = NO_ERROR;
  // A failed copy here or at the axis titles leaves its error in rc, which is checked once before
  // the series are read.
  d->title = Copy(chart->title.text, &rc);
  const cel_chart_axis_t* category = cel_chart_described_axis(chart, d->group, CHART_AXIS_CATEGORY, AXIS_LINE);
  const cel_chart_axis_t* value = cel_chart_described_axis(chart, d->group, CHART_AXIS_VALUE, AXIS_LINE);
  if (category != nullptr) d->x_title = Copy(category->title.text, &rc);
  if (value != nullptr) d->y_title = Copy(value->title.text, &rc);
  bool irregular = false;
  cel_chart_get_chart_data_range(chart, &d->range, &d->direction, &irregular);
  if (irregular) d->data_flags |= CHART_DESC_IRREGULAR;
  const uint32_t n = std::min<uint32_t>(cel_chart_series_count(chart), kMaxSeries);
  if (rc == NO_ERROR && n != 0) {
    // Zeroed arrays, so a place that was not reached holds null and can be freed without harm.
    d->series_titles = static_cast<uint16_t**>(std::calloc(n, sizeof(uint16_t*)));
    d->series_colours = static_cast<DRGBValue*>(std::calloc(n, sizeof(DRGBValue)));
    if (d->series_titles == nullptr || d->series_colours == nullptr) rc = generalErrMemoryError;
    for (uint32_t i = 0; rc == NO_ERROR && i < n; ++i) {
      const cel_chart_series_t* s = cel_chart_series_at(chart, i);
      d->series_titles[i] = s->title.text != nullptr ? Copy(s->title.text, &rc) : SeriesName(i + 1);
      if (d->series_titles[i] == nullptr) rc = generalErrMemoryError;
      if (colours != nullptr) d->series_colours[i] = colours[i];
      // Counted up inside the loop, so that after a failure cel_chart_free_write_data frees the
      // names made so far.
      d->series_count = static_cast<uint16_t>(i + 1);
    }
    if (d->series_titles == nullptr) d->series_count = 0;
  }
  // A failure leaves an empty description and not a half filled one.
  if (rc != NO_ERROR) cel_chart_free_write_data(d);
  return rc;
}
