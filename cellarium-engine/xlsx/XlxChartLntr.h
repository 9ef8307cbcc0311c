// The exported chart reader of the presentation engine: one DrawingML chart part, arriving through
// a read callback, into a chart model without a workbook.
#pragma once

#include "cellarium-engine/chart/CELChart.h"
#include "cellarium-engine/chart/ChartModel.h"
#include "cellarium-engine/io/XlsPool.h"
#include "package/xml/DXMLTokenizer.h"

// Initialises the chart for the pool's memory and reads the part into it; the caller frees the
// model with xls_free_chart, also after a failure. callbacks may be null (automatic colours).
extern "C" BrmResult cel_xlx_get_chart_file_lntr(cel_chart_t* chart, DXMLReadCallback read, void* context,
                                                 const xls_pool* pool, const cel_chart_callbacks* callbacks);
