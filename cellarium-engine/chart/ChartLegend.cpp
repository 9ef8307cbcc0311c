// CELChart's answers about the chart it drew last: the legend, the numbered category labels, the
// values of the point a tap found, and the tap's hit test by family. Counts are worked out in 32
// bits and capped at the 16-bit fields' 65,535, so counts, colours and labels always agree.
#include "cellarium-engine/chart/ChartLegend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartDataValues.h"
#include "cellarium-engine/chart/ChartNumbers.h"
#include "cellarium-engine/util/Ucs2.h"
#include "platform/core/Rect.h"

namespace {

// Capacities count the terminating null, so a legend or axis label holds at most 255 units and an
// item text at most 511.
constexpr uint32_t kLabelUnits = 256;
constexpr uint32_t kItemUnits = 512;
// The reach of a tap around a point or line. The scatter test compares squared distances, and the
// line test divides this by the scale to get axis units.
constexpr double kHitPixels = 10;
// A pie whose values sum to less than this is never hit.
constexpr double kSmallestPieTotal = 0.000001;

// A UTF-16 text of at most capacity - 1 units built piece by piece; what does not fit is cut.
class Text {
 public:
  // Clamped to the size of units_, so the append loops need only test capacity_ to stay inside the
  // array.
  explicit Text(uint32_t capacity) : capacity_(std::min(capacity, kItemUnits)) {}
  Text& ascii(const char* s, size_t n) {
    // The + 1 keeps a unit free for the null written after the loop. Each byte becomes one unit,
    // so the input has to be plain ASCII.
    for (size_t k = 0; k < n && length_ + 1 < capacity_; ++k) units_[length_++] = static_cast<uint8_t>(s[k]);
    units_[length_] = 0;
    return *this;
  }
  Text& ascii(const char* s) { return ascii(s, std::char_traits<char>::length(s)); }
  Text& utf16(const uint16_t* s) {
    // A null pointer appends nothing, so callers may pass a missing text.
    for (; s != nullptr && *s != 0 && length_ + 1 < capacity_; ++s) units_[length_++] = *s;
    units_[length_] = 0;
    return *this;
  }
  Text& integer(int64_t v) {
    // The longest 64-bit value, with its sign, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    return ascii(digits, std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
  }
  // Two decimals, whatever the process locale.
  Text& fixed2(double v) {
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // is 313 characters, which fits.
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 2).ptr;
    return ascii(digits, end - digits);
  }
  // The shortest digits that read back as the value, whatever the process locale.
  Text& number(double v) {
    char digits[400];
    // The form without a format picks the shorter of fixed and scientific notation: 10 gives "10",
    // but 100000 gives "1e+05".
    return ascii(digits, std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
  }
  // A copy from the C heap into slot; false when memory runs out.
  bool put(uint16_t** slot) const {
    *slot = ucs2_dup(units_);
    return *slot != nullptr;
  }

 private:
  uint32_t capacity_;
  uint32_t length_ = 0;
  // Starts zeroed and is terminated again after each append, so it can be copied out at any stage,
  // even when nothing was added.
  uint16_t units_[kItemUnits] = {};
};

// A series' title, else the fallback followed by its 1-based number.
Text LegendSeriesName(const cel_chart_series_t* series, uint32_t s, const char* fallback, uint32_t capacity) {
  Text name(capacity);
  if (ucs2_has_text(series->title.text)) {
    name.utf16(series->title.text);
  } else {
    // Widened before the addition so that the largest 32-bit index cannot wrap to 0. Index 0 with
    // the fallback "Series " gives "Series 1".
    name.ascii(fallback).integer(int64_t{s} + 1);
  }
  return name;
}

// A scale that places nothing (zero, negative, or beyond the doubles) also hits nothing.
bool UsableScale(double scale) { return std::isfinite(scale) && scale != 0; }

// Asks for at least one element, so a null result means that memory ran out and never that the
// count was 0. The zeroed entries let a half-filled array of texts be freed at any point.
template <typename T>
T* ZeroedArray(uint32_t count) {
  return static_cast<T*>(std::calloc(std::max<uint32_t>(count, 1), sizeof(T)));
}

// Takes the array's address so that it can null the caller's pointer, which makes a second call
// harmless. Entries may be null, and count must still be the one the array was allocated with.
void FreeTexts(uint16_t*** texts, uint32_t count) {
  for (uint32_t k = 0; *texts != nullptr && k < count; ++k) std::free((*texts)[k]);
  std::free(*texts);
  *texts = nullptr;
}

}  // namespace

