// Axes and scales: the data limits of each axis, its rounded major unit, drawn range and pixels per
// unit; axis label texts; axis lines with their 3-D floor and walls, grid lines, tick marks, labels
// and axis titles. Axis 0 is the category (x) axis, axis 1 the value (y) axis; a horizontal bar
// chart turns both. Damaged models may carry absurd limits and units: every loop over axis values
// stops after one item per pixel of the axis, and a unit that is not a positive finite number
// draws nothing.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartDataValues.h"
#include "cellarium-engine/chart/ChartNumbers.h"
#include "cellarium-engine/format/NumberFormatPrinter.h"
#include "cellarium-engine/util/Ucs2.h"
#include "platform/core/VString.h"

namespace {

// Smallest distance between major ticks that an automatic unit may give; get_axis_major_tick_inc
// enlarges the unit until the ticks stand at least this far apart.
constexpr double kTickSpacingPixels = 30;
// When the data span is more than this share of the highest value, a positive axis starts at 0:
// data from 50 to 100 (0.5) do, data from 90 to 100 (0.1) do not.
constexpr double kStartAtZeroShare = 0.2;
// An axis whose span is smaller than this keeps the scale 1, so the pixels are not divided by
// almost nothing.
constexpr double kSameLimits = 0.000001;
// Caps the power of ten used for rounding at 10^18, whatever step a damaged chart leads to.
constexpr int32_t kMaxRoundingExponent = 18;
constexpr uint32_t kLabelFontStart = 8;
constexpr uint32_t kLabelFontSmallest = 4;
constexpr double kLabelWidthShare = 0.95;
constexpr int32_t kVerticalLabelGap = 4;
// Bits of an axis's tick_flags. kChartTickLabels is tested in the same byte, so a new bit must not
// collide with it.
constexpr uint8_t kMinorTicksInside = 0x01;
constexpr uint8_t kMinorTicksOutside = 0x02;
constexpr uint8_t kMajorTicksInside = 0x04;
constexpr uint8_t kMajorTicksOutside = 0x08;
// Compared with the whole show value, not masked: with another bit set as well, the grid keeps the
// major step.
constexpr uint8_t kShowMinorGridOnly = 0x02;

// A step of 0 would yield the same value until the cap, and a negative one would run away from the
// limit; NaN and infinity fail the finite test.
bool UsableStep(double step) { return std::isfinite(step) && step > 0; }

// Pixels along an axis from start to end: the number of items an axis can show.
double AxisPixels(const DPoint& start, const DPoint& end) {
  // The subtraction is done in double, so far apart int32 coordinates cannot overflow. Adding 1
  // lets an axis without extent still show one item.
  return std::max(std::abs(static_cast<double>(end.x) - start.x), std::abs(static_cast<double>(end.y) - start.y)) + 1;
}

// The values at which ticks and labels stand: from 0 outwards when the range spans 0, else upwards
// from min. At most cap values per direction.
template <typename F>
void ForEachTickValue(double min, double max, double step, double cap, F each) {
  // For -20 to 30 with step 10 the calls get 0, -10, -20 and then 0, 10, 20, 30: both directions
  // begin at 0, so the callback must cope with seeing it twice. Each value is k * step rather than
  // a running sum, which keeps rounding errors from piling up along the axis.
  if (!UsableStep(step) || !std::isfinite(min) || !std::isfinite(max)) return;
  if (min < 0 && max > 0) {
    for (double k = 0; k < cap && -k * step >= min; ++k) each(-k * step);
    for (double k = 0; k < cap && k * step <= max; ++k) each(k * step);
    return;
  }
  // Also covers ranges that merely touch 0, and yields nothing when max is below min.
  for (double k = 0; k < cap && min + k * step <= max; ++k) each(min + k * step);
}

// Cuts the text to fit and terminates it in every case except a capacity of 0, where out is not
// touched. The cast to unsigned char stops a char above 127 from being sign-extended into a wrong
// unit.
void Ascii(const char* text, size_t n, uint16_t* out, uint32_t capacity) {
  if (capacity == 0) return;
  const size_t kept = std::min<size_t>(n, capacity - 1);
  for (size_t i = 0; i < kept; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[kept] = 0;
}

// printf's "%d" of a truncated value, "%.2f" and "%.2g" in the C locale's form. A whole number
// beyond 32 bits (only a damaged chart has one) is written in its shortest exponent form.
void PrintInteger(double v, const char* suffix, uint16_t* out, uint32_t capacity) {
  // The number may take 40 of these characters, which leaves 24 for the suffix. No terminator is
  // needed because the length goes to Ascii.
  char text[64];
  // Truncation is towards zero, so -3.7 prints as -3, and a NaN prints as 0.
  const double whole = std::isnan(v) ? 0 : std::trunc(v);
  char* end = nullptr;
  // The range test comes before the cast because converting a double outside the integer's range
  // is undefined; infinities take the other branch too.
  if (whole >= INT32_MIN && whole <= INT32_MAX) {
    end = std::to_chars(text, text + 40, static_cast<int64_t>(whole)).ptr;
  } else {
    end = std::to_chars(text, text + 40, whole, std::chars_format::general).ptr;
  }
  while (*suffix != 0) *end++ = *suffix++;
  Ascii(text, static_cast<size_t>(end - text), out, capacity);
}

void PrintFixed2(double v, uint16_t* out, uint32_t capacity) {
  // The largest double has 309 digits before the point; with sign, point and two decimals that
  // still fits.
  char text[400];
  auto result = std::to_chars(text, text + sizeof(text), v, std::chars_format::fixed, 2);
  Ascii(text, result.ec == std::errc{} ? static_cast<size_t>(result.ptr - text) : 0, out, capacity);
}

// Two significant digits: 123456 becomes 1.2e+05. A failed conversion gives an empty text, as in
// PrintFixed2.
void PrintGeneral2(double v, uint16_t* out, uint32_t capacity) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof(text), v, std::chars_format::general, 2);
  Ascii(text, result.ec == std::errc{} ? static_cast<size_t>(result.ptr - text) : 0, out, capacity);
}

