// A combination chart narrowed to one group: copies of that group's series over a flat array, under
// the group's type.
#include "cellarium-engine/chart/ChartGroupView.h"

#include <new>

bool ChartGroupView::Narrow(const cel_chart_t& whole, uint32_t g) {
  series_.clear();
  positions_.clear();
  const uint32_t count = whole.group_count;
  if (g >= count || g >= kChartGroupLimit) return false;
  try {
    for (uint32_t i = 0; i < cel_chart_series_count(&whole); ++i) {
      const cel_chart_series_t* s = cel_chart_series_at(&whole, i);
      if ((s->group < count ? s->group : 0) != g) continue;
      series_.push_back(*s);
      positions_.push_back(i);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const cel_chart_group_t& group = whole.groups[g];
  chart_ = whole;
  chart_.family = group.family;
  chart_.flags = static_cast<uint8_t>(group.flags | (whole.flags & CHART_CACHED_ONLY));
  chart_.gap = group.gap;
  chart_.overlap = group.overlap;
  chart_.group_count = 0;
  // A flat array over the copies: readers only.
  chart_.series.chunking = 0;
  chart_.series.count = chart_.series.capacity = static_cast<uint32_t>(series_.size());
  chart_.series.data = series_.data();
  return true;
}