// The record itself belongs to the caller. The labels go first because their count is needed to
// walk them and is zeroed at the end.
void free_chart_legend_info(chart_legend_info* info) {
  if (info == nullptr) return;
  FreeTexts(&info->labels, info->count);
  std::free(info->colours);
  info->colours = nullptr;
  info->count = 0;
}

void free_chart_category_axis_info(chart_category_axis_info* info) {
  if (info == nullptr) return;
  FreeTexts(&info->labels, info->count);
  info->count = 0;
}

// Both counts keep their values here; it is the nulled arrays that let a second call do nothing.
void free_item_info(chart_item_info* info) {
  if (info == nullptr) return;
  FreeTexts(&info->names, info->name_count);
  FreeTexts(&info->values, info->value_count);
  std::free(info->colours);
  // A single text rather than an array of texts, so one free releases it.
  std::free(info->percent);
  info->colours = nullptr;
  info->percent = nullptr;
}

// The caller sets name_count and value_count first. The array pointers are overwritten without
// being freed, so the record must hold no earlier arrays. A failure also releases percent, which
// therefore has to be null or owned by the record.
BrmResult chart_item_info_alloc(chart_item_info* info) {
  if (info == nullptr) return generalErrNULLPointer;
  info->names = ZeroedArray<uint16_t*>(info->name_count);
  info->colours = ZeroedArray<DRGBValue>(info->name_count);
  info->values = ZeroedArray<uint16_t*>(info->value_count);
  if (info->names != nullptr && info->colours != nullptr && info->values != nullptr) return NO_ERROR;
  free_item_info(info);
  return generalErrMemoryError;
}

// ---- Legend ----

BrmResult CELChart::get_legend_info(chart_legend_info* out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = chart_legend_info{};
  // Capped before it is narrowed, because a count of 65,536 cast to 16 bits would become 0.
  const uint32_t count = std::min(get_legend_item_count(), kChartInfoMaxItems);
  if (count == 0) return NO_ERROR;
  out->colours = ZeroedArray<DRGBValue>(count);
  out->labels = ZeroedArray<uint16_t*>(count);
  // Set before anything can fail, since the label helpers loop on this count and the free function
  // walks the labels by it.
  out->count = static_cast<uint16_t>(count);
  if (out->colours == nullptr || out->labels == nullptr) {
    free_chart_legend_info(out);
    return generalErrMemoryError;
  }
  for (uint32_t n = 0; n < count; ++n) get_legend_item_color(n, &out->colours[n]);
  // A surface chart names its value bands. Other charts name their series, unless colours vary by
  // point, in which case each point has its own entry.
  const BrmResult rc = chart_.family == CHART_FAMILY_SURFACE                ? legend_band_labels(out)
                       : (chart_.flags & CHART_VARY_COLOURS) == 0 ? legend_series_labels(out)
                                                                   : legend_point_labels(out);
  // The helpers leave their partial labels in place on failure; freeing here means that the caller
  // gets an empty record with the error.
  if (rc != NO_ERROR) free_chart_legend_info(out);
  return rc;
}

// Entry i stands for series i, so out->count must not exceed the number of series.
BrmResult CELChart::legend_series_labels(chart_legend_info* out) const {
  for (uint32_t i = 0; i < out->count; ++i) {
    if (!LegendSeriesName(cel_chart_series_at(&chart_, i), i, "Series ", kLabelUnits).put(&out->labels[i])) {
      return generalErrMemoryError;
    }
  }
  return NO_ERROR;
}

