// COUNTIF, SUMIF and COUNTBLANK.
#include "cellarium-engine/calc/Criteria.h"
#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"

namespace {

using functions::SetError;

// A parsed criterion, released with the scope.
struct Criterion {
  // Both members are filled in place by ParseCriterion and then read together for each tested
  // cell: predicate does the comparing and operand is what it compares with. The struct is passed
  // by pointer because a member-wise copy would have its destructor free the same operand a second
  // time.
  xls_criteria_predicate_t predicate = nullptr;
  xls_value_t operand{};
  ~Criterion() { xls_free_value(&operand); }
};

// Parses the criterion argument (a range by the cell it selects for the formula's row).
bool ParseCriterion(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, Criterion* out) {
  // The holder starts zeroed so that the one xls_free_value below serves both cases: a criterion
  // read from a cell, and one given directly, where the holder stays unused.
  xls_value_t holder{};
  const xls_value_t* criterion = &arg;
  if (functions::IsRange(arg)) {
    bool missing = false;
    // Nothing is written to result on this path, so SelectedCell must have left the error there.
    // The missing flag isn't looked at: a position holding no cell is parsed as whatever the
    // holder contains.
    if (!functions::SelectedCell(result, env, arg.range, &holder, &missing)) {
      return false;
    }
    criterion = &holder;
  }
  const BrmResult rc = xls_parse_criteria(criterion, &out->predicate, &out->operand, env->locale, true, false);
  // This must come after the parse, since criterion may point at the holder. The callers work from
  // predicate and operand alone.
  xls_free_value(&holder);
  if (rc != NO_ERROR) {
    SetError(result, BIFF_ERR_NO_MEMORY);
    return false;
  }
  return true;
}

// A stored cell is blank when its value (an array by its first element) is empty or an empty text.
bool IsBlank(const xls_basic_value_t& v) {
  // An array without elements stays on the value itself, whose type is neither empty nor text, so
  // it counts as filled. A text of one space is filled too; no trimming takes place.
  const xls_basic_value_t* value = &v;
  if (v.type == XLS_VALUE_ARRAY && v.array->rows > 0 && v.array->columns > 0 && v.array->elements != nullptr) {
    value = &v.array->elements[0];
  }
  return value->type == XLS_VALUE_EMPTY ||
         (value->type == XLS_VALUE_TEXT && (value->text == nullptr || value->text[0] == 0));
}

// Adds a taken value of SUMIF: numbers are added, an error ends the sum, everything else is passed over.
BrmResult Take(xls_value_t* result, const xls_basic_value_t& v, double* sum) {
  // Returning a code other than NO_ERROR is what stops the callers' loops after an error value,
  // with that error already in result. Texts and booleans fall to the default and leave the sum as
  // it was.
  switch (v.type) {
    case XLS_VALUE_INTEGER:
    case XLS_VALUE_NUMBER: *sum += xls_basic_value_todouble(&v); return NO_ERROR;
    case XLS_VALUE_ERROR: SetError(result, v.error); return sdmErrError;
    default: return NO_ERROR;
  }
}

// The cell of the sum range at the visited cell's offset: on the visited cell's sheet, or the sum
// range's last sheet when that comes first.
BrmResult TakeFromSumRange(xls_value_t* result, xls_recalc_env* env, const xls_range_span& range,
                           const xls_range_span& sum_range, const xls_range_cell& cell, int32_t sheet_index,
                           double* sum) {
  // Only the top-left corner of the sum range matters here, not its size. With a range starting at
  // row 2 and a sum range starting at row 10, the cell in row 5 is paired with row 10 + (5 - 2) =
  // 13, even if the sum range ends at row 11.
  const int32_t row = sum_range.rect.first_row + (cell.row - range.rect.first_row);
  const int32_t column = sum_range.rect.first_column + (cell.column - range.rect.first_column);
  const int32_t step = sheet_index < sum_range.sheets ? sheet_index : sum_range.sheets - 1;
  xls_sheet_t* sheet = step < 0 ? nullptr : xls_range_sheet_after(env, sum_range.first_sheet, step);
  // A position pushed past the last row (65535) or column (255) by the offset adds nothing and
  // isn't an error.
  if (sheet == nullptr || row > 0xFFFF || column > 0xFF) {
    return NO_ERROR;
  }
  xls_basic_value_t value{};
  uint32_t kind = XLS_RECALC_MISSING;
  BrmResult rc = xls_recalc_read_basic(env, sheet, row, column, &value, &kind);
  if (rc != NO_ERROR) {
    SetError(result, BIFF_ERR_FUNC_FAILED);
  } else {
    rc = Take(result, value, sum);
  }
  // Freed on both paths, and only after Take has read the value.
  xls_free_basic_value(&value);
  return rc;
}

// Positions of the range on all its sheets, stored or not.
double Positions(const xls_range_span& span) {
  // The first operand is made a double so that the whole product is computed in doubles: 65536
  // rows by 256 columns on 128 sheets is 2^31 positions, one more than an int32_t holds.
  return (static_cast<double>(span.rect.last_row) - span.rect.first_row + 1) *
         (static_cast<double>(span.rect.last_column) - span.rect.first_column + 1) * span.sheets;
}

// Takes, for each position of the range that holds no cell, the sum range's cell at its offset. Only
// the part of the sum range its sheet stores can hold a number, so only that part is visited.
BrmResult TakeForMissingCells(xls_value_t* result, xls_recalc_env* env, const xls_range_span& range,
                              const xls_range_span& sum_range, double* sum) {
  // The counterpart of xls_range_each_cell, which visits stored cells only: together they take
  // each position of the range once. The walk runs over the sum range's side and maps back to the
  // tested range by subtracting down and across.
  xls_sheet_t* sheet = range.first_sheet;
  BrmResult rc = NO_ERROR;
  for (int32_t s = 0; rc == NO_ERROR && s < range.sheets; ++s, sheet = xls_range_sheet_after(env, sheet, 1)) {
    const int32_t step = s < sum_range.sheets ? s : sum_range.sheets - 1;
    xls_sheet_t* sum_sheet = step < 0 ? nullptr : xls_range_sheet_after(env, sum_range.first_sheet, step);
    if (sheet == nullptr || sum_sheet == nullptr) {
      continue;
    }
    const int32_t down = sum_range.rect.first_row - range.rect.first_row;
    const int32_t across = sum_range.rect.first_column - range.rect.first_column;
    // The tested range's size laid at the sum range's corner. For rows 0 to 9 and a sum range
    // starting at row 5, down is 5 and the shifted rows are 5 to 14; sum row 7 then belongs to
    // tested row 2.
    const cell_rect_t shifted{range.rect.first_row + down, range.rect.first_column + across,
                              range.rect.last_row + down, range.rect.last_column + across};
    const cell_rect_t stored = xls_range_clip_to_used(env, sum_sheet, shifted);
    for (int32_t row = stored.first_row; rc == NO_ERROR && row <= stored.last_row; ++row) {
      for (int32_t column = stored.first_column; rc == NO_ERROR && column <= stored.last_column; ++column) {
        xls_basic_value_t value{};
        uint32_t kind = XLS_RECALC_MISSING;
        // This reads the tested cell only to learn through kind whether one is stored there, so
        // the value can be freed at once.
        rc = xls_recalc_read_basic(env, sheet, row - down, column - across, &value, &kind);
        xls_free_basic_value(&value);
        if (rc != NO_ERROR) {
          SetError(result, BIFF_ERR_FUNC_FAILED);
        } else if (kind == XLS_RECALC_MISSING) {
          // The null value does no harm because TakeFromSumRange uses just the row and column of
          // the cell; the sheet is given by the index s.
          const xls_range_cell cell{sheet, row - down, column - across, kind, nullptr};
          rc = TakeFromSumRange(result, env, range, sum_range, cell, s, sum);
        }
      }
    }
  }
  return rc;
}

}  // namespace

