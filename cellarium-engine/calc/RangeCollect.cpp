/*
 * Turns ranges and arrays into flat lists of numbers or blocks of values for the functions that
 * compute over them. A range is first resolved by xls_range_span_of to a rectangle and a number of
 * sheets; its cells are then read one by one, and each value passes through xls_collect_basic_num
 * or is stored in a block. Failures come back twice, as a result code and as an error value for
 * the formula. Callers release lists and blocks with the matching free function.
 */
#include "cellarium-engine/calc/RangeCollect.h"

#include <algorithm>
#include <cstdlib>

namespace {

BrmResult NoMemory(xls_value_t* error) {
  xls_value_error(error, BIFF_ERR_NO_MEMORY);
  return generalErrMemoryError;
}

// Numbers fall to the default and are never skipped.
bool Skipped(const xls_basic_value_t& value, uint16_t flags) {
  switch (value.type) {
    case XLS_VALUE_EMPTY: return (flags & XLS_COLLECT_SKIP_EMPTY) != 0;
    case XLS_VALUE_TEXT: return (flags & XLS_COLLECT_SKIP_TEXT) != 0;
    case XLS_VALUE_BOOLEAN: return (flags & XLS_COLLECT_SKIP_BOOL) != 0;
    case XLS_VALUE_ERROR: return (flags & XLS_COLLECT_SKIP_ERROR) != 0;
    case XLS_VALUE_ARRAY: return (flags & XLS_COLLECT_SKIP_ARRAY) != 0;
    default: return false;
  }
}

// Both ends are included, so rows 4 to 9 give 6; an inverted pair, as clipping can produce, gives
// 0.
uint64_t Extent(int32_t first, int32_t last) {
  return last < first ? 0 : static_cast<uint64_t>(last - first) + 1;
}

}  // namespace

BrmResult xls_num_list_push(xls_num_list* list, double number) {
  if (list->count == list->capacity) {
    const uint64_t grown = list->capacity == 0 ? 64 : uint64_t{list->capacity} * 2;
    // Capacity goes 64, 128, 256 and so on, computed in 64 bits so that doubling cannot wrap. The
    // limit is 536870911 elements, so 268435456 is the largest capacity reached.
    if (grown > UINT32_MAX / sizeof(double)) {
      return generalErrMemoryError;
    }
    // Kept apart from list->data until it is known to be good; after a failed realloc the old
    // block is still valid and still the list's to free.
    auto* data = static_cast<double*>(std::realloc(list->data, grown * sizeof(double)));
    if (data == nullptr) {
      return generalErrMemoryError;
    }
    list->data = data;
    list->capacity = static_cast<uint32_t>(grown);
  }
  list->data[list->count++] = number;
  return NO_ERROR;
}

void xls_num_list_free(xls_num_list* list) {
  std::free(list->data);
  *list = xls_num_list{};
}

BrmResult xls_range_span_of(const xls_recalc_env* env, const xls_range_ref_t* range, xls_range_span* span,
                            xls_value_t* error) {
  *span = xls_range_span{};
  // Either end on a deleted sheet or on the workbook marker makes the whole range a reference
  // error. The span was cleared before, so it then covers no sheets.
  if (range == nullptr || range->first.sheet == XLS_SHEET_DELETED || range->second.sheet == XLS_SHEET_DELETED ||
      range->first.sheet == XLS_SHEET_WORKBOOK || range->second.sheet == XLS_SHEET_WORKBOOK) {
    xls_value_error(error, BIFF_ERR_REF);
    return sdmErrRef;
  }
  xls_sheet_t* last = nullptr;
  range->expr_range_abs_rect(env->sheet, env->cell, &span->first_sheet, &last, &span->rect);
  span->sheets = xls_range_sheet_count(env, span->first_sheet, last);
  return NO_ERROR;
}

cell_rect_t xls_range_clip_to_used(const xls_recalc_env* env, xls_sheet_t* sheet, const cell_rect_t& rect) {
  if (env->used_area == nullptr) {
    return rect;
  }
  cell_rect_t used{-1, -1, -1, -1};
  env->used_area(env->read_cell_context, sheet, &used);
  // A negative first row means the sheet has nothing in use. The rectangle returned ends before it
  // starts, so loops over it do not run.
  if (used.first_row < 0) {
    return cell_rect_t{0, 0, -1, -1};
  }
  // The overlap of the two: rows 0 to 999 against used rows 2 to 9 give 2 to 9. Without an overlap
  // the result is inverted and counts as empty.
  return cell_rect_t{std::max(rect.first_row, used.first_row), std::max(rect.first_column, used.first_column),
                     std::min(rect.last_row, used.last_row), std::min(rect.last_column, used.last_column)};
}

