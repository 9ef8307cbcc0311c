/*
 * Refreshes the values cached in chart series from worksheet cells, and converts a data range from
 * and to text. In a refresh, cel_chart_update_values takes the formula of a role, checks it with
 * Valid, erases the old values and lets Walk descend the expression tree. The constants and cell
 * references it meets go through add_value_to_chart, where AddRange splits ranges into cells and
 * AddBasic stores single values in the role's data block or as the series title. Checking has to
 * come before erasing, so that a formula that cannot be used leaves the previous values in place.
 * Limits on name depth, leaves visited and values cached bound the work, and reaching one ends the
 * reading quietly, without an error.
 */
#include "cellarium-engine/chart/ChartValues.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/ExprEval.h"
#include "cellarium-engine/calc/NameWalk.h"
#include "cellarium-engine/calc/ParserWorkbookModel.h"
#include "cellarium-engine/calc/TextReference.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"

namespace {

// XLS_SHEET_DELETED is a marker compared by address. A null sheet is not deleted: for a cell
// reference it stands for the sheet being read.
bool Deleted(const xls_sheet_t* sheet) { return sheet == XLS_SHEET_DELETED; }

// Checks the tree recursively, and one invalid operand makes the whole formula invalid. The depth
// grows only on entering an array or a name, since those switch to another packed expression;
// operators and function parameters stay at the same depth.
bool Valid(const xls_packed_expr_t* formula, const xls_expr_t* node, uint32_t depth, xls_name_walk* names) {
  if (formula == nullptr || node == nullptr || depth > kExprEvalMaxNameDepth) return false;
  const uint32_t op = expr_op(node);
  if (expr_is_binary_op(op)) {
    return Valid(formula, expr_binary_left(formula, node), depth, names) &&
           Valid(formula, expr_binary_right(formula, node), depth, names);
  }
  if (expr_is_unary_op(op)) return Valid(formula, expr_unary(formula, node), depth, names);
  switch (op) {
    case EXPR_OP_FUNC:
      for (int32_t i = 0; i < expr_func_param_count(node); ++i) {
        if (!Valid(formula, expr_func_param(formula, node, i), depth, names)) return false;
      }
      return true;
    case EXPR_OP_CONSTANT: {
      // Only a range constant can supply series data. A plain number or text is refused, so a
      // formula such as A1+5 is invalid as a whole because its right operand is.
      if (node->constant.kind != XLS_KIND_RANGE || node->constant.range == nullptr) return false;
      const xls_range_ref_t& range = *node->constant.range;
      return !Deleted(range.first.sheet) && !Deleted(range.second.sheet);
    }
    case EXPR_OP_CELLREF: return !Deleted(node->cellref.sheet);
    case EXPR_OP_ARRAY: {
      // An array carries its own packed expression, so its nodes must be looked up in that one and
      // not in the enclosing formula.
      const xls_packed_expr_t* own = &node->array->expr;
      return Valid(own, expr_root_expr(own), depth + 1, names);
    }
    case EXPR_OP_NAME:
    case EXPR_OP_EXTERN_NAME: {
      const xls_expr_named_t* named = op == EXPR_OP_NAME ? node->name.named : node->extern_name.named;
      if (named == nullptr || named->expr.count == 0 || (named->expr.flags & EXPR_PACKED_UNPARSED_TEXT) != 0) {
        return false;
      }
      // A name found valid once is valid wherever it is used; a name met again inside itself names
      // itself: as invalid as evaluation finds it.
      if (names->Finished(&named->expr)) return true;
      if (!names->Enter(&named->expr)) return false;
      const bool valid = Valid(&named->expr, expr_root_expr(&named->expr), depth + 1, names);
      // The name is closed the same way whether or not it was valid. That does not let an invalid
      // name pass later, because a false result goes straight up through the operators, functions,
      // arrays and names around it, and nothing more is checked in this call.
      names->Leave(&named->expr, false);
      return valid;
    }
    // Other node kinds do not spoil a formula; Walk passes over them without adding a value.
    default: return true;
  }
}

// Values already cached for the role: a refresh stops adding at kChartMaxCachedValues.
uint32_t Cached(const cel_chart_series_t* series, uint16_t role) {
  // A title is replaced and not collected, so the label role never counts as full.
  if (role == CHART_ROLE_LABEL) return 0;
  const cel_chart_data_t* data = find_data_from_role(series, role);
  return data != nullptr ? data->values.count : 0;
}

// Takes over the contents of copy and frees them on each path, so the caller must not use or free
// them afterwards.
BrmResult AddBasic(cel_chart_t* chart, cel_chart_series_t* series, uint16_t role, xls_basic_value_t* copy) {
  if (role == CHART_ROLE_LABEL) {
    // Each label value replaces the one before it, so a title formula over A1:A3 ends with the
    // text of A3. The old text must come from malloc or be null.
    std::free(series->title.text);
    series->title.text = xls_basic_value_tostring(copy, nullptr);
    xls_free_basic_value(copy);
    return series->title.text != nullptr ? NO_ERROR : generalErrMemoryError;
  }
  BrmResult rc = NO_ERROR;
  // A value beyond the limit is dropped and NO_ERROR returned, so an oversized range gives a
  // shortened series and not a failed refresh.
  if (Cached(series, role) < kChartMaxCachedValues) {
    cel_chart_data_t* data = find_data_from_role(series, role);
    if (data == nullptr) data = add_data_role(series, role);
    rc = data != nullptr ? cel_chart_data_append(data, copy) : generalErrMemoryError;
    // One text value among the X values is enough to mark the categories as text. Scatter charts
    // are left out, and nothing here clears the mark again.
    if (rc == NO_ERROR && role == CHART_ROLE_X && copy->type == XLS_VALUE_TEXT && chart->family != CHART_FAMILY_SCATTER) {
      series->text_categories = 1;
    }
  }
  xls_free_basic_value(copy);
  return rc;
}

// Sets a data block's growth step for one range and puts the old one back.
struct GrowthStep {
  explicit GrowthStep(cel_chart_data_t* block) : data(block), saved(block != nullptr ? block->values.step : 0) {}
  ~GrowthStep() {
    if (data != nullptr) data->values.step = saved;
  }
  // Null when there is no block to adjust. AddRange may fill in data and saved after construction,
  // and must set both, since the destructor writes saved back to whatever block data then points
  // to.
  cel_chart_data_t* data;
  uint32_t saved;
};

// Every cell of a range, column by column, over its sheets; an empty cell adds an empty value.
BrmResult AddRange(xls_file* file, xls_sheet_t* sheet, cel_chart_t* chart, const xls_range_ref_t& range,
                   cel_chart_series_t* series, uint16_t role) {
  if (Deleted(range.first.sheet) || Deleted(range.second.sheet)) return NO_ERROR;
  xls_sheet_t* first_sheet = nullptr;
  xls_sheet_t* last_sheet = nullptr;
  cell_rect_t rect{};
  // Relative parts of the range are resolved from cell 0,0.
  range.expr_range_abs_rect(sheet, cell_t{0, 0}, &first_sheet, &last_sheet, &rect);
  const int32_t first = xls_sheet_index(file, first_sheet);
  const int32_t last = xls_sheet_index(file, last_sheet);
  // A first sheet without a valid index, or sheets in reverse order, add nothing and are not an
  // error.
  if (first < 0 || last < first) return NO_ERROR;
  // The block grows once for the whole range, not ten values at a time.
  GrowthStep step(role == CHART_ROLE_LABEL ? nullptr : find_data_from_role(series, role));
  // The role has no block yet. It is created before the first cell is read so that its growth step
  // can be raised too, and its own step is saved for the destructor.
  if (role != CHART_ROLE_LABEL && step.data == nullptr) {
    step.data = add_data_role(series, role);
    if (step.data == nullptr) return generalErrMemoryError;
    step.saved = step.data->values.step;
  }
  if (step.data != nullptr) {
    // Counted in 64 bits, because rows times columns times sheets can exceed 32 bits.
    const uint64_t cells = uint64_t(last - first + 1) * uint64_t(rect.last_column - rect.first_column + 1) *
                           uint64_t(rect.last_row - rect.first_row + 1);
    // The step becomes the cell count, held to the room left in the role and never below the old
    // step. With a step of 10 and an empty block, 3000 cells give 3000 and 4 cells leave 10; with
    // 65000 values already held, 3000 cells give only the 536 that still fit.
    step.data->values.step = static_cast<uint32_t>(std::max<uint64_t>(
        step.saved, std::min<uint64_t>(cells, kChartMaxCachedValues - std::min(kChartMaxCachedValues, step.data->values.count))));
  }
  uint32_t reads = 0;
  for (int32_t s = first; s <= last && uint32_t(s) < xls_sheet_count(file); ++s) {
    xls_sheet_t* on = xls_sheet_handle(file, s);
    for (int32_t column = rect.first_column; column <= rect.last_column; ++column) {
      for (int32_t row = rect.first_row; row <= rect.last_row; ++row) {
        // Two limits are needed: Cached stops a role that is full, while reads bounds the label
        // role, for which Cached is always 0. Cells beyond the limit are skipped without an error.
        if (++reads > kChartMaxCachedValues || Cached(series, role) >= kChartMaxCachedValues) return NO_ERROR;
        auto_value_t cell{};
        BrmResult rc = xls_get_cell_value(on, uint32_t(column), uint32_t(row), &cell);
        if (rc != NO_ERROR) return rc;
        if (cell.cell != nullptr) {
          rc = add_value_to_chart(file, on, chart, &cell.cell->value, series, role);
        } else {
          // The empty value holds the cell's place, so that later values keep their position in
          // the series.
          xls_basic_value_t empty{};
          rc = AddBasic(chart, series, role, &empty);
        }
        // Released before rc is checked, so a failed add does not leave the cell value held.
        auto_value_release(&cell);
        if (rc != NO_ERROR) return rc;
      }
    }
  }
  return NO_ERROR;
}

// While one value is added: a block that values reach one at a time, as many times as names are
// used, grows by as many values as it holds (up to what the role caches), not ten at a time.
struct Doubling : GrowthStep {
  Doubling(cel_chart_series_t* series, uint16_t role)
      : GrowthStep(role == CHART_ROLE_LABEL ? nullptr : find_data_from_role(series, role)) {
    // Without a block there is no step to raise yet; the add below creates the block with its own
    // default.
    if (data == nullptr) return;
    // Taking the smaller of limit and count first keeps the subtraction from wrapping. With a
    // saved step of 10, a block of 4 values keeps 10, one of 40 grows by 40, and one of 40000
    // grows by the 25536 that are left.
    const uint32_t room = kChartMaxCachedValues - std::min(kChartMaxCachedValues, data->values.count);
    data->values.step = std::max(saved, std::min(data->values.count, room));
  }
};

// The state of one walk over a role's formula: the names met, and how many more values and cell
// references it may still look at. Names used many times (N1 = N2+N2, N2 = N3+N3, ...) are walked
// as often as they are used, as each use adds its values again, but never beyond what a role can
// cache; a name whose walk looked at no value adds nothing and is not walked again.
struct WalkState {
  xls_name_walk names;
  // Counts constants and references, not cells: a range constant uses up one however many cells it
  // covers, and AddRange has its own limit for those.
  uint32_t leaves = kChartMaxCachedValues;
};

// Collects operands from left to right and computes nothing: for A1+B1 the series gets the value
// of A1 and then that of B1, not their sum. Too great a depth or no leaves left ends the walk with
// NO_ERROR, keeping what was added so far.
BrmResult Walk(cel_chart_t* chart, xls_sheet_t* sheet, const xls_packed_expr_t* formula, const xls_expr_t* node,
               cel_chart_series_t* series, uint16_t role, uint32_t depth, WalkState* state) {
  if (formula == nullptr || node == nullptr || depth > kExprEvalMaxNameDepth || state->leaves == 0) return NO_ERROR;
  const uint32_t op = expr_op(node);
  if (expr_is_binary_op(op)) {
    BrmResult rc = Walk(chart, sheet, formula, expr_binary_left(formula, node), series, role, depth, state);
    if (rc != NO_ERROR) return rc;
    return Walk(chart, sheet, formula, expr_binary_right(formula, node), series, role, depth, state);
  }
  if (expr_is_unary_op(op)) return Walk(chart, sheet, formula, expr_unary(formula, node), series, role, depth, state);
  switch (op) {
    case EXPR_OP_FUNC:
      for (int32_t i = 0; i < expr_func_param_count(node); ++i) {
        BrmResult rc = Walk(chart, sheet, formula, expr_func_param(formula, node, i), series, role, depth, state);
        if (rc != NO_ERROR) return rc;
      }
      return NO_ERROR;
    case EXPR_OP_ARRAY:
      return Walk(chart, sheet, &node->array->expr, expr_root_expr(&node->array->expr), series, role, depth + 1,
                  state);
    case EXPR_OP_NAME:
    case EXPR_OP_EXTERN_NAME: {
      const xls_expr_named_t* named = op == EXPR_OP_NAME ? node->name.named : node->extern_name.named;
      if (named == nullptr || (named->expr.flags & EXPR_PACKED_UNPARSED_TEXT) != 0) return NO_ERROR;
      // Enter refuses a name that is already being walked, which stops a name that refers to
      // itself, and one already known to add nothing.
      if (!state->names.Enter(&named->expr)) return NO_ERROR;
      const uint32_t leaves = state->leaves;
      const BrmResult rc =
          Walk(chart, sheet, &named->expr, expr_root_expr(&named->expr), series, role, depth + 1, state);
      // The leaf count only goes down, so a difference means that the name reached at least one
      // value and has to be walked again at its next use. An unchanged count closes it for the
      // rest of this walk.
      state->names.Leave(&named->expr, state->leaves != leaves);
      return rc;
    }
    case EXPR_OP_CONSTANT: {
      // Cannot wrap below zero, since the check at the top of Walk returns when no leaves are
      // left.
      --state->leaves;
      // Has to live until the add returns. For a range constant, AddRange sets a step of its own
      // inside this one and restores it first, so the original step comes back last.
      const Doubling growth(series, role);
      return add_value_to_chart(xls_wb_from_sheet(sheet), sheet, chart, &node->constant, series, role);
    }
    case EXPR_OP_CELLREF: {
      // valid_ai_expression rejects such a formula beforehand, so a refresh does not get here; a
      // caller that walks an unchecked formula gets an error instead of a missing value.
      if (Deleted(node->cellref.sheet)) return generalErrUnknownError;
      --state->leaves;
      const Doubling growth(series, role);
      return add_cell_ref_to_chart(xls_wb_from_sheet(sheet), sheet, chart, &node->cellref, series, role);
    }
    default: return NO_ERROR;
  }
}

// The formula of a role; the series name may also stand as the title's formula, as the reader keeps it.
const xls_packed_expr_t* RoleFormula(cel_chart_series_t* series, uint16_t role) {
  const xls_packed_expr_t* formula = cel_chart_get_series_expr(series, role);
  if (formula == nullptr && role == CHART_ROLE_LABEL && series->title.has_formula) formula = &series->title.formula;
  return formula;
}

// Whether every cell of a stretch holds text.
template <typename At>
bool AllText(xls_sheet_t* sheet, uint32_t first, uint32_t last, At at) {
  for (uint32_t k = first; k <= last && first <= last; ++k) {
    uint32_t column = 0, row = 0;
    at(k, &column, &row);
    auto_value_t cell{};
    if (xls_get_cell_value(sheet, column, row, &cell) != NO_ERROR || cell.cell == nullptr) return false;
    const xls_value_t& v = cell.cell->value;
    // Only text stored directly in the cell counts. A formula whose result is text makes the
    // stretch fail.
    const bool text = v.kind == XLS_KIND_CONSTANT && v.constant.type == XLS_VALUE_TEXT;
    auto_value_release(&cell);
    if (!text) return false;
    // When last is UINT32_MAX, incrementing k would wrap to 0 and the loop would never end.
    if (k == UINT32_MAX) break;
  }
  return true;
}

// One special character anywhere is enough: a name such as Q1 Sales needs quotes for its space. A
// null or empty name needs none.
bool NeedsQuotes(const uint16_t* name) {
  static const char16_t kSpecial[] = u"\"' !$\{},%&+-#|()`~@^=;<>";
  for (const uint16_t* p = name; p != nullptr && *p != 0; ++p) {
    for (const char16_t* q = kSpecial; *q != 0; ++q) {
      if (*p == *q) return true;
    }
  }
  return false;
}

}  // namespace

