/*
 * Manages the chart entries of cached sheets and turns them into chart models on demand. An entry
 * starts with just a part name; the first request that needs the model has the sheet's driver
 * parse the part and stores the result in the entry, where later reads, edits and reference
 * updates find it. Structure edits walk the formulas of parsed charts twice, first to check and
 * then to rewrite, so the charts must be parsed beforehand. Charts of an unsupported type keep no
 * model and are read afresh for drawing.
 */
#include "cellarium-engine/xlsx-model/CacheCharts.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/cells/WorkbookPalette.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/FormulaReferences.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

namespace {

constexpr uint32_t kWorksheet = 0;

// The three functions below are the chart callbacks; their context is the workbook that
// cel_cache_chart_callbacks stores, so the casts hold just for callbacks made there.
BrmResult ThemeColour(void* context, const char* name, DRGBValue* out) {
  return xls_get_theme_color_by_name(static_cast<const xls_file*>(context), name, out);
}

BrmResult PaletteColour(void* context, uint32_t index, DRGBValue* out) {
  return xls_get_indexed_color(static_cast<const xls_file*>(context), index, out);
}

bool Dates1904(void* context) { return xls_1904_dates(static_cast<xls_file*>(context)); }

// Calls visit(formula) for every formula of the chart that holds one.
template <typename Visit>
BrmResult EachFormula(cel_chart_t* chart, Visit visit) {
  BrmResult rc = chart->title.has_formula ? visit(&chart->title.formula) : NO_ERROR;
  for (uint32_t k = 0; rc == NO_ERROR && k < cel_chart_axis_count(chart); ++k) {
    cel_chart_axis_t* axis = cel_chart_axis_at(chart, k);
    if (axis->title.has_formula) rc = visit(&axis->title.formula);
  }
  for (uint32_t k = 0; rc == NO_ERROR && k < cel_chart_series_count(chart); ++k) {
    cel_chart_series_t* s = cel_chart_series_at(chart, k);
    // Each formula is paired with its own flag, as a formula field may be read only when its flag
    // is set. A formula added to the series must be added here too, or it would not follow
    // structure edits.
    const std::pair<xls_packed_expr_t*, uint8_t> formulas[] = {
        {&s->title.formula, s->title.has_formula}, {&s->y_formula, s->has_y_formula},
        {&s->x_formula, s->has_x_formula},         {&s->label_formula, s->has_label_formula},
        {&s->bubble_formula, s->has_bubble_formula}, {&s->y_plus_formula, s->has_y_plus_formula},
        {&s->x_plus_formula, s->has_x_plus_formula}, {&s->y_minus_formula, s->has_y_minus_formula},
        {&s->x_minus_formula, s->has_x_minus_formula}};
    for (const auto& [formula, has] : formulas) {
      if (rc == NO_ERROR && has) rc = visit(formula);
    }
  }
  return rc;
}

// Calls visit(info, formula) for every formula of every parsed chart of the edit's sheets, with the
// edit's formula fields set for that chart.
template <typename Info, typename Visit>
BrmResult EachChartFormula(Info* info, Visit visit) {
  for (uint32_t s = 0; s < info->old_sheet_count; ++s) {
    xls_sheet_t* sheet = info->old_sheets[s];
    // The charts of a sheet being deleted go away with it, so their formulas must neither block
    // the edit nor be rewritten.
    if (info->kind == XLS_EDIT_DELETE_SHEET && sheet == info->sheet) continue;
    xls_array* charts = cel_cache_charts(sheet);
    for (uint32_t k = 0; k < charts->count; ++k) {
      cel_chart_t* chart = static_cast<cel_cache_chart_t*>(xls_array_slot(charts, k))->chart;
      // A chart not yet parsed has no formulas in memory to visit. It is passed over without an
      // error, which is why cel_cache_parse_all_charts has to run before the edit.
      if (chart == nullptr) continue;
      const BrmResult rc = EachFormula(chart, [&](xls_packed_expr_t* formula) { return visit(sheet, formula); });
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

}  // namespace

// Changes nothing, so that an edit can be refused before the first formula is rewritten. The
// update below visits the same formulas in the same order.
BrmResult cel_cache_charts_check_update(const xls_structure_edit* info) {
  if (info == nullptr || info->old_sheets == nullptr) return generalErrNULLPointer;
  return EachChartFormula(info, [](xls_sheet_t*, const xls_packed_expr_t* formula) {
    return cel_expr_check_rewritable(formula, false);
  });
}

BrmResult cel_cache_charts_update_references(xls_structure_edit* info) {
  if (info == nullptr || info->old_sheets == nullptr) return generalErrNULLPointer;
  return EachChartFormula(info, [info](xls_sheet_t* sheet, xls_packed_expr_t* formula) {
    // The formula belongs to the sheet that holds the chart but to no cell, so its position is set
    // to 0, 0 and it is marked as not moving. The fields are set anew for each formula.
    info->formula_sheet = sheet;
    info->formula_row = 0;
    info->formula_column = 0;
    info->formula_moves = false;
    return cel_expr_update_references(info, formula);
  });
}

void cel_cache_chart_free(cel_cache_chart_t* entry) {
  if (entry == nullptr) return;
  cel_chart_free_text(&entry->title);
  std::free(entry->part_name);
  // The model goes in two steps: first what it owns, then the record itself, which came from
  // calloc. Clearing the entry afterwards leaves null pointers, so a repeated call has no model or
  // part name to free twice.
  if (entry->chart != nullptr) {
    xls_free_chart(entry->chart);
    std::free(entry->chart);
  }
  std::memset(entry, 0, sizeof *entry);
}

xls_array* cel_cache_charts(xls_sheet_t* sheet) { return sheet != nullptr ? &cel_sheet_cast(sheet)->charts : nullptr; }

cel_chart_callbacks cel_cache_chart_callbacks(xls_file* wb) {
  return cel_chart_callbacks{wb, ThemeColour, PaletteColour, Dates1904};
}

cel_cache_chart_t* cel_cache_chart_at(xls_sheet_t* sheet, int32_t index) {
  xls_array* charts = cel_cache_charts(sheet);
  if (charts == nullptr) return nullptr;
  return static_cast<cel_cache_chart_t*>(xls_array_access(charts, index < 0 ? 0 : static_cast<uint32_t>(index)));
}

BrmResult cel_cache_chart_ptr(xls_sheet_t* handle, cel_cache_chart_t* entry, cel_chart_t** out) {
  if (handle == nullptr || entry == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = entry->chart;
  // A model already parsed or built is returned as it is. Without a part there is nothing to
  // parse, and the caller gets NO_ERROR with a null model, so it must check both.
  if (entry->chart != nullptr || entry->part_name == nullptr) return NO_ERROR;
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet->driver.read_chart == nullptr) return generalErrNotImplemented;
  auto* chart = static_cast<cel_chart_t*>(std::calloc(1, sizeof(cel_chart_t)));
  if (chart == nullptr) return generalErrMemoryError;
  cel_chart_init(chart, &sheet->pool);
  const cel_chart_callbacks callbacks = cel_cache_chart_callbacks(sheet->workbook);
  const BrmResult rc = sheet->driver.read_chart(sheet->ident, entry->part_name, entry, chart, &callbacks);
  if (rc != NO_ERROR) {
    xls_free_chart(chart);
    std::free(chart);
    return rc;
  }
  // The position comes from the drawing, not from the chart's part, so it is copied from the
  // entry. The entry takes the model last, when nothing can fail any more.
  chart->anchor = entry->anchor;
  entry->chart = chart;
  *out = chart;
  return NO_ERROR;
}

BrmResult cel_read_chart_to_draw(xls_sheet_t* handle, cel_chart_t* chart, bool* caller_frees, int32_t index) {
  if (handle == nullptr || chart == nullptr || caller_frees == nullptr) return generalErrNULLPointer;
  cel_cache_chart_t* entry = cel_cache_chart_at(handle, index);
  if (entry == nullptr) return generalErrUnknownError;
  if (!entry->unsupported) return cel_read_chart(handle, chart, caller_frees, index);
  *caller_frees = false;
  std::memset(chart, 0, sizeof *chart);
  if (entry->part_name == nullptr) return NO_ERROR;
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet->driver.read_chart == nullptr) return generalErrNotImplemented;
  cel_chart_init(chart, &sheet->pool);
  *caller_frees = true;
  // The caller is told to free the chart before the read starts, so this also holds when the read
  // fails halfway and leaves a partly filled model.
  const cel_chart_callbacks callbacks = cel_cache_chart_callbacks(sheet->workbook);
  const BrmResult rc = sheet->driver.read_chart(sheet->ident, entry->part_name, entry, chart, &callbacks);
  chart->anchor = entry->anchor;
  return rc;
}

BrmResult cel_cache_parse_all_charts(xls_file* wb) {
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    xls_sheet_t* sheet = cel_sheet_handle_of(cel_wb_sheet(wb, s));
    xls_array* charts = cel_cache_charts(sheet);
    for (uint32_t k = 0; k < charts->count; ++k) {
      auto* entry = static_cast<cel_cache_chart_t*>(xls_array_slot(charts, k));
      cel_chart_t* chart = nullptr;
      // Unsupported charts are skipped rather than refused: they keep no model, and a type the
      // engine does not draw must not block a rename or structure edit.
      const BrmResult rc = entry->unsupported ? NO_ERROR : cel_cache_chart_ptr(sheet, entry, &chart);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

uint32_t cel_get_embedded_chart_count(xls_sheet_t* sheet) {
  // The chart of a chart sheet is not embedded in cells, so sheets of another type report 0 even
  // when their array holds an entry.
  if (sheet == nullptr || cel_sheet_cast(sheet)->type != kWorksheet) return 0;
  return cel_sheet_cast(sheet)->charts.count;
}

BrmResult cel_get_embedded_chart_list(xls_file* wb, xls_sheet_t* sheet, xls_array* out) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  // The list is set up from scratch, so whatever the caller had in it is overwritten, not freed.
  // Names added before a failure stay in the list for the caller to free.
  std::memset(out, 0, sizeof *out);
  out->memory = &model->pool.mem;
  out->element_size = sizeof(uint16_t*);
  out->chunking = 1;
  const uint32_t count = cel_get_embedded_chart_count(sheet);
  for (uint32_t k = 0; k < count; ++k) {
    const cel_cache_chart_t* entry = cel_cache_chart_at(sheet, static_cast<int32_t>(k));
    // Charts without a name are left out, so with three charts of which the second has none the
    // list holds two, and a place in it is not a chart index.
    if (entry->title.text == nullptr) continue;
    uint16_t* name = ucs2_dup(entry->title.text);
    BrmResult rc = name != nullptr ? xls_array_insert(out, out->count, &name) : generalErrMemoryError;
    if (rc != NO_ERROR) {
      std::free(name);
      return rc;
    }
  }
  return NO_ERROR;
}

BrmResult cel_chart_type_unsupported(xls_sheet_t* sheet, int32_t index, bool* unsupported) {
  if (sheet == nullptr || unsupported == nullptr) return generalErrNULLPointer;
  const cel_cache_chart_t* entry = cel_cache_chart_at(sheet, index);
  if (entry == nullptr) return generalErrUnknownError;
  *unsupported = entry->unsupported != 0;
  return NO_ERROR;
}

BrmResult cel_read_chart(xls_sheet_t* sheet, cel_chart_t* chart, bool* caller_frees, int32_t index) {
  if (sheet == nullptr || chart == nullptr || caller_frees == nullptr) return generalErrNULLPointer;
  *caller_frees = false;
  cel_cache_chart_t* entry = cel_cache_chart_at(sheet, index);
  if (entry == nullptr) return generalErrUnknownError;
  std::memset(chart, 0, sizeof *chart);
  if (entry->unsupported) return NO_ERROR;
  cel_chart_t* model = nullptr;
  const BrmResult rc = cel_cache_chart_ptr(sheet, entry, &model);
  // This copies the record but not what its pointers lead to; freeing the copy's contents would
  // destroy the entry's model.
  if (rc == NO_ERROR && model != nullptr) *chart = *model;
  return rc;
}
