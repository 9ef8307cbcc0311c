// The edit_chart command's work on a binary workbook: a chart changed to match a chart description.
#pragma once

#include "cellarium-engine/chart/ChartDescription.h"

// Applies the description to the active sheet's chart (-1 a chart sheet's own, else the embedded
// chart of that index): chart type, titles, and, when the range or direction changed, the series
// links, counts and cached values; otherwise only the series titles. A chart whose series form no
// rectangle keeps its series. Nothing is written unless the whole edit succeeds.
BrmResult xls_edit_current_chart(xls_file* wb, const cel_xls_write_chart_data_t* description, int32_t index);