BrmResult CELChart::legend_point_labels(chart_legend_info* out) const {
  const uint32_t n = cel_chart_series_count(&chart_);
  // A pie takes its entries from its first series only.
  const uint32_t walked = chart_.family == CHART_FAMILY_PIE ? std::min<uint32_t>(n, 1) : n;
  // Runs on across the series and is not reset: with series of 3 and 2 points, the second series
  // fills entries 3 and 4.
  uint32_t item = 0;
  for (uint32_t s = 0; s < walked && item < out->count; ++s) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, s);
    const cel_chart_data_t* ys = chart_role_data(series, CHART_ROLE_Y);
    // The first series without values ends the walk, and the entries not reached keep their null
    // labels.
    if (ys == nullptr) break;
    const cel_chart_data_t* categories = chart_role_data(series, CHART_ROLE_X);
    for (uint32_t j = 0; j < ys->values.count && item < out->count; ++j, ++item) {
      Text label(kLabelUnits);
      const xls_basic_value_t* v = chart_data_at(categories, j);
      // Without categories a point is named by its 1-based place in its own series, so the numbers
      // start again at 1 for the next series.
      if (categories == nullptr) {
        label.integer(int64_t{j} + 1);
      } else if (v != nullptr && v->type == XLS_VALUE_TEXT) {
        label.utf16(v->text);
      } else if (v != nullptr && v->type == XLS_VALUE_INTEGER) {
        label.integer(v->integer);
      } else if (v != nullptr && v->type == XLS_VALUE_NUMBER) {
        label.integer(chart_to_int(v->number));
      } else {
        // The loop still advances item, so the label stays null and later labels remain in step
        // with their colours.
        continue;  // no label for other kinds of value
      }
      if (!label.put(&out->labels[item])) return generalErrMemoryError;
    }
  }
  return NO_ERROR;
}

// Each band as its lower and upper value, "0 - 10", whatever the process locale.
BrmResult CELChart::legend_band_labels(chart_legend_info* out) const {
  for (uint32_t i = 0; i < out->count; ++i) {
    Text label(kLabelUnits);
    // Multiplying instead of adding up step by step gives a band's upper value by the same sum as
    // the next band's lower one, so neighbours show the same number. With y_min 0 and y_major 10,
    // band 1 reads "10 - 20".
    label.number(y_min + i * y_major).ascii(" - ").number(y_min + (i + 1) * y_major);
    if (!label.put(&out->labels[i])) return generalErrMemoryError;
  }
  return NO_ERROR;
}

// ---- Category axis ----

BrmResult CELChart::get_category_axis_info(chart_category_axis_info* out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = chart_category_axis_info{};
  // The first series alone supplies the categories. No chart, no series or no drawn labels gives
  // an empty record and success.
  const cel_chart_series_t* series = has_chart_ ? cel_chart_series_at(&chart_, 0) : nullptr;
  if (series == nullptr || category_label_count == 0) return NO_ERROR;
  out->first = category_label_first;
  out->labels = ZeroedArray<uint16_t*>(category_label_count);
  if (out->labels == nullptr) return generalErrMemoryError;
  // Set only once the array exists, so a failed allocation leaves the count at 0.
  out->count = category_label_count;
  const cel_chart_data_t* categories = chart_role_data(series, CHART_ROLE_X);
  for (uint32_t i = 0; i < out->count; ++i) {
    Text label(kLabelUnits);
    // The third label reads 3: "Mar" when its category is Mar, and 3: "3" when the series has no
    // categories.
    label.integer(int64_t{i} + 1).ascii(": \"");
    if (categories != nullptr) {
      uint16_t value[kLabelUnits] = {};
      get_value_label(series, CHART_AXIS_CATEGORY, chart_data_at(categories, i), i, kLabelUnits, value);
      label.utf16(value);
    } else {
      label.integer(int64_t{i} + 1);
    }
    // On failure the labels made so far stay in the record, and the caller releases them with
    // free_chart_category_axis_info.
    if (!label.ascii("\"").put(&out->labels[i])) return generalErrMemoryError;
  }
  return NO_ERROR;
}

// ---- The point found by the last hit test ----

BrmResult CELChart::get_series_item_info(chart_item_info* out) {
  if (out == nullptr) return generalErrNULLPointer;
  // The caller's choice is saved across the reset. The reset drops old pointers without freeing
  // them, so a record that is used again must be freed first.
  const uint8_t kind = out->kind;
  *out = chart_item_info{};
  out->kind = kind;
  if (!has_chart_) return NO_ERROR;
  out->family = chart_.family;
  // A high-low line chart overrides the caller's kind, with 2 for drop bars and 1 without, so it
  // lists every series at the point.
  if (chart_.family == CHART_FAMILY_LINE && (chart_.flags & CHART_HILO) != 0) {
    out->kind = chart_.has_drop_bars != 0 ? 2 : 1;
  }
  return out->kind == 0 ? single_item_info(out) : every_series_item_info(out);
}

