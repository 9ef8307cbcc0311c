/*
 * Builds, searches and releases the chart record: its series, axes, formats, cached values and
 * groups. A chart starts with cel_chart_init; series and axes are then added to its arrays, and
 * each series gains one value array per role, filled by cel_chart_data_append. The arrays hold a
 * pointer to the chart's own memory field, so an initialised chart has to stay at its address.
 * Lookups return pointers into these arrays, which the chart keeps. Freeing goes from the
 * innermost values outwards, because releasing an array comes after releasing what its elements
 * own.
 */
#include "cellarium-engine/chart/ChartModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/ExprTree.h"

namespace {

constexpr uint32_t kChunkStep = 50;

// Clears the array without freeing it, so it is meant for new or already released storage. Only
// the pointer to memory is kept, so the memory record must outlive the array.
void InitArray(xls_array* array, brm_mem* memory, uint32_t element_size, bool chunked) {
  std::memset(array, 0, sizeof(*array));
  array->memory = memory;
  array->element_size = element_size;
  array->step = chunked ? kChunkStep : 10;
  array->chunking = chunked ? 1 : 0;
}

// Inserts at the front for the whole series, else replaces the format of the same point or appends.
template <typename T>
BrmResult AddFormat(xls_array* array, const T* format) {
  for (uint32_t i = 0; i < array->count; ++i) {
    T* old = static_cast<T*>(xls_array_access(array, i));
    // Each point has at most one format here, the whole series included; a second format for it
    // overwrites the first in place.
    if (old->point == format->point) {
      *old = *format;
      return NO_ERROR;
    }
  }
  // Putting the whole-series format at the front matters: PointFormat takes entry 0 for points
  // without a format of their own.
  return xls_array_insert(array, format->point == kChartWholeSeries ? 0 : array->count, format);
}

// The format of one point among a series' formats of one kind, or the default.
template <typename T>
const T* PointFormat(const xls_array& formats, const T* fallback, uint16_t point) {
  // Only a series with no formats of this kind falls back to the chart's default.
  if (formats.count == 0) return fallback;
  for (uint32_t i = 0; i < formats.count; ++i) {
    const T* format = static_cast<const T*>(xls_array_access(&formats, i));
    if (format->point == point) return format;
  }
  // Entry 0 is where AddFormat puts the whole-series format, so it answers for each point not
  // listed.
  return static_cast<const T*>(xls_array_access(&formats, 0));
}

// Bits of the chart flags by type: stacked, horizontal, 100 percent, 3-D.
struct TypeRow {
  uint8_t family;
  bool stacked, horizontal, percent, three_d;
  uint8_t stock;
};

// Indexed directly by chart type, so the order of the rows must follow the type numbers. Type 10,
// for example, is family 1, stacked and horizontal, neither percentage nor 3-D; types 16 and 17
// differ only in the stock number.
constexpr TypeRow kTypes[CHART_TYPE_COUNT] = {
    {0, false, false, false, false, 0}, {0, false, false, false, true, 0},  {1, false, false, false, false, 0},
    {1, false, false, false, true, 0},  {1, true, false, false, false, 0},  {1, true, false, false, true, 0},
    {1, true, false, true, false, 0},   {1, true, false, true, true, 0},    {1, false, true, false, false, 0},
    {1, false, true, false, true, 0},   {1, true, true, false, false, 0},   {1, true, true, false, true, 0},
    {1, true, true, true, false, 0},    {1, true, true, true, true, 0},     {3, false, false, false, false, 0},
    {3, true, false, false, false, 0},  {3, false, false, false, false, 1}, {3, false, false, false, false, 2},
    {2, false, false, false, false, 0},
};

// A type past the end of the table is answered as family 0 with all flags off, so the functions
// below accept any number.
const TypeRow& Type(uint32_t type) {
  static constexpr TypeRow kUnknown{0, false, false, false, false, 0};
  return type < CHART_TYPE_COUNT ? kTypes[type] : kUnknown;
}

}  // namespace