bool valid_ai_expression(const xls_packed_expr_t* formula, const xls_expr_t* node) {
  // The record of names starts empty for each call, so what was found about a name is not carried
  // over to a later check, when its definition may have changed.
  xls_name_walk names;
  return Valid(formula, node, 0, &names);
}

BrmResult add_value_to_chart(xls_file* file, xls_sheet_t* sheet, cel_chart_t* chart, const xls_value_t* value,
                             cel_chart_series_t* series, uint16_t role) {
  if (file == nullptr || chart == nullptr || value == nullptr || series == nullptr) return generalErrNULLPointer;
  if (value->kind == XLS_KIND_RANGE) {
    return value->range != nullptr ? AddRange(file, sheet, chart, *value->range, series, role) : NO_ERROR;
  }
  xls_basic_value_t copy{};
  // A formula cell contributes the result stored with it; nothing is recalculated here.
  const xls_basic_value_t& basic = value->kind == XLS_KIND_FORMULA ? value->formula.cached : value->constant;
  // AddBasic frees what it is given, so it gets a copy and the cell keeps its own value.
  BrmResult rc = xls_copy_basic_value(&copy, &basic);
  if (rc != NO_ERROR) return rc;
  return AddBasic(chart, series, role, &copy);
}

BrmResult add_cell_ref_to_chart(xls_file* file, xls_sheet_t* sheet, cel_chart_t* chart, const xls_cell_ref_t* ref,
                                cel_chart_series_t* series, uint16_t role) {
  if (file == nullptr || ref == nullptr) return generalErrNULLPointer;
  if (Deleted(ref->sheet)) return NO_ERROR;
  // A reference without a sheet of its own, or with the workbook marker, is read from the sheet
  // passed in.
  xls_sheet_t* on = ref->sheet != nullptr && ref->sheet != XLS_SHEET_WORKBOOK ? ref->sheet : sheet;
  // Negative coordinates must be stopped here, since the casts below would turn them into huge
  // unsigned ones.
  if (on == nullptr || ref->row < 0 || ref->column < 0) return NO_ERROR;
  auto_value_t cell{};
  BrmResult rc = xls_get_cell_value(on, uint32_t(ref->column), uint32_t(ref->row), &cell);
  // An empty cell adds nothing when referenced singly, unlike one inside a range, where AddRange
  // stores an empty value.
  if (rc != NO_ERROR || cell.cell == nullptr) return rc;
  rc = add_value_to_chart(file, on, chart, &cell.cell->value, series, role);
  auto_value_release(&cell);
  return rc;
}