BrmResult CELChart::single_item_info(chart_item_info* out) {
  const uint32_t s = hit_series, p = hit_point;
  const cel_chart_series_t* series = cel_chart_series_at(&chart_, s);
  // A hit on a series that no longer exists leaves both counts at 0 and still succeeds.
  if (series == nullptr) return NO_ERROR;
  out->name_count = 1;
  // Entry 0 is the category, or the x value in a scatter chart, and entry 1 is the value. The
  // counts have to be set before the allocation reads them.
  out->value_count = 2;
  BrmResult rc = chart_item_info_alloc(out);
  if (rc != NO_ERROR) return rc;
  get_series_color(series, s, p, &out->colours[0]);
  if (!LegendSeriesName(series, s, "Series :  ", kItemUnits).put(&out->names[0])) return generalErrMemoryError;
  out->has_category = chart_.family != CHART_FAMILY_SCATTER ? 1 : 0;
  const cel_chart_data_t* categories = chart_role_data(series, CHART_ROLE_X);
  Text category(kItemUnits);
  if (categories != nullptr) {
    uint16_t value[kItemUnits] = {};
    get_value_label(series, CHART_AXIS_CATEGORY, chart_data_at(categories, p), static_cast<double>(p) + 1, kItemUnits,
                    value);
    category.ascii("\"").utf16(value).ascii("\"");
  } else {
    category.integer(int64_t{p} + 1);
  }
  if (!category.put(&out->values[0])) return generalErrMemoryError;
  const cel_chart_data_t* ys = chart_role_data(series, CHART_ROLE_Y);
  // values[1] stays null when the series has no values.
  if (ys == nullptr) return NO_ERROR;
  uint16_t value[kItemUnits] = {};
  get_value_label(series, CHART_AXIS_VALUE, chart_data_at(ys, p), static_cast<double>(p) + 1, kItemUnits, value);
  if (!Text(kItemUnits).utf16(value).put(&out->values[1])) return generalErrMemoryError;
  if (chart_.family != CHART_FAMILY_PIE) return NO_ERROR;
  // A slice's share; a pie whose values sum to nothing has none.
  const double total = sum_all_values();
  double v = 0;
  // Keeps the division away from a zero or infinite total; a point that is not a number gets no
  // share either. A value of 25 in a total of 200 gives "12.50%".
  if (total == 0 || !std::isfinite(total) || !chart_value_number(chart_data_at(ys, p), &v)) return NO_ERROR;
  return Text(kItemUnits).fixed2(std::fabs(v / total * 100)).ascii("%").put(&out->percent) ? NO_ERROR
                                                                                           : generalErrMemoryError;
}

BrmResult CELChart::every_series_item_info(chart_item_info* out) {
  const uint32_t n = std::min(cel_chart_series_count(&chart_), kChartInfoMaxItems);
  // names, colours and values all use the series number as their index, so the three counts have
  // to agree.
  out->name_count = out->value_count = static_cast<uint16_t>(n);
  BrmResult rc = chart_item_info_alloc(out);
  if (rc != NO_ERROR) return rc;
  const uint32_t p = hit_point;
  for (uint32_t i = 0; i < n; ++i) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, i);
    if (!LegendSeriesName(series, i, "Series :  ", kItemUnits).put(&out->names[i])) return generalErrMemoryError;
    get_series_color(series, i, p, &out->colours[i]);
    const cel_chart_data_t* ys = chart_role_data(series, CHART_ROLE_Y);
    // Skips only the value. The series keeps its name and colour, and its null value holds the
    // place so that later series stay aligned.
    if (ys == nullptr) continue;
    uint16_t value[kItemUnits] = {};
    get_value_label(series, CHART_AXIS_VALUE, chart_data_at(ys, p), static_cast<double>(p) + 1, kItemUnits, value);
    if (!Text(kItemUnits).utf16(value).put(&out->values[i])) return generalErrMemoryError;
  }
  return NO_ERROR;
}

// ---- Hit tests ----