uint32_t cel_chart_type_to_chart_family(uint32_t type) { return Type(type).family; }
bool cel_chart_type_is_stacked(uint32_t type) { return Type(type).stacked; }
bool cel_chart_type_is_horizontal(uint32_t type) { return Type(type).horizontal; }
bool cel_chart_type_is_percentage(uint32_t type) { return Type(type).percent; }
bool cel_chart_type_is_3d(uint32_t type) { return Type(type).three_d; }
uint8_t cel_chart_type_stock_chart(uint32_t type) { return Type(type).stock; }

// Overwrites the record without releasing anything, so a chart already in use goes through
// xls_free_chart first.
void cel_chart_init(cel_chart_t* chart, const xls_pool* pool) {
  std::memset(chart, 0, sizeof(*chart));
  // Copied before the arrays are set up, because they and later the series' arrays point at this
  // copy and not at the pool's.
  chart->memory = pool->mem;
  InitArray(&chart->axes, &chart->memory, sizeof(cel_chart_axis_t), true);
  InitArray(&chart->series, &chart->memory, sizeof(cel_chart_series_t), true);
  chart->plot_area.fore = DRGBValue{0, 255, 255, 255};
  // These three chart-wide formats are what the format lookups return for a series that has none
  // of its own.
  chart->series_line.format_flags = CHART_FORMAT_AUTOMATIC;
  chart->series_line.point = kChartWholeSeries;
  chart->series_area.format_flags = CHART_FORMAT_AUTOMATIC;
  chart->series_area.fill = 2;
  chart->series_area.point = kChartWholeSeries;
  chart->series_marker.automatic = 1;
  chart->series_marker.point = kChartWholeSeries;
}

// For raw storage only: whatever the series held before is overwritten, not freed. The memory
// pointer is passed on to its arrays and has to stay valid as long as they do.
void cel_chart_series_init(cel_chart_series_t* s, brm_mem* memory) {
  std::memset(s, 0, sizeof(*s));
  InitArray(&s->area_formats, memory, sizeof(cel_chart_area_format_t), false);
  InitArray(&s->line_formats, memory, sizeof(cel_chart_line_format_t), false);
  InitArray(&s->marker_formats, memory, sizeof(cel_chart_marker_format_t), false);
  InitArray(&s->data, memory, sizeof(cel_chart_data_t), true);
}

void cel_chart_series_free(cel_chart_series_t* s) {
  xls_array_free(&s->area_formats);
  xls_array_free(&s->line_formats);
  xls_array_free(&s->marker_formats);
  // Values own storage of their own, so they are released one by one before their array, and the
  // value arrays before the data array that holds them.
  for (uint32_t i = 0; i < s->data.count; ++i) {
    auto* data = static_cast<cel_chart_data_t*>(xls_array_access(&s->data, i));
    for (uint32_t k = 0; k < data->values.count; ++k) {
      xls_free_basic_value(static_cast<xls_basic_value_t*>(xls_array_access(&data->values, k)));
    }
    xls_array_free(&data->values);
  }
  xls_array_free(&s->data);
  cel_chart_free_text(&s->title);
  // All eight formulas are released whatever their flags say.
  for (xls_packed_expr_t* f : {&s->y_formula, &s->label_formula, &s->x_formula, &s->bubble_formula,
                               &s->y_minus_formula, &s->y_plus_formula, &s->x_minus_formula, &s->x_plus_formula}) {
    expr_free(f, 1);
  }
  // With the flags cleared, cel_chart_get_series_expr returns null instead of a released formula.
  s->has_y_formula = s->has_x_formula = s->has_label_formula = s->has_bubble_formula = 0;
  s->has_y_minus_formula = s->has_y_plus_formula = s->has_x_minus_formula = s->has_x_plus_formula = 0;
}

void cel_chart_axis_init(cel_chart_axis_t* axis, uint32_t type) {
  std::memset(axis, 0, sizeof(*axis));
  axis->type = type;
  // A new axis shows its line and nothing else, so a search with a mask that lacks this bit passes
  // over it until more is switched on.
  axis->show = AXIS_LINE;
  axis->line.weight = 1;
  axis->line.point = kChartWholeSeries;
  axis->line.format_flags = CHART_FORMAT_AUTOMATIC;
  axis->scale_flags = 0x1F;
  axis->tick_flags = 0x18;
}

void cel_chart_axis_free(cel_chart_axis_t* axis) {
  cel_chart_free_text(&axis->title);
  std::free(axis->number_format);
  axis->number_format = nullptr;
}

