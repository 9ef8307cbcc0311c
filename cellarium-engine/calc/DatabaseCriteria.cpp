// The criteria ranges and records of the database functions.
#include <cstdlib>

#include "cellarium-engine/calc/Criteria.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// The basic value of one cell of a sheet, empty when it is missing; a formula by its cached result.
struct CellRead {
  xls_basic_value_t value{};
  uint32_t kind = XLS_RECALC_MISSING;
  // value starts out value-initialized, so a CellRead that never read a cell can be destroyed too.
  ~CellRead() { xls_free_basic_value(&value); }
  BrmResult Read(const xls_recalc_env* env, xls_sheet_t* sheet, int32_t row, int32_t column) {
    // Frees the previous value first so that one object can read several cells; pointers from an
    // earlier Basic() are invalid afterwards.
    xls_free_basic_value(&value);
    return xls_recalc_read_basic(env, sheet, row, column, &value, &kind);
  }
  // An array cell counts by its first element.
  const xls_basic_value_t* Basic() const {
    if (value.type != XLS_VALUE_ARRAY) {
      return &value;
    }
    // The result points into value and must not outlive this object or its next Read. An array
    // without a first element is returned as it is.
    const xls_basic_value_t* first = xls_array_first_element(value);
    return first != nullptr ? first : &value;
  }
};

// The error value is local and dropped, so callers act on the returned code alone.
BrmResult Span(xls_recalc_env* env, const xls_range_ref_t* range, xls_range_span* span) {
  xls_value_t error{};
  return xls_range_span_of(env, range, span, &error);
}

// Booleans count as column numbers here too, so they are not looked up as heading text.
bool IsFieldNumber(const xls_basic_value_t& v) {
  return v.type == XLS_VALUE_INTEGER || v.type == XLS_VALUE_NUMBER || v.type == XLS_VALUE_BOOLEAN;
}

// Frees only the first count operands, then clears the row so that freeing it again does nothing.
void FreeRow(xls_database_criteria_t* row) {
  for (uint32_t i = 0; i < row->count; ++i) {
    xls_free_value(&row->tests[i].operand);
  }
  std::free(row->tests);
  *row = xls_database_criteria_t{};
}

// The criteria rows below the headings of one sheet of the criteria range.
BrmResult ParseRows(xls_recalc_env* env, xls_sheet_t* sheet, const cell_rect_t& rect, const int32_t* columns,
                    xls_database_criteria_t** rows, uint32_t* row_count) {
  // Both ends are inclusive: columns 2 to 4 give a width of 3. The columns array must hold as many
  // entries.
  const int32_t width = rect.last_column - rect.first_column + 1;
  // Starts below the heading row, so a range of one row adds no criteria rows.
  for (int32_t row = rect.first_row + 1; row <= rect.last_row; ++row) {
    xls_database_criteria_t parsed{};
    parsed.tests = static_cast<xls_criteria_test*>(std::calloc(static_cast<size_t>(width), sizeof(xls_criteria_test)));
    if (parsed.tests == nullptr) {
      return generalErrMemoryError;
    }
    for (int32_t i = 0; i < width; ++i) {
      CellRead cell;
      BrmResult rc = cell.Read(env, sheet, row, rect.first_column + i);
      xls_value_t criterion{};
      // A shallow copy: cell still owns the contents, so criterion is not freed and cell must live
      // until the parse is done.
      criterion.constant = *cell.Basic();
      xls_criteria_test& test = parsed.tests[parsed.count];
      if (rc == NO_ERROR) {
        // Column -1 turns off comparing, so the criterion is read as a condition of its own. The
        // final true lets a blank cell select everything, so a wholly blank row matches each
        // record.
        rc = xls_parse_criteria(&criterion, &test.predicate, &test.operand, env->locale, columns[i] != -1, true);
      }
      // count does not yet include the failing test, so FreeRow releases only the operands parsed
      // before it.
      if (rc != NO_ERROR) {
        FreeRow(&parsed);
        return rc;
      }
      test.column = columns[i];
      ++parsed.count;
    }
    auto* grown = static_cast<xls_database_criteria_t*>(
        std::realloc(*rows, (static_cast<size_t>(*row_count) + 1) * sizeof(xls_database_criteria_t)));
    // A failed realloc leaves the old block in *rows, so the caller can still free the earlier
    // rows; only the new one is released here.
    if (grown == nullptr) {
      FreeRow(&parsed);
      return generalErrMemoryError;
    }
    *rows = grown;
    (*rows)[(*row_count)++] = parsed;
  }
  return NO_ERROR;
}

}  // namespace

BrmResult xls_find_col_of_field(const xls_range_ref_t* database, const xls_value_t* field, int32_t* column,
                                xls_recalc_env* env) {
  *column = -1;
  xls_range_span span{};
  BrmResult rc = Span(env, database, &span);
  if (rc != NO_ERROR) {
    return rc;
  }
  const xls_basic_value_t* basic = nullptr;
  // A number is a 1-based position: with the database starting at column 3, field 2 gives 3 + 2 -
  // 1 = 4. No heading is read on this path.
  if (xls_basic_value(field, &basic) == NO_ERROR && IsFieldNumber(*basic)) {
    *column = span.rect.first_column + static_cast<int32_t>(xls_basic_value_tolong(basic)) - 1;
    return NO_ERROR;
  }
  unsigned short* name = xls_value_tostring(field, env->locale);
  if (name == nullptr) {
    return generalErrMemoryError;
  }
  xls_sheet_t* sheet = span.first_sheet;
  // Stops at the first match, so with duplicate headings the leftmost on the earliest sheet wins.
  // No match leaves *column at -1 with NO_ERROR, which callers must check for.
  for (int32_t s = 0; s < span.sheets && *column < 0 && rc == NO_ERROR; ++s) {
    for (int32_t c = span.rect.first_column; c <= span.rect.last_column && *column < 0; ++c) {
      CellRead cell;
      rc = cell.Read(env, sheet, span.rect.first_row, c);
      if (rc != NO_ERROR) {
        break;
      }
      const xls_basic_value_t* heading = cell.Basic();
      if (heading->type == XLS_VALUE_TEXT && ucs2_cmpi(heading->text, name) == 0) {
        *column = c;
      }
    }
    sheet = xls_range_sheet_after(env, sheet, 1);
  }
  std::free(name);
  return rc;
}