BrmResult xls_collect_basic_num(const xls_basic_value_t* value, xls_value_t* error, xls_num_list* numbers,
                                uint16_t flags) {
  if (Skipped(*value, flags)) {
    return NO_ERROR;
  }
  if (value->type == XLS_VALUE_ARRAY) {
    const xls_basic_value_t* first = xls_array_first_element(*value);
    if (first == nullptr) {
      return NO_ERROR;
    }
    value = first;
    // The first test saw only the array type, so its first element is tested again under the same
    // flags: an array starting with text adds nothing when text is skipped.
    if (Skipped(*value, flags)) {
      return NO_ERROR;
    }
  }
  double number = 0;
  const BrmResult rc = xls_basic_value_todouble(value, error, &number, flags);
  if (rc != NO_ERROR) {
    return rc;
  }
  return xls_num_list_push(numbers, number) == NO_ERROR ? NO_ERROR : NoMemory(error);
}

// Appends the range's numbers to the list. Numbers pushed before a failure stay in it, so the
// caller frees the list in either case.
BrmResult xls_range_collect_num(xls_value_t* error, const xls_range_ref_t* range, xls_num_list* numbers,
                                xls_recalc_env* env, uint16_t flags) {
  if ((flags & XLS_COLLECT_SKIP_EMPTY) != 0) {
    return xls_range_each_cell(env, range, error, [&](const xls_range_cell& cell) {
      // A formula with an empty result counts as 0 even though empty cells are skipped. The test
      // has to come first, as xls_collect_basic_num would drop the value.
      if (cell.kind == XLS_RECALC_FORMULA && cell.value->type == XLS_VALUE_EMPTY) {
        return xls_num_list_push(numbers, 0) == NO_ERROR ? NO_ERROR : NoMemory(error);
      }
      return xls_collect_basic_num(cell.value, error, numbers, flags);
    });
  }
  // Missing cells count as 0 here, so every position is visited.
  xls_range_span span{};
  BrmResult rc = xls_range_span_of(env, range, &span, error);
  if (rc != NO_ERROR) {
    return rc;
  }
  const uint64_t positions =
      Extent(span.rect.first_row, span.rect.last_row) * Extent(span.rect.first_column, span.rect.last_column);
  // Checked before the first read, since a range of whole columns would otherwise be walked
  // position by position.
  if (positions * static_cast<uint64_t>(span.sheets) > kXlsMaxCollectedCells) {
    return NoMemory(error);
  }
  xls_sheet_t* sheet = span.first_sheet;
  for (int32_t s = 0; rc == NO_ERROR && s < span.sheets; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    for (int32_t row = span.rect.first_row; rc == NO_ERROR && row <= span.rect.last_row; ++row) {
      for (int32_t column = span.rect.first_column; rc == NO_ERROR && column <= span.rect.last_column; ++column) {
        xls_basic_value_t value{};
        uint32_t kind = XLS_RECALC_MISSING;
        rc = xls_recalc_read_basic(env, sheet, row, column, &value, &kind);
        if (rc != NO_ERROR) {
          xls_value_error(error, BIFF_ERR_NO_MEMORY);
        } else if (kind == XLS_RECALC_MISSING ||
                   (kind == XLS_RECALC_FORMULA && value.type == XLS_VALUE_EMPTY)) {
          rc = xls_num_list_push(numbers, 0) == NO_ERROR ? NO_ERROR : NoMemory(error);
        } else {
          rc = xls_collect_basic_num(&value, error, numbers, flags);
        }
        // Reached on success and failure alike; the list holds plain doubles, so nothing in it
        // depends on the value freed here.
        xls_free_basic_value(&value);
      }
    }
  }
  return rc;
}