int CELChart::find_data_at_point(int32_t x, int32_t y) {
  // A tap outside the plot clears the last hit. Several of the family tests leave the old hit in
  // place when they miss, so the return value decides, not the members.
  if (!has_chart_ || !DRectPointInRectangle(x, y, plot_rect)) {
    hit_series = hit_point = 0;
    return 0;
  }
  // in_group_ keeps a call made while one group is being handled from being sent to the group
  // search again.
  if (combination_ && !in_group_) return find_group_data_at_point(x, y);
  const bool horizontal = (chart_.flags & CHART_HORIZONTAL) != 0;
  const double lx = static_cast<double>(x) - plot_rect.x + (horizontal ? y_origin : x_origin);
  // Pixel rows grow downwards and values upwards, so this measures from the plot's bottom edge.
  // With plot y 20, height 200 and origin 0, a tap at y 70 gives 150. Horizontal charts swap the
  // two origins.
  const double ly = static_cast<double>(plot_rect.y) + plot_rect.height + (horizontal ? x_origin : y_origin) - y;
  switch (chart_.family) {
    case CHART_FAMILY_PIE: return find_pie_chart_data_at_point(x, y);
    case CHART_FAMILY_BAR: return find_bar_chart_data_at_point(x, y);
    case CHART_FAMILY_SCATTER: return find_scatter_chart_data_at_point(lx, ly);
    case CHART_FAMILY_LINE:
      // A horizontal chart's categories run up the plot and its values across.
      return horizontal ? find_line_chart_data_at_point(ly, lx) : find_line_chart_data_at_point(lx, ly);
    default:
      hit_series = hit_point = 0;
      return 0;
  }
}

int CELChart::find_pie_chart_data_at_point(int32_t x, int32_t y) {
  const double total = sum_all_values();
  // Written as a negated comparison so that a NaN total is refused as well.
  if (!(total >= kSmallestPieTotal) || !std::isfinite(total)) return 0;
  const double cx = body_rect.x + body_rect.width / 2.0;
  const double cy = body_rect.y + body_rect.height / 2.0;
  const double dx = x - cx;
  // A 3-D disc is drawn half as high as it is wide, its centre line an eighth of the height up.
  const double dy = (chart_.flags & CHART_3D) != 0 ? (y - (cy - body_rect.height / 8.0)) * 2 : y - cy;
  if (std::hypot(dx, dy) > body_rect.width / 2.0) return 0;
  double angle = std::atan2(dy, dx);
  // atan2 gives 0 at three o'clock and, with y downwards, grows clockwise. The shift moves 0 to
  // twelve o'clock and brings the result into 0 to 2 pi: three o'clock becomes pi/2, and -3 pi/4
  // at the upper left becomes 7 pi/4.
  angle += angle < -kChartPi / 2 ? 5 * kChartPi / 2 : kChartPi / 2;
  // Turns the angle into an amount of the total, which the loop then reaches by adding up slices.
  // With a total of 200, a tap straight below the centre gives 100.
  const double running = angle * total / (2 * kChartPi);
  const uint32_t n = cel_chart_series_count(&chart_);
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const cel_chart_data_t* ys = chart_role_data(cel_chart_series_at(&chart_, i), CHART_ROLE_Y);
    for (uint32_t j = 0; j < chart_data_count(ys); ++j) {
      double v = 0;
      if (!chart_value_number(chart_data_at(ys, j), &v)) continue;
      sum += std::fabs(v);
      // A tap exactly on a border goes to the earlier slice.
      if (sum >= running) {
        hit_series = i;
        hit_point = j;
        return 1;
      }
    }
  }
  return 0;
}

int CELChart::find_bar_chart_data_at_point(int32_t x, int32_t y) {
  DPoint at{x, y};
  // In 3-D the tap is taken back through the projection, so it can be tested against the same flat
  // rectangles from scale_bar as in 2-D.
  if ((chart_.flags & CHART_3D) != 0) canvas3d.unproject_point(x, y, bar_chart_z_offset(), &at);
  int found = 0;
  const uint32_t n = cel_chart_series_count(&chart_);
  for (uint32_t i = 0; i < n; ++i) {
    const cel_chart_data_t* ys = chart_role_data(cel_chart_series_at(&chart_, i), CHART_ROLE_Y);
    if (ys == nullptr) break;
    for (uint32_t j = 0; j < ys->values.count; ++j) {
      DPoint origin{}, size{};
      scale_bar(i, j, &origin, &size);
      if (DRectPointInRectangle(at.x, at.y, DRect{origin.x, origin.y, size.x, size.y}) != 0) {
        hit_series = i;
        hit_point = j;
        found = 1;
        // Leaves only this series. Later series are still tested and overwrite the hit, so where
        // bars overlap the last series wins.
        break;
      }
    }
  }
  return found;
}

