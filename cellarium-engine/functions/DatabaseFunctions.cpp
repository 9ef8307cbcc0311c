// DSUM, DAVERAGE, DCOUNT, DCOUNTA, DMAX, DMIN, DPRODUCT, DSTDEV, DSTDEVP, DVAR, DVARP and DGET: the
// criteria of a criteria range applied to the records of a database range.
#include "cellarium-engine/calc/Criteria.h"
#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"
#include "cellarium-engine/functions/StatKernels.h"

namespace {

using functions::SetError;

// The rows and their count are released together, so they must be set together. The initial null
// and 0 are what the destructor passes on when Prepare fails before parsing. A count of 0 after a
// successful parse has a meaning of its own, handled separately by RunDatabase and DGET.
struct ParsedCriteria {
  xls_database_criteria_t* rows = nullptr;
  uint32_t count = 0;
  ~ParsedCriteria() { xls_free_database_criteria(rows, count); }
};

// Steps shared by every database function: the ranges, the field column and the parsed criteria.
// Returns false with the error in result.
bool Prepare(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, bool field_required,
             int32_t* column, ParsedCriteria* criteria) {
  if (!functions::IsRange(args[0]) || !functions::IsRange(args[2])) {
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  xls_range_span database{};
  xls_range_span criteria_span{};
  // On failure the error is expected in result already, as result is handed to the call; the same
  // holds for the second range.
  if (xls_range_span_of(env, args[0].range, &database, result) != NO_ERROR ||
      xls_range_span_of(env, args[2].range, &criteria_span, result) != NO_ERROR) {
    return false;
  }
  const xls_value_t& field = args[1];
  // A field given as a range ends as null here and so as "#VALUE!". An array constant is refused
  // separately, even if ScalarOf finds a value in it.
  const xls_basic_value_t* basic = functions::IsRange(field) ? nullptr : functions::ScalarOf(field);
  if (basic == nullptr || (field.kind == XLS_KIND_CONSTANT && field.constant.type == XLS_VALUE_ARRAY)) {
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  if (basic->type == XLS_VALUE_ERROR) {
    SetError(result, basic->error);
    return false;
  }
  // An empty field argument is accepted by the functions that go through RunDatabase but not by
  // DGET. The row tests refuse a range of a single row: the first row holds the headings, so
  // nothing would be left below it.
  const bool no_field = basic->type == XLS_VALUE_EMPTY;
  if ((no_field && field_required) || database.rect.first_row == database.rect.last_row ||
      criteria_span.rect.first_row == criteria_span.rect.last_row) {
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  BrmResult rc = NO_ERROR;
  if (no_field) {
    // Without a field the column is clear only when the database has exactly one.
    if (database.rect.first_column != database.rect.last_column) {
      SetError(result, BIFF_ERR_VALUE);
      return false;
    }
    *column = database.rect.first_column;
  } else {
    rc = xls_find_col_of_field(args[0].range, &field, column, env);
  }
  // The column is a column of the sheet, not an offset into the database, which is why it is
  // compared with the bounds of the rectangle.
  if (rc == NO_ERROR && (*column < database.rect.first_column || *column > database.rect.last_column)) {
    SetError(result, BIFF_ERR_VALUE);
    return false;
  }
  if (rc == NO_ERROR) {
    rc = xls_parse_database_criteria(args[0].range, args[2].range, &criteria->rows, &criteria->count, env);
  }
  // One exit for a field that wasn't found and for criteria that failed to parse; the second step
  // is skipped once the first has failed, so rc holds the first error.
  if (rc != NO_ERROR) {
    SetError(result, functions::ErrorOfCode(rc));
    return false;
  }
  return true;
}

void RunDatabase(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, xls_stat_kernel kernel,
                 uint16_t flags) {
  int32_t column = 0;
  ParsedCriteria criteria;
  if (!Prepare(result, env, args, false, &column, &criteria)) {
    return;
  }
  // The list gathers the field's values from the matching records, and the kernel reduces them to
  // one number. The functions built on this differ only in their kernel and flags.
  functions::NumberList values;
  BrmResult rc = NO_ERROR;
  // With no parsed criteria the list stays empty and the kernel runs on zero values, so the
  // outcome for an empty list is the kernel's decision. DGET treats the same case differently and
  // returns the first record.
  if (criteria.count != 0) {
    rc = xls_database_find_values(args[0].range, column, criteria.rows, criteria.count, env, &values.list, flags);
  }
  double value = 0;
  if (rc == NO_ERROR) {
    rc = xls_stat_compute(kernel, values.list.data, values.list.count, &value);
  }
  if (rc != NO_ERROR) {
    SetError(result, functions::ErrorOfCode(rc));
    return;
  }
  functions::SetNumber(result, value);
}

// These flag sets go unchanged to xls_database_find_values and decide which values are collected.
// DCOUNT alone uses kOnlyNumbers and DCOUNTA alone kAllValues; the other callers of RunDatabase
// share kNumbers.
constexpr uint16_t kNumbers = 0x0309;
constexpr uint16_t kOnlyNumbers = 0x0249;
constexpr uint16_t kAllValues = 0x0282;

}  // namespace

void xls_func_dsum(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_SUM, kNumbers);
}
void xls_func_daverage(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_MEAN, kNumbers);
}
void xls_func_dcount(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_COUNT, kOnlyNumbers);
}
// The same kernel as DCOUNT; the difference between the two lies wholly in which values the flags
// let into the list.
void xls_func_dcounta(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_COUNT, kAllValues);
}
void xls_func_dmax(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_MAX, kNumbers);
}
void xls_func_dmin(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_MIN, kNumbers);
}
void xls_func_dproduct(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_PRODUCT, kNumbers);
}
void xls_func_dstdev(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_STDEV_SAMPLE, kNumbers);
}
void xls_func_dstdevp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_STDEV_POPULATION, kNumbers);
}
void xls_func_dvar(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_VAR_SAMPLE, kNumbers);
}
void xls_func_dvarp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  RunDatabase(result, env, args, XLS_STAT_VAR_POPULATION, kNumbers);
}