BrmResult xls_array_collect_num(const xls_basic_value_t* array, xls_value_t* error, xls_num_list* numbers,
                                uint16_t flags) {
  if (array->type != XLS_VALUE_ARRAY) {
    return xls_collect_basic_num(array, error, numbers, flags);
  }
  if (array->array->rows <= 0 || array->array->elements == nullptr) {
    return NO_ERROR;
  }
  // Widened before multiplying, so the product is not limited to 32 bits.
  const size_t count = static_cast<size_t>(array->array->rows) * array->array->columns;
  for (size_t i = 0; i < count; ++i) {
    const xls_basic_value_t& element = array->array->elements[i];
    if (element.type == XLS_VALUE_ARRAY) {
      continue;  // arrays never nest
    }
    const BrmResult rc = xls_collect_basic_num(&element, error, numbers, flags);
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  return NO_ERROR;
}

// Cuts only the far ends of the range and leaves its first row and column, so that block positions
// still count from the range's own corner. The ends are the furthest used on any of the sheets:
// rows 0 to 999 over two sheets used to rows 9 and 24 give 0 to 24.
cell_rect_t xls_range_block_rect(const xls_recalc_env* env, const xls_range_span& span) {
  if (env->used_area == nullptr) {
    return span.rect;
  }
  int32_t last_row = -1;
  int32_t last_column = -1;
  xls_sheet_t* sheet = span.first_sheet;
  for (int32_t s = 0; s < span.sheets; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    cell_rect_t used{-1, -1, -1, -1};
    env->used_area(env->read_cell_context, sheet, &used);
    last_row = std::max(last_row, used.last_row);
    last_column = std::max(last_column, used.last_column);
  }
  cell_rect_t rect = span.rect;
  rect.last_row = std::min(rect.last_row, last_row);
  rect.last_column = std::min(rect.last_column, last_column);
  return rect;
}

// Copies the range into one array, sheet by sheet, then by row, then by column: the value sits at
// (sheet * rows + row) * columns + column. With 3 rows and 2 columns, sheet 1, row 2, column 1 is
// element 11.
BrmResult xls_range_collect_basic_value(xls_value_t* error, const xls_range_ref_t* range, xls_basic_block* block,
                                        xls_recalc_env* env) {
  *block = xls_basic_block{};
  xls_range_span span{};
  BrmResult rc = xls_range_span_of(env, range, &span, error);
  if (rc != NO_ERROR) {
    return rc;
  }
  const cell_rect_t rect = xls_range_block_rect(env, span);
  const uint64_t rows = Extent(rect.first_row, rect.last_row);
  const uint64_t columns = Extent(rect.first_column, rect.last_column);
  const uint64_t total = rows * columns * static_cast<uint64_t>(span.sheets);
  if (total > kXlsMaxCollectedCells) {
    return NoMemory(error);
  }
  // Asks for at least one element, because calloc may return null for a size of zero and that
  // would pass for a lack of memory. Zeroed cells let the block be freed before all are read.
  auto* values = static_cast<xls_basic_value_t*>(std::calloc(total == 0 ? 1 : total, sizeof(xls_basic_value_t)));
  if (values == nullptr) {
    return NoMemory(error);
  }
  // Set before the reading starts, since xls_basic_block_free needs the sizes to release a partly
  // filled block.
  block->values = values;
  block->sheets = span.sheets;
  block->rows = static_cast<int32_t>(rows);
  block->columns = static_cast<int32_t>(columns);
  size_t at = 0;
  xls_sheet_t* sheet = span.first_sheet;
  for (int32_t s = 0; s < span.sheets; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    for (uint64_t r = 0; r < rows; ++r) {
      for (uint64_t c = 0; c < columns; ++c, ++at) {
        uint32_t kind = XLS_RECALC_MISSING;
        rc = xls_recalc_read_basic(env, sheet, rect.first_row + static_cast<int32_t>(r),
                                   rect.first_column + static_cast<int32_t>(c), &values[at], &kind);
        if (rc != NO_ERROR) {
          xls_basic_block_free(block);
          xls_value_error(error, rc == generalErrMemoryError ? BIFF_ERR_NO_MEMORY : BIFF_ERR_VALUE);
          return rc == generalErrMemoryError ? rc : sdmErrValue;
        }
        // A block holds no arrays: the cell takes a copy of the array's first element, or stays a
        // zeroed value if there is none.
        if (values[at].type == XLS_VALUE_ARRAY) {
          xls_basic_value_t first{};
          const xls_basic_value_t* element = xls_array_first_element(values[at]);
          if (element != nullptr && element->type != XLS_VALUE_ARRAY &&
              xls_copy_basic_value(&first, element) != NO_ERROR) {
            xls_basic_block_free(block);
            return NoMemory(error);
          }
          // The copy must be made before this, because the element belongs to the array being
          // freed. If copying fails, the array is still in its cell and goes with the block.
          xls_free_basic_value(&values[at]);
          values[at] = first;
        }
      }
    }
  }
  return NO_ERROR;
}

// Clears the block afterwards, so a second call finds null values and does nothing.
void xls_basic_block_free(xls_basic_block* block) {
  if (block->values != nullptr) {
    const size_t count = static_cast<size_t>(block->sheets) * static_cast<size_t>(block->rows) *
                         static_cast<size_t>(block->columns);
    for (size_t i = 0; i < count; ++i) {
      xls_free_basic_value(&block->values[i]);
    }
    std::free(block->values);
  }
  *block = xls_basic_block{};
}
