// Chart commands on a cached workbook: a new chart sheet with a chart built from a description, and
// a chart of the active sheet changed to match one. The package writer then writes the new chart's
// part from the model and rebuilds the edited chart's part from its old one.
#pragma once

#include "cellarium-engine/chart/ChartDescription.h"

struct xls_locale;

// Adds a chart sheet at the end holding the description's chart (state new), named after the
// chart's title when that name is free, gives it a drawing and makes it active. Any failure removes
// the sheet again.
BrmResult cel_write_chart(xls_file* wb, const cel_xls_write_chart_data_t* description, const xls_locale* locale);
// Applies the description to the active sheet's chart of the index (-1 means 0); a chart as read
// becomes edited. 0x073700FF when there is no such chart.
BrmResult cel_edit_chart(xls_file* wb, const cel_xls_write_chart_data_t* description, int32_t index,
                         const xls_locale* locale);