void xls_func_dget(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  int32_t column = 0;
  ParsedCriteria criteria;
  if (!Prepare(result, env, args, true, &column, &criteria)) {
    return;
  }
  xls_range_span database{};
  // The return code can be ignored because Prepare has already resolved this same range
  // successfully.
  xls_range_span_of(env, args[0].range, &database, result);
  bool found = false;
  xls_sheet_t* sheet = database.first_sheet;
  for (int32_t s = 0; s < database.sheets; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    // Records start below the heading row.
    const int32_t first = database.rect.first_row + 1;
    const cell_rect_t used = xls_range_clip_to_used(env, sheet, database.rect);
    // Without criteria the loop runs for exactly one row, the first record, even if that lies
    // outside the used area. With criteria, the rows after the used area are left out.
    const int32_t last = criteria.count == 0 ? first : used.last_row;
    for (int32_t row = first; row <= last; ++row) {
      if (criteria.count != 0 && !xls_database_match_criteria(env, sheet, row, criteria.rows, criteria.count)) {
        continue;
      }
      xls_basic_value_t value{};
      uint32_t kind = XLS_RECALC_MISSING;
      if (xls_recalc_read_basic(env, sheet, row, column, &value, &kind) != NO_ERROR) {
        xls_free_basic_value(&value);
        SetError(result, BIFF_ERR_FUNC_FAILED);
        return;
      }
      xls_value_t holder{};
      // The holder takes over the value read, so from here on freeing the holder releases it and
      // value must not be freed as well.
      holder.constant = value;
      const xls_basic_value_t* basic = functions::ScalarOf(holder);
      if (criteria.count == 0) {
        // No criteria: the field of the first record, whatever it holds.
        xls_free_value(result);
        // The basic pointer can point into the holder, so the copy has to be made before the
        // holder is freed.
        if (basic != nullptr && xls_copy_basic_value(&result->constant, basic) != NO_ERROR) {
          SetError(result, BIFF_ERR_NO_MEMORY);
        }
        xls_free_value(&holder);
        return;
      }
      // A matching record whose field is empty is passed over and doesn't count as a match, so it
      // can't cause the "#NUM!" for a second one.
      if (basic == nullptr || basic->type == XLS_VALUE_EMPTY) {
        xls_free_value(&holder);
        continue;
      }
      // The first value is already in result when a second turns up, and the error replaces it. If
      // rows 3 and 8 match and both are filled, the result is "#NUM!"; if the field in row 8 is
      // empty, it is the value of row 3.
      if (found) {
        xls_free_value(&holder);
        SetError(result, BIFF_ERR_NUM);
        return;
      }
      found = true;
      xls_free_value(result);
      if (xls_copy_basic_value(&result->constant, basic) != NO_ERROR) {
        xls_free_value(&holder);
        SetError(result, BIFF_ERR_NO_MEMORY);
        return;
      }
      xls_free_value(&holder);
    }
  }
  // No match, or matches with empty fields only, gives "#VALUE!".
  if (!found) {
    SetError(result, BIFF_ERR_VALUE);
  }
}
