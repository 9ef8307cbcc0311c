#include "cellarium-engine/xlsx-model/SheetCache.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/chart/FontMetrics.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx-model/ArrayFormulas.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/CacheFormats.h"

namespace {

constexpr uint16_t kDefaultWindowOptions = 0x00B6;
constexpr uint32_t kChartSheet = 2;
constexpr uint32_t kFormulaChunk = 4096;

void InitArray(cel_sheet_cache_t* sheet, xls_array* array, uint32_t element_size, uint32_t chunking) {
  std::memset(array, 0, sizeof *array);
  array->memory = &sheet->pool.mem;
  array->element_size = element_size;
  array->step = 10;
  array->chunking = chunking;
}

template <typename T>
T* At(xls_array* array, uint32_t n) {
  return static_cast<T*>(xls_array_slot(array, n));
}

void FreeFormulas(xls_array* formulas) {
  for (uint32_t k = 0; k < formulas->count; ++k) {
    xls_shared_expr* shared = At<xls_shared_expr>(formulas, k);
    if ((shared->expr.flags & EXPR_PACKED_UNPARSED_TEXT) != 0) {
      std::free(shared->expr.text);
      shared->expr.text = nullptr;
    } else {
      expr_free(&shared->expr, 1);
    }
  }
  xls_array_free(formulas);
}

// Twips per character of a column width: the digit zero of the workbook's default (first) font, as a
// binary workbook's digit width is; before the styles are read, of face 4 at 10 points.
uint32_t WidthUnit(cel_wb_cache_t* model) {
  const uint32_t standard = fe_digit_width(nullptr, kFeTenPoints);
  if (model == nullptr || model->fonts.count == 0) return standard;
  xls_font_t first{};
  cel_cache_font_to_biff(model, &first, *cel_at<cel_cache_font_t>(&model->fonts, 0));
  const biff_font font{first.name, first.weight, first.options, first.family};
  const uint32_t unit = fe_digit_width(&font, first.height);
  return unit != 0 ? unit : standard;
}

void ApplyWidthsAndHeights(cel_sheet_cache_t* sheet) {
  // A column without a custom width shows the sheet's default, as one without a record does; the
  // width its record names is kept for the save, since other readers show that width.
  for (uint32_t k = 0; k < sheet->columns.count; ++k) {
    cel_col_info_t* column = At<cel_col_info_t>(&sheet->columns, k);
    column->width *= sheet->width_unit;
  }
  for (uint32_t k = 0; k < sheet->rows.count; ++k) {
    cel_row_info_t* row = At<cel_row_info_t>(&sheet->rows, k);
    if ((row->flags & 0x04) == 0) row->height = sheet->default_row_height;
  }
}

BrmResult CreateIdent(cel_wb_cache_t* model, cel_sheet_cache_t* sheet, bool chart_sheet) {
  if (sheet->driver.create_ident == nullptr) return generalErrNotImplemented;
  const BrmResult rc = sheet->driver.create_ident(model->workbook_driver.package, &sheet->ident, chart_sheet);
  if (rc == NO_ERROR) sheet->driver.associate(sheet->ident, cel_sheet_handle_of(sheet));
  return rc;
}

}  // namespace

void cel_sheet_cache_set_name(cel_sheet_cache_t* sheet, const uint16_t* name) {
  if (sheet == nullptr) return;
  uint32_t length = 0;
  while (name != nullptr && length < kSheetNameMax && name[length] != 0) ++length;
  // A cut between the halves of a surrogate pair would leave half a character.
  if (length == kSheetNameMax && name[length] != 0 && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) {
    --length;
  }
  if (length != 0) std::memcpy(sheet->name, name, length * sizeof(uint16_t));
  sheet->name[length] = 0;
}

