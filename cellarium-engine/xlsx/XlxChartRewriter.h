// Old chart parts written again: the part streams through the package's tokenizer and is copied
// item by item; only what the model owns is replaced. An unchanged chart gets its titles, series
// names, formulas and cached points refreshed; an edited one has its chart group, axes, titles and
// series rebuilt from the model while old formatting stays where the new type still allows it.
// Whatever is inserted or kept goes where the chart schema's child sequences put it.
#pragma once

#include "cellarium-engine/chart/ChartModel.h"
#include "platform/core/ResultCodes.h"

struct cel_xlx_writer_t;
struct cel_zfile_ident_t;

// Writes the old part from the package into the writer's open entry, refreshed (edited false) or
// rebuilt (edited true) from the chart.
BrmResult cel_xlx_rewrite_chart_part(cel_xlx_writer_t* writer, cel_zfile_ident_t* old, const char* part,
                                     const cel_chart_t* chart, bool edited);
