// Walking the cells of a range argument or the elements of an array for the worksheet functions:
// numbers filtered by the collection flags, copies of the cells' basic values, or every stored cell
// handed to a visitor.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprEval.h"

// A growable block of doubles, grown by doubling; the collectors append to it and the caller frees it.
struct xls_num_list {
  double* data;
  uint32_t count;
  uint32_t capacity;
};

BrmResult xls_num_list_push(xls_num_list* list, double number);
void xls_num_list_free(xls_num_list* list);

// The sheets and the rectangle of a range resolved against the formula's cell.
struct xls_range_span {
  xls_sheet_t* first_sheet;
  int32_t sheets;  // in workbook order from the first; 0 when the last sheet lies before the first
  cell_rect_t rect;
};

// sdmErrRef with "#REF!" in error for a range on a deleted sheet.
BrmResult xls_range_span_of(const xls_recalc_env* env, const xls_range_ref_t* range, xls_range_span* span,
                            xls_value_t* error);

// The rectangle cut to what sheet stores: no cell lies outside the sheet's used area, so a walk that
// passes missing cells over can skip it. An empty sheet gives a rectangle with no rows.
cell_rect_t xls_range_clip_to_used(const xls_recalc_env* env, xls_sheet_t* sheet, const cell_rect_t& rect);

// Positions a collection may hold; a range beyond it (sheets x rows x columns, counted in 64 bits)
// gives the engine's out-of-memory error instead of an allocation the device cannot make.
constexpr uint64_t kXlsMaxCollectedCells = uint64_t{1} << 20;

// One stored cell met by a walk.
struct xls_range_cell {
  xls_sheet_t* sheet;
  int32_t row;
  int32_t column;
  uint32_t kind;  // xls_recalc_cell_kind_t
  const xls_basic_value_t* value;
};

// Calls visit(const xls_range_cell&) for each stored cell of the range, sheet by sheet, row by row,
// column by column; visit returns NO_ERROR to go on, anything else ends the walk and is returned. A
// failed read stores error 261 in error and returns the failure; a deleted sheet gives "#REF!" and
// sdmErrRef.
template <typename Visit>
BrmResult xls_range_each_cell(const xls_recalc_env* env, const xls_range_ref_t* range, xls_value_t* error,
                              Visit&& visit) {
  xls_range_span span{};
  BrmResult rc = xls_range_span_of(env, range, &span, error);
  xls_sheet_t* sheet = span.first_sheet;
  for (int32_t s = 0; rc == NO_ERROR && s < span.sheets; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    const cell_rect_t rect = xls_range_clip_to_used(env, sheet, span.rect);
    if (rect.last_row < rect.first_row || rect.last_column < rect.first_column) {
      continue;
    }
    if (env->each_in_rect != nullptr) {
      struct Walk {
        Visit* visit;
        xls_sheet_t* sheet;
        BrmResult stopped;  // what the visit answered when it ended the walk
      } walk{&visit, sheet, NO_ERROR};
      rc = env->each_in_rect(
          env->read_cell_context, sheet, &rect,
          [](void* argument, int32_t row, int32_t column, const xls_basic_value_t* value, uint32_t kind) {
            auto* w = static_cast<Walk*>(argument);
            w->stopped = (*w->visit)(xls_range_cell{w->sheet, row, column, kind, value});
            return w->stopped;
          },
          &walk);
      if (rc != NO_ERROR && walk.stopped == NO_ERROR) {
        xls_value_error(error, BIFF_ERR_NO_MEMORY);  // the store could not read a cell
      }
      continue;
    }
    for (int32_t row = rect.first_row; rc == NO_ERROR && row <= rect.last_row; ++row) {
      for (int32_t column = rect.first_column; rc == NO_ERROR && column <= rect.last_column; ++column) {
        xls_basic_value_t value{};
        uint32_t kind = XLS_RECALC_MISSING;
        rc = xls_recalc_read_basic(env, sheet, row, column, &value, &kind);
        if (rc != NO_ERROR) {
          xls_value_error(error, BIFF_ERR_NO_MEMORY);
        } else if (kind != XLS_RECALC_MISSING) {
          rc = visit(xls_range_cell{sheet, row, column, kind, &value});
        }
        xls_free_basic_value(&value);
      }
    }
  }
  return rc;
}

// Appends the numbers of the range's cells under the collection flags (see the flag constants of
// CellValue.h). A missing cell is skipped under XLS_COLLECT_SKIP_EMPTY, else 0; a formula whose
// result is empty gives 0; an array gives its first element unless XLS_COLLECT_SKIP_ARRAY. Every kept
// value is converted with the coercing conversion under flags, whose failure is returned with its error
// value in error. Memory: error 261 and the failure.
BrmResult xls_range_collect_num(xls_value_t* error, const xls_range_ref_t* range, xls_num_list* numbers,
                                xls_recalc_env* env, uint16_t flags);
// The same over the elements of an array value, row by row.
BrmResult xls_array_collect_num(const xls_basic_value_t* array, xls_value_t* error, xls_num_list* numbers,
                                uint16_t flags);
// Whether a basic value is kept by the flags; the number is converted when it is.
BrmResult xls_collect_basic_num(const xls_basic_value_t* value, xls_value_t* error, xls_num_list* numbers,
                                uint16_t flags);

// Copies of the basic values of a range's cells, missing cells as empty values, an array cell by its
// first element: rows x columns per sheet, sheets one after the other. Rows and columns after the last
// used ones of every sheet are left out (they hold nothing), so a whole-column range costs its used rows.
struct xls_basic_block {
  xls_basic_value_t* values;
  int32_t sheets;
  int32_t rows;
  int32_t columns;
};

// The rectangle a block over span holds: cut after the last used row and column of any of its sheets.
cell_rect_t xls_range_block_rect(const xls_recalc_env* env, const xls_range_span& span);

// Failures: "#REF!" and sdmErrRef for a deleted sheet, "#VALUE!" and sdmErrValue for an unreadable
// cell, error 261 and generalErrMemoryError for memory or a range past the cap.
BrmResult xls_range_collect_basic_value(xls_value_t* error, const xls_range_ref_t* range, xls_basic_block* block,
                                        xls_recalc_env* env);
void xls_basic_block_free(xls_basic_block* block);
