// One chart group of a combination chart seen as a chart of its own, so that code written for a
// chart of one type (the family renderers, the chart part writer) serves each group in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/chart/ChartModel.h"

class ChartGroupView {
 public:
  // Narrows the whole chart to group g: the group's type, flags, gap and overlap, and only the
  // series that group draws, in their order (a series naming no group of the chart is the first's).
  // The view shares the whole chart's axes, titles, formulas and values and is read only; it holds
  // while the whole chart is neither changed nor freed. False when g is no group of the chart.
  bool Narrow(const cel_chart_t& whole, uint32_t g);

  const cel_chart_t& chart() const { return chart_; }
  // Each series' place in the whole chart.
  const std::vector<uint32_t>& positions() const { return positions_; }

 private:
  cel_chart_t chart_{};
  std::vector<cel_chart_series_t> series_;
  std::vector<uint32_t> positions_;
};