BrmResult cel_chart_free_text(cel_chart_text_t* text) {
  if (text == nullptr) return NO_ERROR;
  std::free(text->text);
  // The flag decides whether there is a formula to release, so it has to be read before the record
  // is cleared.
  if (text->has_formula) expr_free(&text->formula, 1);
  // Leaves an empty text with a null pointer, so a second call has nothing to release.
  std::memset(text, 0, sizeof(*text));
  return NO_ERROR;
}

// Empties the chart but not the record itself, which stays the caller's and can take new series
// and axes afterwards.
BrmResult xls_free_chart(cel_chart_t* chart) {
  if (chart == nullptr) return generalErrNULLPointer;
  // What the series and axes own is released first, since their addresses are gone once the arrays
  // are freed.
  for (uint32_t i = 0; i < chart->series.count; ++i) cel_chart_series_free(cel_chart_series_at(chart, i));
  for (uint32_t i = 0; i < chart->axes.count; ++i) cel_chart_axis_free(cel_chart_axis_at(chart, i));
  xls_array_free(&chart->series);
  xls_array_free(&chart->axes);
  cel_chart_free_text(&chart->title);
  // Kept aside because the clearing below would wipe it, and the new arrays need it to allocate.
  brm_mem memory = chart->memory;
  std::memset(chart, 0, sizeof(*chart));
  chart->memory = memory;
  // A cleared array has no element size or memory, so both are set up again before anything can be
  // added.
  InitArray(&chart->axes, &chart->memory, sizeof(cel_chart_axis_t), true);
  InitArray(&chart->series, &chart->memory, sizeof(cel_chart_series_t), true);
  return NO_ERROR;
}

uint32_t cel_chart_series_count(const cel_chart_t* chart) { return chart->series.count; }
// n is the position in the array, unlike in cel_chart_get_series, which looks for the stored
// index. The result points into the chart and is not for the caller to free.
cel_chart_series_t* cel_chart_series_at(const cel_chart_t* chart, uint32_t n) {
  return static_cast<cel_chart_series_t*>(xls_array_access(&chart->series, n));
}
uint32_t cel_chart_axis_count(const cel_chart_t* chart) { return chart->axes.count; }
cel_chart_axis_t* cel_chart_axis_at(const cel_chart_t* chart, uint32_t n) {
  return static_cast<cel_chart_axis_t*>(xls_array_access(&chart->axes, n));
}

cel_chart_series_t* cel_chart_add_series(cel_chart_t* chart) {
  uint32_t n = chart->series.count;
  // Inserting null makes room for an element that is then initialised in place. If this fails the
  // chart has no new series and the caller gets null.
  if (xls_array_insert(&chart->series, n, nullptr) != NO_ERROR) return nullptr;
  cel_chart_series_t* s = cel_chart_series_at(chart, n);
  cel_chart_series_init(s, &chart->memory);
  // Starts out equal to the position, but it is a field of its own and the one
  // cel_chart_get_series compares.
  s->index = n;
  // Decided once, at this moment, so the chart's family must be set before its series are added.
  s->text_categories = chart->family != CHART_FAMILY_SCATTER;
  return s;
}

cel_chart_axis_t* cel_chart_add_axis(cel_chart_t* chart, uint32_t type) {
  uint32_t n = chart->axes.count;
  if (xls_array_insert(&chart->axes, n, nullptr) != NO_ERROR) return nullptr;
  cel_chart_axis_t* axis = cel_chart_axis_at(chart, n);
  cel_chart_axis_init(axis, type);
  return axis;
}

cel_chart_axis_t* find_axis_from_type(const cel_chart_t* chart, uint32_t type, uint8_t mask) {
  for (uint32_t i = 0; i < chart->axes.count; ++i) {
    cel_chart_axis_t* axis = cel_chart_axis_at(chart, i);
    // A mask of 0 accepts an axis whatever it shows; otherwise one shared bit is enough. The first
    // match in array order wins.
    if (axis->type == type && (mask == 0 || (axis->show & mask) != 0)) return axis;
  }
  return nullptr;
}