int CELChart::find_scatter_chart_data_at_point(double lx, double ly) {
  if (!UsableScale(x_scale) || !UsableScale(y_scale)) return 0;
  // The tap in axis units. Differences are multiplied by the scales again below, so distances are
  // in pixels even when the two axes differ in scale.
  const double cx = lx / x_scale, cy = ly / y_scale;
  double best = std::numeric_limits<double>::infinity();
  uint32_t best_series = 0, best_point = 0;
  const uint32_t n = cel_chart_series_count(&chart_);
  for (uint32_t i = 0; i < n; ++i) {
    const cel_chart_series_t* series = cel_chart_series_at(&chart_, i);
    const cel_chart_data_t* xs = chart_role_data(series, CHART_ROLE_X);
    const cel_chart_data_t* ys = chart_role_data(series, CHART_ROLE_Y);
    if (xs == nullptr || ys == nullptr) continue;
    for (uint32_t k = 0; k < ys->values.count; ++k) {
      double vx = static_cast<double>(k) + 1, vy = 0;
      const xls_basic_value_t* xv = chart_data_at(xs, k);
      const bool text_x = xv != nullptr && xv->type == XLS_VALUE_TEXT;
      // A point with a text x keeps its 1-based position as x. A point whose other x, or whose y,
      // gives no number is passed over.
      if ((!text_x && !chart_value_number(xv, &vx)) || !chart_value_number(chart_data_at(ys, k), &vy)) continue;
      const double dx = (vx - cx) * x_scale, dy = (vy - cy) * y_scale;
      const double d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        best_series = i;
        best_point = k;
      }
      // Nothing can be nearer than 0, so the rest of this series is skipped; later series cannot
      // displace it, because the comparison is strict.
      if (d2 == 0) break;
    }
  }
  // best is still infinite when no point could be used, so that case ends here too.
  if (!(best < kHitPixels * kHitPixels)) return 0;
  hit_series = best_series;
  hit_point = best_point;
  return 1;
}

int CELChart::find_line_chart_data_at_point(double lx, double ly) {
  if (!UsableScale(x_scale) || !UsableScale(y_scale)) return 0;
  const uint32_t count = chart_data_count(chart_role_data(cel_chart_series_at(&chart_, 0), CHART_ROLE_Y));
  const double c = lx / x_scale;
  // The click's value is in the axis's units, which are the drawn values (percentages in a 100 %
  // chart), so it is compared with them as it is.
  const double value = ly / y_scale;
  // Cut to the last category: with 5 points, a tap at 7.2 selects index 4. This is stored even
  // when the test goes on to report a miss.
  hit_point = std::min(chart_to_uint(c), count > 0 ? count - 1 : 0);
  // A high-low chart needs only the category, because get_series_item_info lists every series for
  // it; hit_series is left as it was.
  if ((chart_.flags & CHART_HILO) != 0) return 1;
  if (count == 0) return 0;
  uint32_t l = 0, m = 0;
  if (count > 1) {
    // Point k lies at k + 0.5, so this picks the two points on either side of the tap. At 2.7 they
    // are 2 and 3, at 2.2 they are 1 and 2. In the outer half of the first or last category the
    // nearest pair is used and its line extended.
    if (c >= hit_point + 0.5 && hit_point + 1 < count) {
      l = hit_point;
      m = l + 1;
    } else if (hit_point == 0) {
      m = 1;
    } else {
      l = hit_point - 1;
      m = hit_point;
    }
  }
  // The tap's place between the two points, 0 at l and 1 at m: 2.7 gives 0.2, and 0.3 gives -0.2.
  // With a single point l and m are equal, the weights cancel and the line is level.
  const double t = c - (l + 0.5);
  double best = std::numeric_limits<double>::infinity();
  uint32_t best_series = 0;
  const uint32_t n = cel_chart_series_count(&chart_);
  for (uint32_t i = 0; i < n; ++i) {
    // The vertical distance, in axis units, from the tap to this series' line at the tap's own x.
    const double d = std::fabs(t * get_value(i, m, CHART_ROLE_Y) + (1 - t) * get_value(i, l, CHART_ROLE_Y) - value);
    if (d < best) {
      best = d;
      best_series = i;
    }
  }
  // A line within 20 pixels becomes the hit series, though only 10 pixels or less counts as a hit.
  // With a y_scale of 2 pixels per unit the limits are 10 and 5 units.
  if (best < 2 * kHitPixels / std::fabs(y_scale)) hit_series = best_series;
  if (!(best <= kHitPixels / std::fabs(y_scale))) return 0;
  // The nearer of the two points becomes the hit point, replacing the category stored earlier.
  hit_point = t < 0.5 ? l : m;
  return 1;
}