BrmResult cel_sheet_cache_init(const xls_pool* pool, xls_file* wb, cel_sheet_cache_t* sheet, uint32_t type,
                               const uint16_t* name, void* ident, const cel_sheet_cache_driver_t* driver) {
  if (pool == nullptr || sheet == nullptr || driver == nullptr) return generalErrNULLPointer;
  std::memset(static_cast<void*>(sheet), 0, sizeof *sheet);
  sheet->marker = 1;
  sheet->type = type;
  sheet->pool = *pool;
  sheet->workbook = wb;
  sheet->driver = *driver;
  sheet->ident = ident;
  cel_sheet_cache_set_name(sheet, name);
  sheet->width_unit = WidthUnit(nullptr);
  sheet->window.options = kDefaultWindowOptions;
  // Chunked: growth by ten in one flat block would copy a long list over and over, and formulas
  // point at their shared records.
  InitArray(sheet, &sheet->rows, sizeof(cel_row_info_t), 64);
  InitArray(sheet, &sheet->columns, sizeof(cel_col_info_t), 0);
  InitArray(sheet, &sheet->shared_formulas, sizeof(xls_shared_expr), 1);
  InitArray(sheet, &sheet->array_formulas, sizeof(xls_shared_expr), 1);
  // Formulas hold pointers to these records: every chunk is allocated whole and never moves (a
  // growing first chunk is reallocated). 256 chunks of this step hold the reader's limit.
  sheet->shared_formulas.step = kFormulaChunk;
  sheet->array_formulas.step = kFormulaChunk;
  InitArray(sheet, &sheet->merged, sizeof(cell_rect_t), 512);
  InitArray(sheet, &sheet->comments, sizeof(cel_comment_t), 512);
  InitArray(sheet, &sheet->far_comments, sizeof(cel_far_comment_t), 0);
  InitArray(sheet, &sheet->charts, sizeof(cel_cache_chart_t), 0);
  InitArray(sheet, &sheet->cleared_arrays, sizeof(cel_cleared_array_t), 0);
  InitArray(sheet, &sheet->moves, sizeof(cel_sheet_move_t), 0);
  sheet->frozen_hidden_rows = -1;
  sheet->frozen_hidden_columns = -1;
  const cel_wb_cache_t* model = cel_cache_get(wb);
  if (model != nullptr && model->cell_master != nullptr) {
    return cel_cell_cache_init(&sheet->pool, model->cell_master, &sheet->cells);
  }
  return cel_cell_cache_init(&sheet->pool, &sheet->cells);
}

BrmResult cel_sheet_cache_load(cel_wb_cache_t* model, xls_file* wb, cel_sheet_cache_t* sheet) {
  if (model == nullptr || sheet == nullptr) return generalErrNULLPointer;
  const cel_sheet_cache_driver_t& driver = sheet->driver;
  xls_sheet_t* handle = cel_sheet_handle_of(sheet);
  if (sheet->type != 0 && sheet->type != kChartSheet) return NO_ERROR;
  if (sheet->ident != nullptr) driver.associate(sheet->ident, handle);
  sheet->width_unit = WidthUnit(model);
  if (sheet->type == kChartSheet) {
    if (sheet->ident == nullptr) return CreateIdent(model, sheet, true);
    return driver.chart_sheet_chart != nullptr ? driver.chart_sheet_chart(sheet->ident, &sheet->charts) : NO_ERROR;
  }
  cel_sheet_data_t data{&sheet->default_column_width,
                        &sheet->default_row_height,
                        &sheet->first_column,
                        &sheet->pane,
                        &sheet->columns,
                        &sheet->rows,
                        &sheet->cells,
                        &sheet->merged,
                        &sheet->shared_formulas,
                        &sheet->array_formulas,
                        &sheet->comments,
                        &model->unsupported,
                        wb,
                        sheet,
                        cel_sst_string_at};
  const bool fresh = sheet->ident == nullptr;
  BrmResult rc = driver.read_sheet(sheet->ident, &data);
  if (rc != NO_ERROR) return rc;
  // A new worksheet has nothing more to read: it gets its part and keeps the defaults.
  if (fresh) return CreateIdent(model, sheet, false);
  ApplyWidthsAndHeights(sheet);
  // Charts are listed, not parsed: their parts are read the first time they are needed.
  return driver.embedded_charts != nullptr ? driver.embedded_charts(sheet->ident, &sheet->charts) : NO_ERROR;
}

void cel_comment_free_texts(cel_comment_t* comment) {
  if (comment == nullptr) return;
  std::free(comment->text);
  std::free(comment->author);
  comment->text = nullptr;
  comment->author = nullptr;
}

void cel_far_comment_free_texts(cel_far_comment_t* comment) {
  if (comment == nullptr) return;
  std::free(comment->text);
  std::free(comment->author);
  comment->text = nullptr;
  comment->author = nullptr;
}

void cel_sheet_cache_free(cel_sheet_cache_t* sheet) {
  if (sheet == nullptr) return;
  cel_cell_cache_destroy(&sheet->cells);
  xls_array_free(&sheet->rows);
  xls_array_free(&sheet->columns);
  xls_array_free(&sheet->merged);
  for (uint32_t k = 0; k < sheet->comments.count; ++k) cel_comment_free_texts(At<cel_comment_t>(&sheet->comments, k));
  xls_array_free(&sheet->comments);
  for (uint32_t k = 0; k < sheet->far_comments.count; ++k) {
    cel_far_comment_free_texts(At<cel_far_comment_t>(&sheet->far_comments, k));
  }
  xls_array_free(&sheet->far_comments);
  FreeFormulas(&sheet->shared_formulas);
  FreeFormulas(&sheet->array_formulas);
  for (uint32_t k = 0; k < sheet->charts.count; ++k) cel_cache_chart_free(At<cel_cache_chart_t>(&sheet->charts, k));
  xls_array_free(&sheet->charts);
  cel_array_forget_cleared(sheet);
  xls_array_free(&sheet->moves);
  if (sheet->ident != nullptr && sheet->driver.free_ident != nullptr) sheet->driver.free_ident(&sheet->ident);
  const brm_mem mem = sheet->pool.mem;
  mem.free(mem.context, sheet);
}