cel_chart_data_t* find_data_from_role(const cel_chart_series_t* series, uint16_t role) {
  for (uint32_t i = 0; i < series->data.count; ++i) {
    auto* data = static_cast<cel_chart_data_t*>(xls_array_access(&series->data, i));
    if (data->role == role) return data;
  }
  return nullptr;
}

// Does not look for an existing array of the same role. find_data_from_role returns the first
// match, so a second one would stay hidden behind it; callers check first.
cel_chart_data_t* add_data_role(cel_chart_series_t* series, uint16_t role) {
  uint32_t n = series->data.count;
  if (xls_array_insert(&series->data, n, nullptr) != NO_ERROR) return nullptr;
  auto* data = static_cast<cel_chart_data_t*>(xls_array_access(&series->data, n));
  data->role = role;
  // Uses the memory the series' own data array was given, so values and series draw on the same
  // source.
  InitArray(&data->values, series->data.memory, sizeof(xls_basic_value_t), false);
  return data;
}

BrmResult cel_chart_data_append(cel_chart_data_t* data, const xls_basic_value_t* value) {
  // The chart gets a copy of its own, so the caller keeps ownership of value and may release it at
  // once.
  xls_basic_value_t copy{};
  BrmResult rc = xls_copy_basic_value(&copy, value);
  if (rc != NO_ERROR) return rc;
  rc = xls_array_insert(&data->values, data->values.count, &copy);
  // Once inserted, the copy belongs to the array and is released with the series. If the insertion
  // fails nobody else holds it, so it is released here.
  if (rc != NO_ERROR) xls_free_basic_value(&copy);
  return rc;
}

BrmResult cel_chart_add_area_format_to_series(cel_chart_series_t* series, const cel_chart_area_format_t* format) {
  return AddFormat(&series->area_formats, format);
}
BrmResult cel_chart_add_line_format_to_series(cel_chart_series_t* series, const cel_chart_line_format_t* format) {
  return AddFormat(&series->line_formats, format);
}
BrmResult cel_chart_add_marker_format_to_series(cel_chart_series_t* series, const cel_chart_marker_format_t* format) {
  return AddFormat(&series->marker_formats, format);
}

cel_chart_series_t* cel_chart_get_series(const cel_chart_t* chart, uint32_t index) {
  for (uint32_t i = 0; i < chart->series.count; ++i) {
    cel_chart_series_t* s = cel_chart_series_at(chart, i);
    if (s->index == index) return s;
  }
  return nullptr;
}

cel_chart_axis_t* cel_chart_get_axis(const cel_chart_t* chart, uint32_t type) {
  // The mask of 0 means that an axis is found even when it shows nothing.
  return find_axis_from_type(chart, type, 0);
}

xls_packed_expr_t* cel_chart_get_series_expr(cel_chart_series_t* series, uint16_t role) {
  if (series == nullptr) return nullptr;
  switch (role) {
    // The flag, not the formula's content, says whether there is one. Roles other than values,
    // categories and label give null, although the series also has bubble and error formulas.
    case CHART_ROLE_Y: return series->has_y_formula ? &series->y_formula : nullptr;
    case CHART_ROLE_X: return series->has_x_formula ? &series->x_formula : nullptr;
    case CHART_ROLE_LABEL: return series->has_label_formula ? &series->label_formula : nullptr;
    default: return nullptr;
  }
}

void erase_series_contents(cel_chart_t*, cel_chart_series_t* series, uint16_t role) {
  if (series == nullptr) return;
  // A label is the title's text rather than a data array. Only the text goes; a formula of the
  // title stays.
  if (role == CHART_ROLE_LABEL) {
    std::free(series->title.text);
    series->title.text = nullptr;
    return;
  }
  for (uint32_t i = 0; i < series->data.count; ++i) {
    auto* data = static_cast<cel_chart_data_t*>(xls_array_access(&series->data, i));
    if (data->role != role) continue;
    for (uint32_t k = 0; k < data->values.count; ++k) {
      xls_free_basic_value(static_cast<xls_basic_value_t*>(xls_array_access(&data->values, k)));
    }
    xls_array_free(&data->values);
    // Removed after its values and their array are released. Removal changes the positions of the
    // remaining elements, so the function returns instead of continuing the loop.
    xls_array_remove(&series->data, i);
    return;
  }
}

