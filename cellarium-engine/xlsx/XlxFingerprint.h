// Content fingerprints of a worksheet and of its comments. A save carries a sheet's parts over byte
// for byte when what the model holds behind them is what it held when they were read or last
// written; edit flags would miss what recalculation, structure edits on other sheets or renames
// change.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

struct xls_file;
struct cel_sheet_cache_t;

// Everything the worksheet writer takes from the model: cells (values, formulas with the names and
// the names of the sheets they refer to, cached results, formats), rows, columns, views (but whether
// the sheet's tab is selected, which cel_xlx_tab_selected tells), protection, merged ranges. Other
// sheets renamed, inserted, moved or deleted change only the sheets whose formulas name them.
BrmResult cel_xlx_sheet_fingerprint(xls_file* wb, cel_sheet_cache_t* sheet, uint64_t* out);
// The comments' cells and texts, in list order.
uint64_t cel_xlx_comments_fingerprint(const cel_sheet_cache_t* sheet);
// Whether the model selects the sheet's tab.
bool cel_xlx_tab_selected(const cel_sheet_cache_t* sheet);
// Records both, and the tab's selection, for every worksheet as what its parts hold; a sheet that cannot be fingerprinted is
// left to be written anew. The model calls it once every sheet is read, before the recalculation at
// open, so that results it changes are saved.
void cel_xlx_remember_fingerprints(xls_file* wb);
// Whether the sheet's content or comments differ from what its parts hold.
bool cel_xlx_sheet_changed(const cel_sheet_cache_t* sheet, uint64_t fingerprint);
bool cel_xlx_comments_changed(const cel_sheet_cache_t* sheet);