BrmResult xls_parse_database_criteria(const xls_range_ref_t* database, const xls_range_ref_t* criteria,
                                      xls_database_criteria_t** rows, uint32_t* row_count, xls_recalc_env* env) {
  *rows = nullptr;
  *row_count = 0;
  xls_range_span span{};
  BrmResult rc = Span(env, criteria, &span);
  if (rc != NO_ERROR) {
    return rc;
  }
  const int32_t width = span.rect.last_column - span.rect.first_column + 1;
  // One array serves all sheets of the criteria range; its entries are rewritten from each sheet's
  // own headings before that sheet's rows are parsed.
  auto* columns = static_cast<int32_t*>(std::calloc(static_cast<size_t>(width), sizeof(int32_t)));
  if (columns == nullptr) {
    return generalErrMemoryError;
  }
  xls_sheet_t* sheet = span.first_sheet;
  for (int32_t s = 0; s < span.sheets && rc == NO_ERROR; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    for (int32_t i = 0; i < width && rc == NO_ERROR; ++i) {
      CellRead heading;
      rc = heading.Read(env, sheet, span.rect.first_row, span.rect.first_column + i);
      // Clears what the previous sheet left. A heading that matches no database column also ends
      // at -1 and is then treated like an empty one.
      columns[i] = -1;
      if (rc == NO_ERROR && heading.Basic()->type != XLS_VALUE_EMPTY) {
        xls_value_t field{};
        field.constant = *heading.Basic();
        rc = xls_find_col_of_field(database, &field, &columns[i], env);
      }
    }
    if (rc == NO_ERROR) {
      // Rows of later sheets are appended to the same list, so they are further alternatives to
      // the earlier ones.
      rc = ParseRows(env, sheet, span.rect, columns, rows, row_count);
    }
  }
  // The tests hold their own copies of the column numbers, so the array is no longer needed.
  std::free(columns);
  return rc;
}

// With no criteria rows the loop does not run and no record matches.
bool xls_database_match_criteria(xls_recalc_env* env, xls_sheet_t* sheet, int32_t row,
                                 const xls_database_criteria_t* rows, uint32_t row_count) {
  for (uint32_t r = 0; r < row_count; ++r) {
    bool all = true;
    for (uint32_t t = 0; t < rows[r].count && all; ++t) {
      const xls_criteria_test& test = rows[r].tests[t];
      CellRead cell;
      // Without a column nothing is read and the predicate gets the value-initialized cell. A
      // failed read rejects the record at once, without trying the remaining rows.
      if (test.column >= 0 && cell.Read(env, sheet, row, test.column) != NO_ERROR) {
        return false;
      }
      all = test.predicate(cell.Basic(), &test.operand);
    }
    if (all) {
      return true;
    }
  }
  return false;
}

BrmResult xls_database_find_values(const xls_range_ref_t* database, int32_t column,
                                   const xls_database_criteria_t* rows, uint32_t row_count, xls_recalc_env* env,
                                   xls_num_list* numbers, uint16_t flags) {
  xls_range_span span{};
  BrmResult rc = Span(env, database, &span);
  xls_sheet_t* sheet = span.first_sheet;
  for (int32_t s = 0; s < span.sheets && rc == NO_ERROR; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    const cell_rect_t used = xls_range_clip_to_used(env, sheet, span.rect);
    // An inverted clip means there is nothing to visit; falling back to the heading row keeps the
    // loop below from running.
    const int32_t last_row = used.last_row < used.first_row ? span.rect.first_row : used.last_row;
    for (int32_t row = span.rect.first_row + 1; row <= last_row && rc == NO_ERROR; ++row) {
      if (!xls_database_match_criteria(env, sheet, row, rows, row_count)) {
        continue;
      }
      CellRead cell;
      rc = cell.Read(env, sheet, row, column);
      if (rc != NO_ERROR) {
        break;
      }
      const xls_basic_value_t* value = cell.Basic();
      // Each flag drops one type of value. A type whose flag is not set is still pushed, as
      // whatever xls_basic_value_todouble makes of it.
      const bool skipped = (value->type == XLS_VALUE_EMPTY && (flags & XLS_COLLECT_SKIP_EMPTY) != 0) ||
                           (value->type == XLS_VALUE_TEXT && (flags & XLS_COLLECT_SKIP_TEXT) != 0) ||
                           (value->type == XLS_VALUE_BOOLEAN && (flags & XLS_COLLECT_SKIP_BOOL) != 0) ||
                           (value->type == XLS_VALUE_ERROR && (flags & XLS_COLLECT_SKIP_ERROR) != 0);
      if (!skipped) {
        rc = xls_num_list_push(numbers, xls_basic_value_todouble(value));
      }
    }
  }
  return rc;
}

void xls_free_database_criteria(xls_database_criteria_t* rows, uint32_t row_count) {
  // xls_parse_database_criteria leaves the pointer null if it fails before the first row is
  // stored, so callers can free without checking.
  if (rows == nullptr) {
    return;
  }
  for (uint32_t r = 0; r < row_count; ++r) {
    FreeRow(&rows[r]);
  }
  std::free(rows);
}