// The result belongs to the series or, for the default, to the chart; callers read it and do not
// free it.
const cel_chart_area_format_t* cel_chart_series_area_format(const cel_chart_t* chart, const cel_chart_series_t* series,
                                                            uint16_t point) {
  return PointFormat(series->area_formats, &chart->series_area, point);
}

const cel_chart_line_format_t* cel_chart_series_line_format(const cel_chart_t* chart, const cel_chart_series_t* series,
                                                            uint16_t point) {
  return PointFormat(series->line_formats, &chart->series_line, point);
}

const cel_chart_marker_format_t* cel_chart_series_marker_format(const cel_chart_t* chart,
                                                                const cel_chart_series_t* series, uint16_t point) {
  return PointFormat(series->marker_formats, &chart->series_marker, point);
}

BrmResult cel_chart_copy_array(xls_array* target, const xls_array* source) {
  if (target == nullptr || source == nullptr) return generalErrNULLPointer;
  // Elements are inserted as raw records, so both arrays must hold elements of the same size.
  if (target->element_size != source->element_size) return generalErrUnknownError;
  for (uint32_t i = 0; i < source->count; ++i) {
    // Goes in at position i, so in a target that is not empty the new elements come before the old
    // ones. After a failure those already inserted remain.
    BrmResult rc = xls_array_insert(target, i, xls_array_access(source, i));
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

int32_t cel_chart_series_range_width(const xls_range_ref_t* range, uint32_t direction) {
  // Both ends belong to the range, hence the + 1: columns 2 to 4 make 3. Any direction other than
  // columns counts rows.
  if (direction == CHART_SERIES_IN_COLUMNS) return range->second.column - range->first.column + 1;
  return range->second.row - range->first.row + 1;
}

const cel_chart_group_t* cel_chart_described_group(const cel_chart_t* chart) {
  if (chart == nullptr || chart->group_count < 2) return nullptr;
  // Capped to the size of the group table and walked from the end, so when several groups share
  // the chart's family the last one is returned. Testing before the decrement lets the unsigned
  // counter stop at 0.
  for (uint32_t g = std::min(chart->group_count, kChartGroupLimit); g-- > 0;) {
    if (chart->groups[g].family == chart->family) return &chart->groups[g];
  }
  return nullptr;
}

const cel_chart_group_t* cel_chart_named_group(const cel_chart_t* chart, int32_t group) {
  if (chart == nullptr || chart->group_count < 2) return nullptr;
  const uint32_t count = std::min(chart->group_count, kChartGroupLimit);
  // The sign is tested before the cast, as a negative number would turn into a huge one. A number
  // outside the table means no particular group, and the group of the chart's own family is used.
  if (group >= 0 && uint32_t(group) < count) return &chart->groups[group];
  return cel_chart_described_group(chart);
}

int32_t cel_chart_described_group_index(const cel_chart_t* chart) {
  const cel_chart_group_t* group = cel_chart_described_group(chart);
  // The group lies inside the chart's own table, so the pointer difference is its index. A chart
  // with fewer than two groups, or with none of its family, gives 0.
  return group != nullptr ? int32_t(group - chart->groups) : 0;
}

cel_chart_axis_t* cel_chart_described_axis(const cel_chart_t* chart, int32_t named, uint32_t type, uint8_t mask) {
  if (chart == nullptr) return nullptr;
  const cel_chart_group_t* group = cel_chart_named_group(chart, named);
  // Runs only for a group on the secondary axes; for other groups the condition fails at once.
  for (uint32_t i = 0; group != nullptr && group->secondary != 0 && i < chart->axes.count; ++i) {
    cel_chart_axis_t* axis = cel_chart_axis_at(chart, i);
    if (axis->type == type && axis->secondary != 0 && (mask == 0 || (axis->show & mask) != 0)) return axis;
  }
  // Also reached when a secondary group has no matching secondary axis, so it then shares the
  // first axis of that type.
  return find_axis_from_type(chart, type, mask);
}

// Compares only the rows and columns of the two corners; anything else a reference holds plays no
// part. Corners given in the opposite order count as different.
bool ranges_equal(const xls_range_ref_t* a, const xls_range_ref_t* b) {
  return a->first.row == b->first.row && a->second.row == b->second.row && a->first.column == b->first.column &&
         a->second.column == b->second.column;
}