// A null text is copied as an empty one, and a long text is cut so that the terminator still fits.
void CopyText(const uint16_t* text, uint16_t* out, uint32_t capacity) {
  if (capacity == 0) return;
  uint32_t i = 0;
  for (; text != nullptr && text[i] != 0 && i + 1 < capacity; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace

// The flag CHART_HORIZONTAL swaps the directions of the two axis types. A null axis and a type
// other than category or value count as not horizontal, so callers lay those out vertically.
bool CELChart::is_horizontal_axis(const cel_chart_axis_t* axis) const {
  if (axis == nullptr) return false;
  const bool turned = (chart_.flags & CHART_HORIZONTAL) != 0;
  return (axis->type == CHART_AXIS_CATEGORY && !turned) || (axis->type == CHART_AXIS_VALUE && turned);
}

// Length in pixels along the axis, taken from plot_rect, so the plot must be laid out before units
// are chosen with it.
int32_t CELChart::axis_extent(const cel_chart_axis_t* axis) const {
  return is_horizontal_axis(axis) ? plot_rect.width : plot_rect.height;
}

// Hands out the scale last stored by recalc_chart_scales; it computes nothing itself. For any
// other axis type it returns false and leaves the outputs untouched.
bool CELChart::axis_scale(uint32_t type, double* min, double* max, double* major) const {
  if (type == CHART_AXIS_CATEGORY) {
    *min = x_min, *max = x_max, *major = x_major;
    return true;
  }
  if (type == CHART_AXIS_VALUE) {
    *min = y_min, *max = y_max, *major = y_major;
    return true;
  }
  return false;
}

// Start is the left or the top end, end the right or the bottom one. On a vertical axis values
// therefore grow from end to start, which is why the drawing methods count y back from end.y. With
// shifted the line moves to the zero of the crossing axis; without it the line lies on the plot's
// edge.
void CELChart::get_axis_points(const cel_chart_axis_t* axis, DPoint* start, DPoint* end, bool shifted) const {
  const bool turned = (chart_.flags & CHART_HORIZONTAL) != 0;
  if (is_horizontal_axis(axis)) {
    const int32_t y = shifted ? plot_bottom() + (turned ? x_origin : y_origin) : plot_bottom();
    *start = DPoint{plot_rect.x, y};
    *end = DPoint{plot_rect.x + plot_rect.width, y};
    return;
  }
  int32_t x = shifted ? plot_rect.x - (turned ? y_origin : x_origin) : plot_rect.x;
  // A secondary axis stays at the plot's right edge, and this overrides the shift.
  if (axis->secondary != 0) x = plot_rect.x + plot_rect.width;
  *start = DPoint{x, plot_rect.y};
  *end = DPoint{x, plot_bottom()};
}

// The answer is stored in value_kind and later calls return it without looking at the data. If the
// data, the family or the percent flag change, value_kind must go back to kAxisKindUnknown before
// the axis is used again.
uint32_t CELChart::axis_value_type(const cel_chart_t* chart, cel_chart_axis_t* axis) {
  if (axis->value_kind != kAxisKindUnknown) return axis->value_kind;
  const bool categories = chart->family == CHART_FAMILY_BAR || chart->family == CHART_FAMILY_LINE ||
                          chart->family == CHART_FAMILY_AREA || chart->family == CHART_FAMILY_SURFACE;
  if (axis->type == CHART_AXIS_CATEGORY && categories) return axis->value_kind = kAxisKindCategories;
  // A percent chart's value axis runs in whole percents, whatever numbers its series hold.
  if (axis->type == CHART_AXIS_VALUE && (chart->flags & CHART_PERCENT) != 0) {
    return axis->value_kind = kAxisKindIntegers;
  }
  // Starting values of the search. A scatter chart's value axis is already settled as fractions,
  // so the loop below does not run for it; otherwise an axis without a single number keeps
  // kAxisKindCategories.
  uint32_t kind = axis->type == CHART_AXIS_VALUE && chart->family == CHART_FAMILY_SCATTER ? kAxisKindFractions
                                                                                           : kAxisKindCategories;
  const uint16_t role = axis->type == CHART_AXIS_CATEGORY ? CHART_ROLE_X : CHART_ROLE_Y;
  // One fraction settles the whole axis and ends both loops: 1, 2, 2.5 gives kAxisKindFractions,
  // while 1, 2, 3 gives kAxisKindIntegers. Values that yield no number are skipped.
  for (uint32_t s = 0; s < cel_chart_series_count(chart) && kind != kAxisKindFractions; ++s) {
    const cel_chart_data_t* data = chart_role_data(chart, s, role);
    for (uint32_t i = 0; i < chart_data_count(data); ++i) {
      double v = 0;
      if (!chart_value_number(chart_data_at(data, i), &v)) continue;
      if (v != std::trunc(v)) {
        kind = kAxisKindFractions;
        break;
      }
      kind = kAxisKindIntegers;
    }
  }
  return axis->value_kind = kind;
}

void CELChart::get_axis_limits(uint32_t axis_type, double* min, double* max) {
  *min = 0;
  *max = 1;
  cel_chart_axis_t* axis = axis_of(axis_type);
  // Leaves the range 0 to 1 for a missing axis or one that is neither category nor value.
  if (axis == nullptr || axis_type > CHART_AXIS_VALUE) return;
  // Outside its groups a combination chart takes the limits from group_axis_limits; while
  // in_group_ is set, the code below works out the limits from chart_ itself.
  if (combination_ && !in_group_) {
    group_axis_limits(axis_type, min, max);
    if (*min == *max) *max = *min + 1;
    return;
  }
  const uint32_t series_count = cel_chart_series_count(&chart_);
  // Categories are counted, not measured: the longest series' number of Y values gives the range 1
  // to n, and at least one point is assumed. A single point leaves both limits at 1, which
  // get_axis_range turns into 0 to 1.
  if (axis_value_type(&chart_, axis) == kAxisKindCategories) {
    uint32_t points = 1;
    for (uint32_t s = 0; s < series_count; ++s) {
      points = std::max(points, chart_data_count(chart_role_data(&chart_, s, CHART_ROLE_Y)));
    }
    *max = points;
    *min = 1;
    return;
  }
  // Each limit is automatic or fixed on its own; the data are searched as soon as one of them is
  // automatic.
  const bool auto_min = (axis->scale_flags & AXIS_AUTO_MIN) != 0;
  const bool auto_max = (axis->scale_flags & AXIS_AUTO_MAX) != 0;
  if (!auto_min && !auto_max) {
    *min = axis->min;
    *max = axis->max;
  } else {
    const uint16_t role = axis_type == CHART_AXIS_CATEGORY ? CHART_ROLE_X : CHART_ROLE_Y;
    double low = 0;
    double high = 0;
    // Tells "no number yet" from a real 0; without it, data from 5 to 9 would get 0 as their
    // lowest value. An automatic maximum is raised to at least 0 afterwards, so data from -8 to -3
    // give the limits -8 and 0.
    bool seen = false;
    const auto see = [&](double v) {
      low = seen ? std::min(low, v) : v;
      high = seen ? std::max(high, v) : v;
      seen = true;
    };
    // A percent axis has fixed ends: 0 to 100, or -100 to 100 as soon as one value is negative.
    if ((chart_.flags & CHART_PERCENT) != 0 && axis_type == CHART_AXIS_VALUE) {
      bool negative = false;
      for (uint32_t s = 0; s < series_count; ++s) {
        const cel_chart_data_t* data = chart_role_data(&chart_, s, CHART_ROLE_Y);
        for (uint32_t i = 0; i < chart_data_count(data) && !negative; ++i) {
          double v = 0;
          negative = chart_value_number(chart_data_at(data, i), &v) && v < 0;
        }
      }
      see(negative ? -100 : 0);
      see(100);
    } else if ((chart_.flags & CHART_STACKED) != 0) {
      // The first series decides how many stacks are examined, so values of other series beyond
      // its length do not count towards the limits.
      const cel_chart_data_t* first = series_count != 0 ? chart_role_data(&chart_, 0, role)
                                                        : nullptr;
      // For a 3-D area chart the sizes of the values are summed without their signs.
      const bool magnitudes = (chart_.flags & CHART_3D) != 0 && chart_.family == CHART_FAMILY_AREA;
      if (first != nullptr) {
        // Stacks grow from 0, so 0 belongs to the range even if all sums lie on one side of it.
        see(0);
        for (uint32_t i = 0; i < chart_data_count(first); ++i) {
          // Positive and negative values pile up separately: 3, -2 and 4 at one point reach from
          // -2 to 7, not up to their sum of 5.
          double positive = 0;
          double negative = 0;
          for (uint32_t s = 0; s < series_count; ++s) {
            double v = 0;
            if (!chart_value_number(chart_data_at(chart_role_data(&chart_, s, role), i), &v)) continue;
            if (magnitudes) v = std::abs(v);
            (v < 0 ? negative : positive) += v;
          }
          see(negative);
          see(positive);
        }
      }
    } else {
      for (uint32_t s = 0; s < series_count; ++s) {
        const cel_chart_data_t* data = chart_role_data(&chart_, s, role);
        for (uint32_t i = 0; i < chart_data_count(data); ++i) {
          double v = 0;
          if (chart_value_number(chart_data_at(data, i), &v)) see(v);
        }
      }
    }
    *min = !auto_min ? axis->min : (seen ? low : 0);
    *max = !auto_max ? axis->max : (seen ? std::max(high, 0.0) : 1);
  }
  // Limits read from a damaged file may be anything: an axis needs two finite ends.
  if (!std::isfinite(*min) || !std::isfinite(*max)) {
    *min = 0;
    *max = 1;
  }
  // Later steps divide by the span, so equal limits are parted: data that are all 5 give 5 to 6.
  if (*min == *max) *max = *min + 1;
}

// Turns a raw step, a fifth of the span, into a rounder unit. A span of 200 gives the step 40:
// log10(40) + 0.5 is about 2.1, so the power of ten is 100; 40 is rounded down to 0 and then
// raised to 100; 200 / 100 is fewer than 4 intervals, so 100 is halved to 50, which gives exactly
// 4.
double CELChart::axis_tick_rounding(cel_chart_axis_t* axis, double step, double span) {
  const uint32_t kind = axis_value_type(&chart_, axis);
  // Categories advance one at a time, so their unit is 1, as it is where no sensible step exists.
  if (span == 0 || kind == kAxisKindCategories || !std::isfinite(step) || !std::isfinite(span)) return 1;
  double s = step;
  if (s > 7.5) {
    const double exponent = std::log10(s) + 0.5;
    // The lower bound of 1 keeps the rounding at tens or more; smaller steps have their own branch
    // below.
    const int32_t p = exponent < 1 ? 1 : std::min(chart_to_int(exponent), kMaxRoundingExponent);
    const double d = std::pow(10.0, p);
    s -= std::fmod(std::trunc(s), d);
    s = std::max(s, d);
    // Halving ends: s shrinks towards 0 while span / s grows. A negative span never reaches 4.
    for (int halvings = 0; span > 0 && span / s < 4 && halvings < 64; ++halvings) s /= 2;
  } else if (s > 3) {
    // Steps above 3 and up to 7.5 go to about 5: 4 becomes 5, 6 becomes 5. Just the whole part is
    // rounded, so 7.2 becomes 5.2 and on an integer axis the last step drops that fraction.
    s -= std::fmod(std::trunc(s), 5.0);
    s = std::max(s, 5.0);
  }
  // An integer axis needs a whole unit other than 0, or labels would repeat: 2.4 becomes 2, and
  // 0.4 is raised to 1.
  if (kind == kAxisKindIntegers && s != std::trunc(s)) s = s > 0 ? std::max(std::floor(s), 1.0) : std::min(std::floor(s), -1.0);
  return s;
}

double CELChart::get_axis_major_tick_inc(cel_chart_axis_t* axis, double span) {
  // A unit fixed by the chart is returned as it stands, even 0, so callers must check it before
  // they divide by it.
  if ((axis->scale_flags & AXIS_AUTO_MAJOR) == 0) return axis->major_unit;
  const double r = axis_tick_rounding(axis, span / 5, span);
  double unit = r;
  const double extent = axis_extent(axis);
  // Ticks closer than 30 pixels take a larger unit; an axis without extent or a unit that does not
  // grow ends the search at once.
  if (axis_value_type(&chart_, axis) != kAxisKindCategories && extent > 0 && std::isfinite(r) && r != 0) {
    // Adds the rounded step again until the spacing suffices. With span 200, step 50 and 100
    // pixels, ticks would be 25 pixels apart; the unit 100 gives 50 pixels and ends the loop. The
    // count bounds the search if the spacing cannot be reached.
    for (int grown = 0; extent / (span / unit) < kTickSpacingPixels && grown < 100000; ++grown) unit += r;
  }
  // Stored for later readers of the axis. The automatic flag stays set, so the unit is worked out
  // afresh when the span or the plot size changes.
  axis->major_unit = unit;
  return unit;
}

double CELChart::get_axis_minor_tick_inc(cel_chart_axis_t* axis, double span) {
  // An automatic minor unit is worked out once, as half the major unit. Clearing the flag turns it
  // into a stored value that later calls return whatever span they pass.
  if ((axis->scale_flags & AXIS_AUTO_MINOR) != 0) {
    axis->scale_flags = static_cast<uint8_t>(axis->scale_flags & ~AXIS_AUTO_MINOR);
    axis->minor_unit = get_axis_major_tick_inc(axis, span) / 2;
  }
  return axis->minor_unit;
}

void CELChart::get_axis_range(uint32_t axis_type, double* scale, double* min, double* max, double* major) {
  *scale = 1;
  *min = 0;
  *max = 0;
  *major = 0;
  // Without an axis the outputs keep the neutral values set above: scale 1 and an empty range.
  cel_chart_axis_t* axis = axis_of(axis_type);
  if (axis == nullptr) return;
  double low = 0;
  double high = 0;
  get_axis_limits(axis_type, &low, &high);
  // With high at 0 this divides by zero, which in floating point gives an infinity or NaN; low is
  // then not positive in a range that runs upwards, so the next test fails and nothing changes.
  const double share = (high - low) / high;
  // Must come before the unit is chosen, since the unit depends on the final span. It also turns
  // the category limits 1 to 5 into 0 to 5, which gives five categories five slots; the test for 0
  // does the same for a single category.
  if ((share > kStartAtZeroShare || share == 0) && low > 0) low = 0;
  *major = get_axis_major_tick_inc(axis, high - low);
  // A unit of 0 (or not a number) cannot round the limits: they stay as the data give them.
  const bool rounds = std::isfinite(*major) && *major != 0;
  // Fixed limits stay as the chart gives them; automatic ones are written back into the axis. A
  // negative minimum is rounded away from 0: -7 with a unit of 5 becomes -10.
  if ((axis->scale_flags & AXIS_AUTO_MIN) != 0) {
    axis->min = !rounds ? low : *major * (low < 0 ? std::floor(low / *major) : std::ceil(low / *major));
  }
  if ((axis->scale_flags & AXIS_AUTO_MAX) != 0) {
    // One unit of headroom above the data: a high of 100 with a unit of 2 gives 102. Categories
    // get none, since an extra unit would show an empty slot at the end.
    const double e = axis_value_type(&chart_, axis) != kAxisKindCategories && high != 0 ? 1 : 0;
    double top = !rounds ? high : *major * (high < 0 ? std::floor(e + high / *major) : std::ceil(e + high / *major));
    // An automatic maximum does not fall below 0, so an axis for negative data still reaches the
    // zero line.
    if (top < 0) top = 0;
    axis->max = top;
  }
  const double span = axis->max - axis->min;
  const bool turned = (chart_.flags & CHART_HORIZONTAL) != 0;
  // The span is taken from the axis after rounding, not from the data, so the scale maps exactly
  // the range that is drawn.
  if (std::isfinite(span) && std::abs(span) >= kSameLimits && axis_type <= CHART_AXIS_VALUE) {
    // True when the axis runs from left to right: the category axis of an upright chart or the
    // value axis of a turned one.
    const bool across = (axis_type == CHART_AXIS_CATEGORY) != turned;
    *scale = (across ? plot_rect.width : plot_rect.height) / span;
  }
  *min = axis->min;
  *max = axis->max;
}

// Must run again whenever the data, the limits or plot_rect change: the drawing methods read the
// stored results and do not recompute them.
void CELChart::recalc_chart_scales() {
  get_axis_range(CHART_AXIS_CATEGORY, &x_scale, &x_min, &x_max, &x_major);
  get_axis_range(CHART_AXIS_VALUE, &y_scale, &y_min, &y_max, &y_major);
  // Pixels from the zero of an axis to its minimum, so both ranges must be known first. A y_min of
  // -20 at 4 pixels per unit gives -80, which get_axis_points uses to move the crossing axis line.
  y_origin = chart_to_int(y_min * y_scale);
  x_origin = chart_to_int(x_min * x_scale);
  recalc_secondary_scale();
}

// The buffer must hold kChartLabelUnits units. The cases are tried in order, and the first that
// applies decides: category text, percent, whole number, number format, plain number.
void CELChart::get_axis_label(const cel_chart_series_t* series, cel_chart_axis_t* axis, double value, uint16_t* out) {
  out[0] = 0;
  if (axis == nullptr) return;
  if (series != nullptr && series->text_categories != 0 && axis->type == CHART_AXIS_CATEGORY) {
    const cel_chart_data_t* categories = find_data_from_role(series, CHART_ROLE_X);
    const double index = std::trunc(value);
    // Written as a negated test so that a NaN index is refused too; the label then stays empty, as
    // it does for a category that is not text.
    if (!(index >= 0 && index < chart_data_count(categories))) return;
    const xls_basic_value_t* category = chart_data_at(categories, static_cast<uint32_t>(index));
    if (category->type == XLS_VALUE_TEXT) CopyText(category->text, out, kChartLabelUnits);
    return;
  }
  // Comes before the number format, so the labels of a percent chart show whole percents even if
  // the axis has a format.
  if (axis->type == CHART_AXIS_VALUE && (chart_.flags & CHART_PERCENT) != 0) {
    PrintInteger(value, "%", out, kChartLabelUnits);
    return;
  }
  const uint32_t kind = axis_value_type(&chart_, axis);
  if (kind != kAxisKindFractions) {
    // Category positions count from 0 and their labels from 1: position 0 is shown as 1. Scatter
    // charts have real x values, which are printed unchanged.
    const bool numbered = axis->type == CHART_AXIS_CATEGORY && chart_.family != CHART_FAMILY_SCATTER;
    PrintInteger(numbered ? std::trunc(value) + 1 : value, "", out, kChartLabelUnits);
    return;
  }
  if (axis->number_format != nullptr) {
    const bool dates_1904 = callbacks_.dates_1904 != nullptr && callbacks_.dates_1904(callbacks_.context);
    uint16_t formatted[kXlsFormattedNumberUnits];
    DRGBValue colour{};
    xls_print_formatted_number(value, dates_1904, locale_, axis->number_format, formatted, &colour);
    CopyText(formatted, out, kChartLabelUnits);
    return;
  }
  // Keeps large numbers short, at two significant digits.
  if (std::abs(value) > 100000) {
    PrintGeneral2(value, out, kChartLabelUnits);
    return;
  }
  const double whole = std::trunc(value);
  // A fraction under 5 percent of the whole part is dropped: 10.4 differs by 0.04 and prints as
  // 10, while 2.5 differs by 0.25 and prints as 2.50. Values between -1 and 1 have no whole part
  // to compare with and keep their decimals.
  if (whole != 0 && std::abs((value - whole) / whole) < 0.05) {
    PrintInteger(whole, "", out, kChartLabelUnits);
    return;
  }
  PrintFixed2(value, out, kChartLabelUnits);
}

void CELChart::get_value_label(const cel_chart_series_t*, uint32_t axis_type, const xls_basic_value_t* value,
                               double n, uint32_t size, uint16_t* out) {
  // The label of a data value rather than of an axis position. The parameter n is used when there
  // is no value or when its text is empty; a text that is not empty is copied as it is.
  if (out == nullptr || size == 0) return;
  if (value != nullptr) {
    switch (value->type) {
      case XLS_VALUE_INTEGER: n = value->integer; break;
      case XLS_VALUE_NUMBER: n = value->number; break;
      case XLS_VALUE_TEXT:
        if (value->text != nullptr && value->text[0] != 0) {
          CopyText(value->text, out, size);
          return;
        }
        break;
      // Other value types leave out untouched, so the caller must have put something valid there
      // first.
      default: return;
    }
  }
  cel_chart_axis_t* axis = axis_of(axis_type);
  const uint32_t kind = axis != nullptr ? axis_value_type(&chart_, axis) : kAxisKindCategories;
  // Here the number format comes first, for every kind of axis, whereas get_axis_label applies it
  // to fractions.
  if (axis != nullptr && axis->number_format != nullptr) {
    const bool dates_1904 = callbacks_.dates_1904 != nullptr && callbacks_.dates_1904(callbacks_.context);
    uint16_t formatted[kXlsFormattedNumberUnits];
    DRGBValue colour{};
    xls_print_formatted_number(n, dates_1904, locale_, axis->number_format, formatted, &colour);
    CopyText(formatted, out, size);
    return;
  }
  if (kind == kAxisKindFractions) {
    PrintFixed2(n, out, size);
  } else {
    PrintInteger(n, "", out, size);
  }
}

BrmResult CELChart::get_label_width(const cel_chart_series_t* series, cel_chart_axis_t* axis, double value,
                                    uint32_t* width) {
  *width = 0;
  // Measures with the font now set on the canvas, so set_font must come first. An empty label has
  // width 0 and is no error.
  if (canvas == nullptr) return generalErrNULLPointer;
  uint16_t label[kChartLabelUnits];
  get_axis_label(series, axis, value, label);
  const uint32_t n = ucs2_len(label);
  if (n == 0) return NO_ERROR;
  VString text;
  BrmResult rc = text.SetString(label, n, VString::kEncodingUTF16LE);
  unsigned int measured = 0;
  if (rc == NO_ERROR) rc = canvas->GetTextCharsBounds(&text, 0, n, &measured);
  *width = measured;
  return rc;
}

// Starts at size 8 and shrinks in proportion until the labels fit, though not below 4. The font at
// size 8 must be set before anything is measured, because the formulas scale from that size.
BrmResult CELChart::calculate_axis_font_size(cel_chart_axis_t* axis) {
  label_font_size = kLabelFontStart;
  if (axis == nullptr) return NO_ERROR;
  BrmResult rc = set_font(kLabelFontStart, false);
  if (rc != NO_ERROR) return rc;
  // Uses the stored scale of the value axis, so recalc_chart_scales must have run before.
  const double labels = (y_max - y_min) / y_major;
  if (!is_horizontal_axis(axis)) {
    const int32_t h = pixel_font_height();
    // A font height of 0 would be divided by below, and a unit of 0 makes the number of labels
    // infinite or not a number.
    if (h == 0 || y_major == 0) return generalErrUnknownError;
    const int32_t room = chart_to_int(plot_rect.height / labels);
    // With labels 12 pixels high and room for 9, the size becomes 8 * 9 / 12 = 6.
    if (h > room) label_font_size = std::max<uint32_t>(kLabelFontSmallest, chart_to_uint(8.0 * room / h));
    return NO_ERROR;
  }
  const cel_chart_series_t* first = cel_chart_series_at(&chart_, 0);
  if (first == nullptr) return NO_ERROR;
  uint32_t widest = 0;
  rc = NO_ERROR;
  ForEachTickValue(y_min, y_max, y_major, std::max(1, plot_rect.width) + 1.0, [&](double v) {
    uint32_t width = 0;
    // After the first error the remaining values are passed over without measuring, and that error
    // is returned.
    if (rc == NO_ERROR) rc = get_label_width(first, axis, v, &width);
    widest = std::max(widest, width);
  });
  if (rc != NO_ERROR) return rc;
  // With 400 pixels for 10 labels each gets 38, and a widest label of 50 gives size 6. The floor
  // of 1 keeps the size formula meaningful in a tiny plot.
  const int32_t room = std::max(1, chart_to_int(kLabelWidthShare * plot_rect.width / labels));
  if (widest > static_cast<uint32_t>(room)) {
    const float fitted = 8.0f * static_cast<float>(room) / static_cast<float>(widest);
    label_font_size = std::max<uint32_t>(kLabelFontSmallest, chart_to_uint(fitted));
  }
  return NO_ERROR;
}

void CELChart::draw_chart_axes(cel_chart_position_t pass) {
  if (axes_apart_) return;
  for (uint32_t i = 0; i < cel_chart_axis_count(&chart_); ++i) {
    cel_chart_axis_t* axis = cel_chart_axis_at(&chart_, i);
    // The secondary axes are drawn with their own groups' scale; of them only the value axis,
    // at the plot's right.
    if ((axis->secondary != 0) != secondary_scope_) continue;
    if (axis->secondary != 0 && axis->type != CHART_AXIS_VALUE) continue;
    if ((axis->show & AXIS_LINE) != 0) draw_axis_line(axis, pass);
    // Grid lines belong to the pass behind the data, so that the series cover them. They follow
    // their axis's line because in 3-D that step fills the floor or wall on which the grid is
    // drawn.
    if (pass == CHART_POSITION_BEHIND && (axis->show & (AXIS_MAJOR_GRID | AXIS_MINOR_GRID)) != 0) {
      draw_grid_lines(axis);
    }
  }
}

void CELChart::draw_axis_line(cel_chart_axis_t* axis, cel_chart_position_t pass) {
  if (canvas == nullptr) return;
  DPoint a1{};
  DPoint a2{};
  DPoint b1{};
  DPoint b2{};
  // The points a lie on the line moved to the crossing axis's zero, the points b on the plot's
  // edge. They coincide when the shift is 0.
  get_axis_points(axis, &a1, &a2, true);
  get_axis_points(axis, &b1, &b2, false);
  const bool three_d = (chart_.flags & CHART_3D) != 0;
  if (pass == CHART_POSITION_BEHIND) {
    // A flat axis is drawn in one piece in the front pass.
    if (!three_d) return;
    // The floor under a horizontal axis, the side wall beside a vertical one.
    set_brush_from_area_format(&chart_.plot_area, true);
    set_pen_from_line_format(&axis->line);
    canvas3d.fill_rectangle(b1, 0, b2.x - b1.x, b2.y - b1.y, depth);
    canvas3d.draw_rectangle(b1, 0, b2.x - b1.x, b2.y - b1.y, depth);
    // The zero line at the rear of the plot; the front pass draws its counterpart at depth 0.
    canvas3d.draw_line(a1, a2.x, a2.y, depth, depth);
    return;
  }
  if (three_d) {
    set_brush_from_area_format(&chart_.plot_area, true);
    set_pen_from_line_format(&axis->line);
    canvas3d.draw_line(b1, b2.x, b2.y, 0, 0);
    canvas3d.draw_line(a1, a2.x, a2.y, 0, 0);
  } else {
    set_pen_from_line_format(&axis->line);
    canvas->DrawLine(&a1, &a2);
  }
  double min = 0;
  double max = 0;
  double major = 0;
  // The line of an axis that is neither category nor value is already drawn here; ticks, labels
  // and title are left out.
  if (!axis_scale(axis->type, &min, &max, &major)) return;
  const uint8_t ticks = axis->tick_flags;
  // Outside is to the left of a vertical axis, to the right of the secondary one.
  const bool right = axis->secondary != 0;
  if ((ticks & (kMajorTicksInside | kMajorTicksOutside)) != 0) {
    // The offset moves the tick back from the axis. On a vertical axis at x, the offset 3 draws
    // from x - 3 to x, outside on the left; 0 draws from x to x + 3. For the secondary axis the
    // choice is reversed. If both bits are set, the outside one decides.
    const int32_t offset = ((ticks & kMajorTicksOutside) != 0) != right ? 3 : 0;
    draw_ticks(a1, a2, min, max, major, 3, offset);
    if (three_d) draw_ticks(b1, b2, min, max, major, 3, offset);
  }
  if ((ticks & (kMinorTicksInside | kMinorTicksOutside)) != 0) {
    const int32_t offset = ((ticks & kMinorTicksOutside) != 0) != right ? 1 : 0;
    // Minor ticks stand at half the major unit, and thus on the major positions too, where the
    // longer ticks already are.
    draw_ticks(a1, a2, min, max, major / 2, 1, offset);
    if (three_d) draw_ticks(b1, b2, min, max, major / 2, 1, offset);
  }
  if ((ticks & kChartTickLabels) != 0) {
    if (three_d) {
      draw_axis_labels(axis, b1, b2, min, max, major);
    } else {
      draw_axis_labels(axis, a1, a2, min, max, major);
    }
  }
  if (axis->title.text == nullptr || axis->title.text[0] == 0) return;
  set_font(axis_title_font_size, true);
  if (is_horizontal_axis(axis)) {
    const int32_t body_bottom = body_rect.y + body_rect.height;
    const int32_t chart_bottom = chart_rect.y + chart_rect.height;
    // Centred below the plot, halfway between the bottom of the body and that of the chart.
    const DPoint at{plot_rect.x + plot_rect.width / 2, body_bottom + (chart_bottom - body_bottom) / 2};
    draw_string_aligned(axis->title.text, at, axis_title_font_size, CHART_HALIGN_CENTRE, CHART_VALIGN_MIDDLE,
                        static_cast<uint32_t>(std::max(0, plot_rect.width)));
    return;
  }
  const int32_t chart_right = chart_rect.x + chart_rect.width;
  // The title stands a little past the middle of the margin, on the plot's side: with a margin of
  // 40 pixels it is about 23 from the chart's edge.
  const DPoint at{right ? chart_right - chart_to_int(1.15 * 0.5 * (chart_right - (body_rect.x + body_rect.width)))
                        : chart_rect.x + chart_to_int(1.15 * 0.5 * (body_rect.x - chart_rect.x)),
                  plot_rect.y + plot_rect.height / 2};
  draw_string_vertical(axis->title.text, at, axis_title_font_size, CHART_VALIGN_MIDDLE,
                       static_cast<uint32_t>(std::max(0, plot_rect.height)));
}

void CELChart::draw_grid_lines(cel_chart_axis_t* axis) {
  double min = 0;
  double max = 0;
  double step = 0;
  if (canvas == nullptr || !axis_scale(axis->type, &min, &max, &step)) return;
  // A grid of minor lines alone uses half the major unit.
  if (axis->show == kShowMinorGridOnly) step /= 2;
  if (!UsableStep(step) || !std::isfinite(min) || !std::isfinite(max)) return;
  set_pen_from_line_format(&axis->line);
  const double cap = std::max(1, axis_extent(axis)) + 1.0;
  if (min < 0) {
    // Counting starts at 1, so no grid line is drawn at 0, where the crossing axis is. For -20 to
    // 30 with step 10 the lines are at -10, -20, 10, 20 and 30.
    for (double k = 1; k <= cap && -k * step >= min; ++k) draw_grid_line(axis, -k * step, min, max);
    for (double k = 1; k <= cap && k * step <= max; ++k) draw_grid_line(axis, k * step, min, max);
    return;
  }
  // With min at 0 the first line is one step up, which spares the edge where the axis lies; a
  // range from 90 with step 2 starts at 90 itself.
  const double first = std::max(step, min);
  for (double k = 0; k < cap && first + k * step <= max; ++k) draw_grid_line(axis, first + k * step, min, max);
}

void CELChart::draw_grid_line(const cel_chart_axis_t* axis, double value, double min, double max) {
  const double span = max - min;
  if (canvas == nullptr || span == 0 || !std::isfinite(span)) return;
  // Position along the axis as a share of the range, 0 at min and 1 at max.
  const double t = (value - min) / span;
  const bool three_d = (chart_.flags & CHART_3D) != 0;
  const int32_t bottom = plot_bottom();
  if (is_horizontal_axis(axis)) {
    const int32_t x = chart_to_int(plot_rect.x + plot_rect.width * t);
    if (!three_d) {
      canvas->DrawLine(x, bottom, x, plot_rect.y);
      return;
    }
    // In 3-D a grid line has two strokes: one along the floor from front to back, then one up the
    // rear wall.
    canvas3d.draw_line(DPoint{x, bottom}, x, bottom, 0, depth);
    canvas3d.draw_line(DPoint{x, bottom}, x, plot_rect.y, depth, depth);
    return;
  }
  // Screen y grows downwards, so larger values are subtracted from the plot's bottom.
  const int32_t y = chart_to_int(bottom - plot_rect.height * t);
  const int32_t right = plot_rect.x + plot_rect.width;
  if (!three_d) {
    canvas->DrawLine(plot_rect.x, y, right, y);
    return;
  }
  // The same two strokes for a horizontal line: back along the side wall, then across the rear
  // wall.
  canvas3d.draw_line(DPoint{plot_rect.x, y}, plot_rect.x, y, 0, depth);
  canvas3d.draw_line(DPoint{plot_rect.x, y}, right, y, depth, depth);
}

void CELChart::draw_ticks(const DPoint& start, const DPoint& end, double min, double max, double step,
                          int32_t length, int32_t offset) {
  // A reversed range gets no ticks.
  if (max < min) return;
  ForEachTickValue(min, max, step, AxisPixels(start, end),
                   [&](double v) { draw_tick(start, end, v, min, max, length, offset); });
}

void CELChart::draw_tick(const DPoint& start, const DPoint& end, double value, double min, double max,
                         int32_t length, int32_t offset) {
  const double span = max - min;
  if (canvas == nullptr || span == 0 || !std::isfinite(span)) return;
  const double t = (value - min) / span;
  // The x position counts from start and y back from end, because values grow to the right and
  // upwards. The coordinate across the axis is equal at both ends, so its term stays constant.
  int32_t x = chart_to_int(start.x + (end.x - start.x) * t);
  int32_t y = chart_to_int(end.y - (end.y - start.y) * t);
  // Equal x marks a vertical axis, whose ticks are horizontal strokes; otherwise the ticks are
  // vertical.
  if (start.x == end.x) {
    x -= offset;
    canvas->DrawLine(x, y, x + length, y);
    return;
  }
  y -= offset;
  canvas->DrawLine(x, y, x, y + length);
}

void CELChart::draw_axis_labels(cel_chart_axis_t* axis, const DPoint& start, const DPoint& end, double min,
                                double max, double step) {
  if (canvas == nullptr || !UsableStep(step)) return;
  const bool numbered = axis_value_type(&chart_, axis) == kAxisKindCategories;
  set_font(label_font_size, false);
  DRect saved{};
  // draw_label narrows the clip to each label's own box, so the old clip is kept here and restored
  // at the end; otherwise later drawing would be cut to the last label.
  canvas->GetClipRect(&saved);
  const cel_chart_series_t* first = cel_chart_series_at(&chart_, 0);
  uint32_t counter = chart_.family == CHART_FAMILY_SCATTER ? 0 : 1;
  ForEachTickValue(min, max, step, AxisPixels(start, end), [&](double v) {
    DPoint anchor{};
    DRect clip{};
    // A label past the end of the axis is skipped before the counter moves, so it is not counted
    // either.
    if (!get_axis_label_location(axis, start, end, v, min, max, step, &anchor, &clip)) return;
    uint16_t label[kChartLabelUnits];
    if (numbered && counter > 0) {
      PrintInteger(counter, "", label, kChartLabelUnits);
    } else {
      get_axis_label(first, axis, v, label);
    }
    if (numbered) ++counter;
    draw_label(axis, label, anchor, clip);
  });
  // The counter is one ahead after the last label. A bar chart with five categories has ticks 0 to
  // 5; the sixth label falls past the end, the counter stops at 6 and 5 is stored. The cap keeps
  // the number within 16 bits.
  if (numbered) category_label_count = static_cast<uint16_t>(std::min<uint32_t>(counter - (counter > 0), 0xFFFF));
  canvas->SetClipRect(&saved);
}

// Finds the point a label is aligned to and the box it is clipped to. The box is one step long
// along the axis, so a long label is cut and cannot run into its neighbours. The result is false
// when the label lies past the end.
bool CELChart::get_axis_label_location(const cel_chart_axis_t* axis, const DPoint& start, const DPoint& end,
                                       double value, double min, double max, double step, DPoint* anchor,
                                       DRect* clip) {
  const double span = max - min;
  if (span == 0 || !std::isfinite(span)) return false;
  const double t = (value - min) / span;
  const int32_t offset = axis_label_offset(axis, start, end, span);
  const bool turned = (chart_.flags & CHART_HORIZONTAL) != 0;
  if (is_horizontal_axis(axis)) {
    // With 300 pixels for a span of 5 and a step of 1, each label has 60 pixels, 30 on either side
    // of its anchor.
    const int32_t room = chart_to_int(step * (end.x - start.x) / span);
    anchor->x = chart_to_int(start.x + (end.x - start.x) * t);
    // Labels stay at the plot's bottom even when the axis line has moved up to the zero of the
    // crossing axis.
    anchor->y = plot_bottom();
    if (!turned) anchor->x += offset;
    *clip = DRect{anchor->x - room / 2, plot_bottom(), room, chart_rect.y + chart_rect.height - plot_bottom()};
    // Shifted by half a category, the label of the last tick lands beyond the axis and is refused
    // here.
    return anchor->x <= end.x;
  }
  const int32_t room = chart_to_int(step * (end.y - start.y) / span);
  anchor->y = chart_to_int(end.y - (end.y - start.y) * t);
  // The axis is the category axis of a turned chart here, and its categories run upwards, so the
  // half category is subtracted.
  if (turned) anchor->y -= offset;
  // Secondary labels start just right of the plot and may use the space up to the chart's edge;
  // the others end just left of it.
  if (axis->secondary != 0) {
    const int32_t right = plot_rect.x + plot_rect.width;
    anchor->x = right + kVerticalLabelGap;
    *clip = DRect{right, anchor->y - room / 2, std::max(0, chart_rect.x + chart_rect.width - right), room};
    return anchor->y >= start.y;
  }
  anchor->x = plot_rect.x - kVerticalLabelGap;
  *clip = DRect{chart_rect.x, anchor->y - room / 2, plot_rect.x - chart_rect.x, room};
  return anchor->y >= start.y;
}

int32_t CELChart::axis_label_offset(const cel_chart_axis_t* axis, const DPoint& start, const DPoint& end,
                                    double span) const {
  // Value axes have no offset, since their labels belong exactly at the tick.
  if (axis->type != CHART_AXIS_CATEGORY || span == 0) return 0;
  // Points stand in the middle of their categories, and so do the labels.
  const bool middle = chart_.family == CHART_FAMILY_BAR || chart_.family == CHART_FAMILY_LINE ||
                      chart_.family == CHART_FAMILY_SURFACE;
  if (!middle) return 0;
  const double along = is_horizontal_axis(axis) ? end.x - start.x : end.y - start.y;
  // Half the length of one category: 300 pixels for a span of 5 give 30.
  return chart_to_int(along / span * 0.5);
}

void CELChart::draw_label(const cel_chart_axis_t* axis, const uint16_t* text, const DPoint& anchor, const DRect& clip) {
  // A chart without series gets no labels.
  if (canvas == nullptr || cel_chart_series_at(&chart_, 0) == nullptr) return;
  DRGBValue black = kChartBlack;
  canvas->SetForegroundColor(&black);
  DRect box = clip;
  // The clip stays set on return; draw_axis_labels puts the old one back after its last label.
  canvas->SetClipRect(&box);
  if (is_horizontal_axis(axis)) {
    draw_string_aligned(text, anchor, label_font_size, CHART_HALIGN_CENTRE, CHART_VALIGN_TOP, 0);
  } else {
    // Text is aligned towards the plot, so labels of different widths end, or on the secondary
    // axis begin, at the same distance from it.
    const uint32_t halign = axis->secondary != 0 ? CHART_HALIGN_LEFT : CHART_HALIGN_RIGHT;
    draw_string_aligned(text, anchor, label_font_size, halign, CHART_VALIGN_MIDDLE, 0);
  }
}
