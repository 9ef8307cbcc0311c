// Chart styles: the default fills, lines and markers a numbered chart style gives every series in
// the colours of the document's theme, and the colour arithmetic they use.
#pragma once

#include <cstdint>

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartModel.h"

// Each channel becomes other x weight + (1 - weight) x colour, truncated; returns colour.
DRGBValue blend_colors(DRGBValue colour, DRGBValue other, double weight);
// Darker for a negative amount (shade by 1 + amount), lighter for a positive one (tint).
void shade_or_tint_color(DRGBValue* colour, double amount);
// 1.4 x position / count - 0.4; 0 when either is 0.
double calc_shade_tint_percent(uint32_t position, uint32_t count);

// Gives every series the style's formats where it has none, the chart area its fill and the axes
// their colour. A theme that cannot answer (a binary workbook has none) leaves the chart with
// automatic colours: generalErrNotImplemented from the callback ends the styling with 0.
BrmResult add_chart_style_formats(uint32_t style, cel_chart_t* chart, const cel_chart_callbacks* callbacks);