void xls_func_countif(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  if (!functions::IsRange(args[0])) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  Criterion criterion;
  if (!ParseCriterion(result, env, args[1], &criterion)) {
    return;
  }
  double counted = 0;
  double stored = 0;
  // The callback sees stored cells only, so it also counts them; the positions without a cell are
  // settled afterwards by subtraction.
  const BrmResult rc = xls_range_each_cell(env, args[0].range, result, [&](const xls_range_cell& cell) {
    counted += criterion.predicate(cell.value, &criterion.operand) ? 1 : 0;
    ++stored;
    return NO_ERROR;
  });
  if (rc != NO_ERROR) {
    SetError(result, rc == sdmErrRef ? BIFF_ERR_REF : BIFF_ERR_FUNC_FAILED);
    return;
  }
  xls_range_span span{};
  if (xls_criteria_selects_empty(criterion.predicate, &criterion.operand) &&
      xls_range_span_of(env, args[0].range, &span, result) == NO_ERROR) {
    // Positions without a cell match as a block. With 10 positions, 4 of them stored and 1 of
    // those matching, the count becomes 1 + (10 - 4) = 7.
    counted += Positions(span) - stored;
  }
  functions::SetWhole(result, counted);
}

void xls_func_sumif(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  if (functions::IsArrayConstant(args[0]) || (count > 2 && functions::IsArrayConstant(args[2]))) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  Criterion criterion;
  if (!ParseCriterion(result, env, args[1], &criterion)) {
    return;
  }
  // Null means that the tested values themselves are summed. The branches below tell three cases
  // apart: no sum argument, a sum range, and a single sum value.
  const xls_value_t* sum_arg = count > 2 ? &args[2] : nullptr;
  xls_range_span sum_span{};
  if (sum_arg != nullptr && functions::IsRange(*sum_arg) &&
      xls_range_span_of(env, sum_arg->range, &sum_span, result) != NO_ERROR) {
    return;
  }
  double sum = 0;
  BrmResult rc = NO_ERROR;
  if (!functions::IsRange(args[0])) {
    const xls_basic_value_t* tested = functions::ScalarOf(args[0]);
    if (tested == nullptr) {
      SetError(result, BIFF_ERR_FUNC_FAILED);
      return;
    }
    if (criterion.predicate(tested, &criterion.operand)) {
      if (sum_arg == nullptr) {
        rc = Take(result, *tested, &sum);
      } else if (functions::IsRange(*sum_arg)) {
        // Passing the sum range as both ranges makes the offset zero, so a single tested value
        // that matches takes the sum range's top-left cell on its first sheet.
        const xls_range_cell corner{nullptr, sum_span.rect.first_row, sum_span.rect.first_column, 0, nullptr};
        rc = TakeFromSumRange(result, env, sum_span, sum_span, corner, 0, &sum);
      } else if (const xls_basic_value_t* single = functions::ScalarOf(*sum_arg)) {
        rc = Take(result, *single, &sum);
      }
    }
  } else {
    xls_range_span span{};
    bool corner_stored = false;
    rc = xls_range_span_of(env, args[0].range, &span, result);
    if (rc == NO_ERROR) {
      rc = xls_range_each_cell(env, args[0].range, result, [&](const xls_range_cell& cell) {
        const bool corner =
            cell.row == span.rect.first_row && cell.column == span.rect.first_column && cell.sheet == span.first_sheet;
        // Recorded before the predicate runs, so that a stored corner that doesn't match isn't
        // mistaken below for a position holding no cell.
        corner_stored = corner_stored || corner;
        if (!criterion.predicate(cell.value, &criterion.operand)) {
          return NO_ERROR;
        }
        if (sum_arg == nullptr) {
          return Take(result, *cell.value, &sum);
        }
        if (functions::IsRange(*sum_arg)) {
          // The index of the visited sheet within the tested range is found by walking from its
          // first sheet; TakeFromSumRange uses it to pick the sheet at the same step of the sum
          // range.
          int32_t sheet_index = 0;
          for (xls_sheet_t* s = span.first_sheet; s != nullptr && s != cell.sheet;
               s = xls_range_sheet_after(env, s, 1)) {
            ++sheet_index;
          }
          return TakeFromSumRange(result, env, span, sum_span, cell, sheet_index, &sum);
        }
        // A single sum value: only the range's top-left cell is tested.
        if (corner) {
          const xls_basic_value_t* single = functions::ScalarOf(*sum_arg);
          return single == nullptr ? NO_ERROR : Take(result, *single, &sum);
        }
        return NO_ERROR;
      });
    }
    const bool selects_empty = xls_criteria_selects_empty(criterion.predicate, &criterion.operand);
    // The stored cells have been handled by the callback; this adds the sum cells that lie
    // opposite positions without a cell, which matter only if the criterion accepts empty cells.
    if (rc == NO_ERROR && sum_arg != nullptr && functions::IsRange(*sum_arg) && selects_empty) {
      rc = TakeForMissingCells(result, env, span, sum_span, &sum);
    }
    // A criterion that selects empty cells selects a top-left position holding no cell too, as it
    // does for a sum range.
    if (rc == NO_ERROR && sum_arg != nullptr && !functions::IsRange(*sum_arg) && selects_empty && !corner_stored) {
      const xls_basic_value_t* single = functions::ScalarOf(*sum_arg);
      rc = single == nullptr ? NO_ERROR : Take(result, *single, &sum);
    }
  }
  if (rc != NO_ERROR) {
    // An error value met in the sum and a bad reference keep their own codes; all other failures
    // are reported under one common code.
    functions::FailWith(result, rc == sdmErrError || rc == sdmErrRef ? rc : BrmResult{0x073700FF});
    return;
  }
  functions::SetNumber(result, sum);
}

void xls_func_countblank(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  // A value that isn't a range gives 1 or 0, and one that ScalarOf can't reduce to a basic value
  // counts as not blank.
  if (!functions::IsRange(args[0])) {
    const xls_basic_value_t* basic = functions::ScalarOf(args[0]);
    xls_value_long(result, basic != nullptr && IsBlank(*basic) ? 1 : 0);
    return;
  }
  xls_range_span span{};
  if (xls_range_span_of(env, args[0].range, &span, result) != NO_ERROR) {
    return;
  }
  const double positions = Positions(span);
  double filled = 0;
  const BrmResult rc = xls_range_each_cell(env, args[0].range, result, [&](const xls_range_cell& cell) {
    // Filled cells are counted rather than blank ones, because positions without a cell are blank
    // but aren't visited. With 10 positions and 6 stored cells, 2 of them empty texts, filled is 4
    // and the result 6.
    filled += IsBlank(*cell.value) ? 0 : 1;
    return NO_ERROR;
  });
  if (rc != NO_ERROR) {
    functions::FailWith(result, rc);
    return;
  }
  functions::SetWhole(result, positions - filled);
}