BrmResult xls_read_series_expr(cel_chart_t* chart, xls_sheet_t* sheet, const xls_packed_expr_t* formula,
                               const xls_expr_t* node, cel_chart_series_t* series, uint16_t role) {
  if (chart == nullptr || sheet == nullptr || series == nullptr) return generalErrNULLPointer;
  // Fresh for each call, so every role of every series starts with the full number of leaves.
  WalkState state;
  return Walk(chart, sheet, formula, node, series, role, 0, &state);
}

BrmResult cel_chart_update_values(xls_sheet_t* sheet, cel_chart_t* chart) {
  if (sheet == nullptr || chart == nullptr) return generalErrNULLPointer;
  if ((chart->flags & CHART_CACHED_ONLY) != 0) return NO_ERROR;
  current_wb_scope scope(xls_wb_from_sheet(sheet));
  for (uint32_t i = 0; i < cel_chart_series_count(chart); ++i) {
    cel_chart_series_t* series = cel_chart_series_at(chart, i);
    for (uint16_t role : {CHART_ROLE_Y, CHART_ROLE_X, CHART_ROLE_LABEL}) {
      const xls_packed_expr_t* formula = RoleFormula(series, role);
      // Skipping before the erase keeps the old cached values of a role that has no formula or an
      // invalid one.
      if (formula == nullptr || !valid_ai_expression(formula, expr_root_expr(formula))) continue;
      // Values are appended, so without erasing first a series of 12 points would hold 24 after
      // the next refresh.
      erase_series_contents(chart, series, role);
      BrmResult rc = xls_read_series_expr(chart, sheet, formula, expr_root_expr(formula), series, role);
      // An error ends the refresh at once: this role may be left partly filled, and the roles and
      // series after it keep their old values.
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

bool cel_chart_use_column_as_titles(xls_sheet_t* sheet, uint32_t first_row, uint32_t last_row, uint32_t column,
                                    const xls_locale*) {
  // The column stays fixed and k runs over the rows; the row version below swaps the two.
  return AllText(sheet, first_row, last_row, [column](uint32_t k, uint32_t* c, uint32_t* r) {
    *c = column;
    *r = k;
  });
}

bool cel_chart_use_row_as_titles(xls_sheet_t* sheet, uint32_t first_column, uint32_t last_column, uint32_t row,
                                 const xls_locale*) {
  return AllText(sheet, first_column, last_column, [row](uint32_t k, uint32_t* c, uint32_t* r) {
    *c = k;
    *r = row;
  });
}

// Returns NO_ERROR even when the text is not a usable reference, so the return value alone does
// not tell a caller whether range was filled.
BrmResult xls_parse_chart_rangeref(xls_sheet_t* sheet, xls_range_ref_t* range, const uint16_t* text) {
  xls_file* wb = xls_wb_from_sheet(sheet);
  if (sheet == nullptr || wb == nullptr || range == nullptr || text == nullptr) return generalErrNULLPointer;
  const xls_parser_workbook parser = xls_parser_workbook_of(wb);
  int32_t consumed = 0;
  bool is_reference = false;
  xls_reference ref{};
  int32_t length = 0;
  while (text[length] != 0) ++length;
  BrmResult rc = xls_parse_reference(&parser, text, length, &consumed, &is_reference, &ref);
  if (rc != NO_ERROR) return rc;
  static const char16_t kRefError[] = u"#REF!";
  // Looks for #REF! at the start of the text, with a to z raised to capitals first, so #ref! is
  // refused as well.
  bool ref_error = length >= 5;
  for (int k = 0; ref_error && k < 5; ++k) {
    const uint16_t c = text[k] >= 'a' && text[k] <= 'z' ? uint16_t(text[k] - 32) : text[k];
    ref_error = c == kRefError[k];
  }
  // A sheet name still present in the parsed reference is taken to mean that the workbook has no
  // such sheet, and the reference is refused.
  const bool names_missing_sheet = (ref.kind == xls_reference_one_sheet || ref.kind == xls_reference_sheet_range) &&
                                   (ref.first_sheet.name_length != 0 ||
                                    (ref.kind == xls_reference_sheet_range && ref.second_sheet.name_length != 0));
  // The whole text must be used up, so a valid reference followed by anything else is refused. The
  // second cell is checked for errors only when the low bit of range says there is one.
  const bool usable = is_reference && consumed == length && !ref_error && ref.kind != xls_reference_deleted_sheet &&
                      !names_missing_sheet && (ref.first.flags & XLS_REF_CELL_ERROR) == 0 &&
                      ((ref.range & 1) == 0 || (ref.second.flags & XLS_REF_CELL_ERROR) == 0);
  if (usable) {
    auto sheet_at = [wb](int32_t index) -> xls_sheet_t* {
      return xls_sheet_handle(wb, index);
    };
    // Built separately and copied at the end, so a sheet that cannot be found does not leave the
    // caller's range half changed.
    xls_range_ref_t out{};
    if (ref.kind != xls_reference_no_sheet) {
      out.first.sheet = sheet_at(ref.first_sheet.sheet_index);
      out.second.sheet = ref.kind == xls_reference_sheet_range ? sheet_at(ref.second_sheet.sheet_index) : out.first.sheet;
    }
    if (ref.kind == xls_reference_no_sheet || (out.first.sheet != nullptr && out.second.sheet != nullptr)) {
      const xls_reference_cell& a = ref.first;
      // A single cell becomes a range with both corners the same: B3 is stored as B3:B3.
      const xls_reference_cell& b = (ref.range & 1) != 0 ? ref.second : ref.first;
      out.first.row = a.row;
      out.first.column = a.column;
      out.first.row_relative = (a.flags & XLS_REF_ROW_RELATIVE) != 0;
      out.first.column_relative = (a.flags & XLS_REF_COLUMN_RELATIVE) != 0;
      out.second.row = b.row;
      out.second.column = b.column;
      out.second.row_relative = (b.flags & XLS_REF_ROW_RELATIVE) != 0;
      out.second.column_relative = (b.flags & XLS_REF_COLUMN_RELATIVE) != 0;
      *range = out;
    }
  }
  xls_free_reference(&ref);
  return NO_ERROR;
}

BrmResult xls_printf_sheet_range(const xls_range_ref_t* range, uint16_t* text, uint32_t capacity) {
  if (range == nullptr || text == nullptr) return generalErrNULLPointer;
  if (capacity == 0) return generalErrInvalidParameter;
  // Cleared first, so that each later exit without a result leaves an empty string.
  text[0] = 0;
  xls_sheet_t* sheet = range->first.sheet;
  if (sheet == nullptr || sheet != range->second.sheet || sheet == XLS_SHEET_DELETED || sheet == XLS_SHEET_WORKBOOK) {
    return NO_ERROR;
  }
  std::u16string out = u"=";
  const uint16_t* name = xls_sheet_name(sheet);
  const bool quoted = NeedsQuotes(name);
  if (quoted) out += u'\'';
  for (const uint16_t* p = name; p != nullptr && *p != 0; ++p) {
    out += static_cast<char16_t>(*p);
    // An apostrophe inside a quoted name is doubled so that it does not end the quotes: Year's
    // becomes 'Year''s'.
    if (quoted && *p == '\'') out += u'\'';
  }
  if (quoted) out += u'\'';
  out += u'!';
  // Clamping before the narrowing casts keeps large values at the edge of the sheet: row 70000
  // becomes 65535, where a bare cast would give 4464.
  const auto clamp_row = [](int32_t r) { return static_cast<uint16_t>(std::clamp(r, 0, 0xFFFF)); };
  const auto clamp_column = [](int32_t c) { return static_cast<uint8_t>(std::clamp(c, 0, 0xFF)); };
  xls_urange urange{{clamp_row(range->first.row), clamp_column(range->first.column)},
                    {clamp_row(range->second.row), clamp_column(range->second.column)}};
  uint16_t cells[16];
  const int n = xls_printf_range(cells, urange);
  // A negative count is taken as 0, as it would turn into an enormous length when cast to size_t.
  out.append(reinterpret_cast<const char16_t*>(cells), size_t(std::max(n, 0)));
  // The extra unit is the terminator: =Sheet1!A1:B2 has 13 units and needs a capacity of 14.
  if (out.size() + 1 > capacity) return generalErrInvalidParameter;
  std::memcpy(text, out.data(), out.size() * sizeof(uint16_t));
  text[out.size()] = 0;
  return NO_ERROR;
}
