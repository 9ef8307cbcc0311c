#include "cellarium-engine/calc/ExprEval.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/NameValues.h"
#include "cellarium-engine/calc/RangeCollect.h"

namespace {

// Evaluation flag of the operands of the range operator: a reference to one cell stays a reference
// (a range of that cell) instead of giving the cell's value. Cleared below every other operator.
constexpr uint32_t kEvalReference = 0x0004;

uint32_t ValueFlags(uint32_t flags) {
  return flags & ~kEvalReference;
}

// Frees a value. Numbers, booleans, errors and empties own nothing: they are only cleared, without
// a call for each of the many intermediate results of an evaluation.
void FreeValue(xls_value_t* value) {
  if (value->kind == XLS_KIND_CONSTANT && value->constant.type != XLS_VALUE_TEXT &&
      value->constant.type != XLS_VALUE_ARRAY) {
    std::memset(static_cast<void*>(value), 0, sizeof(*value));
    return;
  }
  xls_free_value(value);
}

// The basic value of a constant or of a formula's cached result; null for anything else.
const xls_basic_value_t* BasicOf(const xls_value_t& value) {
  if (value.kind == XLS_KIND_CONSTANT) {
    return &value.constant;
  }
  return value.kind == XLS_KIND_FORMULA ? &value.formula.cached : nullptr;
}

bool IsEmpty(const xls_value_t& value) {
  return value.kind == XLS_KIND_CONSTANT && value.constant.type == XLS_VALUE_EMPTY;
}

void ZeroIfEmpty(xls_value_t* result, uint32_t flags) {
  if ((flags & EXPR_EVAL_KEEP_EMPTY) == 0 && IsEmpty(*result)) {
    xls_value_long(result, 0);
  }
}

void SetError(xls_value_t* result, biff_error_t error) {
  FreeValue(result);
  xls_value_error(result, error);
}

// The error a value carries, directly or as a formula's cached result.
bool ErrorOf(const xls_value_t& value, biff_error_t* error) {
  const xls_basic_value_t* basic = BasicOf(value);
  if (basic == nullptr || basic->type != XLS_VALUE_ERROR) {
    return false;
  }
  *error = basic->error;
  return true;
}

// Frees operand and moves its error into result when it carries one.
bool PropagateError(xls_value_t* operand, xls_value_t* result) {
  biff_error_t error{};
  if (!ErrorOf(*operand, &error)) {
    return false;
  }
  FreeValue(operand);
  SetError(result, error);
  return true;
}

// Holds an operand's value for the scope of one operator.
struct Operand {
  xls_value_t value{};
  ~Operand() { FreeValue(&value); }
};

// Where one value is expected outside an array formula, a range operand gives the cell it shares a
// row or column with the formula's cell; a range of which the formula sees no one cell gives #VALUE!,
// and one on a deleted sheet #REF!. In an array formula, or for an operand that is no range, nothing
// changes.
BrmResult IntersectRange(xls_recalc_env* env, xls_value_t* operand, uint32_t flags) {
  if ((flags & EXPR_EVAL_ARRAY) != 0 || operand->kind != XLS_KIND_RANGE || operand->range == nullptr) {
    return NO_ERROR;
  }
  const xls_range_ref_t range = *operand->range;
  FreeValue(operand);
  xls_value_t cell{};
  xls_value_t error{};
  const BrmResult rc = xls_recalc_env_cell_in_range(env, &range, &cell, &error);
  if (rc == sdmErrValue || rc == sdmErrRef) {
    FreeValue(&cell);
    *operand = error;
    return NO_ERROR;
  }
  if (rc != NO_ERROR) {
    FreeValue(&cell);
    return rc;
  }
  *operand = cell;
  ZeroIfEmpty(operand, flags);
  return NO_ERROR;
}

// Tracks the nesting of one recursion step; the depth is restored when the step returns.
class DepthGuard {
 public:
  explicit DepthGuard(uint32_t* depth) : depth_(depth) { ++*depth_; }
  ~DepthGuard() { --*depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  uint32_t* depth_;
};

BrmResult EvalIndex(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, xls_value_t* result,
                    uint32_t flags);

// Operands lie before the node that uses them; anything else is a damaged tree and gives #VALUE!.
BrmResult EvalChild(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t parent, uint32_t child,
                    xls_value_t* result, uint32_t flags) {
  if (child >= parent) {
    SetError(result, BIFF_ERR_VALUE);
    return NO_ERROR;
  }
  return EvalIndex(env, packed, child, result, flags);
}

BrmResult EvalRoot(xls_recalc_env* env, const xls_packed_expr_t* packed, xls_value_t* result, uint32_t flags) {
  if (packed == nullptr || !xls_is_parsed_expr(packed) || packed->count == 0 || packed->nodes == nullptr) {
    SetError(result, BIFF_ERR_VALUE);
    return NO_ERROR;
  }
  return EvalIndex(env, packed, packed->count - 1u, result, flags);
}

// An array of a range's cells is built whole; past the collections' cap (a whole sheet would take
// hundreds of megabytes) the value is the engine's out-of-memory error instead.
bool TooLargeForArray(int32_t rows, int32_t columns) {
  return static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns) > kXlsMaxCollectedCells;
}

// Turns a range operand of arithmetic into an array of its cells on the current sheet; a range that
// names a sheet of its own becomes #REF!.
BrmResult RangeToArray(xls_recalc_env* env, xls_value_t* operand) {
  if (operand->kind != XLS_KIND_RANGE || operand->range == nullptr) {
    return NO_ERROR;
  }
  const xls_range_ref_t range = *operand->range;
  FreeValue(operand);
  if (range.first.sheet != nullptr || range.second.sheet != nullptr) {
    xls_value_error(operand, BIFF_ERR_REF);
    return NO_ERROR;
  }
  int32_t first_row = 0;
  int32_t last_row = 0;
  int32_t first_column = 0;
  int32_t last_column = 0;
  expr_normalize_range(&range, env->cell.column, env->cell.row, &first_row, &last_row, &first_column, &last_column);
  const int32_t rows = last_row - first_row + 1;
  const int32_t columns = last_column - first_column + 1;
  if (columns > UINT16_MAX) {
    xls_value_error(operand, BIFF_ERR_REF);
    return NO_ERROR;
  }
  if (TooLargeForArray(rows, columns)) {
    xls_value_error(operand, BIFF_ERR_NO_MEMORY);
    return NO_ERROR;
  }
  BrmResult rc = xls_value_array(operand, rows, static_cast<uint16_t>(columns));
  if (rc != NO_ERROR || env->read_cell == nullptr) {
    return rc;
  }
  // Only the used area holds cells; the elements outside it stay empty.
  const cell_rect_t used =
      xls_range_clip_to_used(env, env->sheet, cell_rect_t{first_row, first_column, last_row, last_column});
  for (int32_t r = used.first_row - first_row; r <= used.last_row - first_row; ++r) {
    for (int32_t c = used.first_column - first_column; c <= used.last_column - first_column; ++c) {
      Operand cell;
      rc = env->read_cell(env->read_cell_context, env->sheet, first_row + r, first_column + c, &cell.value);
      if (rc != NO_ERROR) {
        return rc;
      }
      if (!IsEmpty(cell.value)) {
        xls_value_array_set(operand, r, c, &cell.value);
      }
    }
  }
  return NO_ERROR;
}

// One operand of a binary operator; *stop when it failed or was an error, which is then the
// operator's result.
BrmResult EvalOperand(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, uint32_t child,
                      uint32_t flags, Operand* operand, xls_value_t* result, bool* stop) {
  BrmResult rc = EvalChild(env, packed, index, child, &operand->value, flags);
  if (rc == NO_ERROR && (flags & kEvalReference) == 0) {
    rc = IntersectRange(env, &operand->value, flags);
  }
  *stop = rc != NO_ERROR || PropagateError(&operand->value, result);
  return rc;
}

// Both operands in order; the right one is not evaluated once the left one stops the operator.
BrmResult EvalOperands(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, const xls_expr_t& node,
                       uint32_t flags, Operand* left, Operand* right, xls_value_t* result, bool* stop) {
  const BrmResult rc = EvalOperand(env, packed, index, node.binary.left, flags, left, result, stop);
  if (*stop) {
    return rc;
  }
  return EvalOperand(env, packed, index, node.binary.right, flags, right, result, stop);
}

BrmResult EvalComparison(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, const xls_expr_t& node,
                         xls_value_t* result, uint32_t flags) {
  Operand left;
  Operand right;
  const uint32_t keep = ValueFlags(flags) | EXPR_EVAL_KEEP_EMPTY;
  bool stop = false;
  const BrmResult rc = EvalOperands(env, packed, index, node, keep, &left, &right, result, &stop);
  if (stop) {
    return rc;
  }
  const int c = xls_value_compare(&left.value, &right.value);
  bool truth = false;
  switch (node.op) {
    case EXPR_OP_EQ: truth = c == 0; break;
    case EXPR_OP_GT: truth = c > 0; break;
    case EXPR_OP_LT: truth = c < 0; break;
    case EXPR_OP_GE: truth = c >= 0; break;
    case EXPR_OP_LE: truth = c <= 0; break;
    default: truth = c != 0; break;
  }
  FreeValue(result);
  xls_value_bool(result, truth ? 1 : 0);
  return NO_ERROR;
}

// An operand of arithmetic as the basic value the operator reads: a constant of the tree read in
// place, a cell's value read straight from the store into cell, or what the general evaluation left
// in value.
struct ArithOperand {
  xls_value_t value{};
  xls_basic_value_t cell{};
  const xls_basic_value_t* basic = nullptr;
  ~ArithOperand() {
    // Only the general path fills value; a direct operand leaves it empty.
    if (!IsEmpty(value)) {
      FreeValue(&value);
    }
    if (cell.type == XLS_VALUE_TEXT || cell.type == XLS_VALUE_ARRAY) {
      xls_free_basic_value(&cell);
    }
  }
};

// A constant or a single cell needs no value of its own: arithmetic only reads its basic value, which
// gives the same number, error or text as the whole value would. False for any other node, and at the
// depth bound, which the general evaluation reports.
bool DirectArithOperand(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t parent, uint32_t child,
                        ArithOperand* operand, BrmResult* rc) {
  *rc = NO_ERROR;
  if (child >= parent || env->depth >= kExprEvalMaxDepth) {
    return false;
  }
  const xls_expr_t& node = packed->nodes[child];
  if (node.op == EXPR_OP_CONSTANT && node.constant.kind == XLS_KIND_CONSTANT) {
    operand->basic = &node.constant.constant;
    return true;
  }
  const xls_cell_ref_t& ref = node.cellref;
  if (node.op != EXPR_OP_CELLREF || ref.sheet == XLS_SHEET_DELETED || ref.sheet == XLS_SHEET_WORKBOOK ||
      env->read_cell == nullptr) {
    return false;
  }
  cell_t cell{};
  expr_abs_pos(&cell, &ref, &env->cell);
  uint32_t kind = XLS_RECALC_MISSING;
  *rc = xls_recalc_read_basic(env, ref.sheet != nullptr ? ref.sheet : env->sheet, cell.row, cell.column,
                              &operand->cell, &kind);
  operand->basic = &operand->cell;
  return true;
}

// One operand of arithmetic, a range becoming an array of its cells; *stop when it failed or was an
// error, which is then the operator's result.
BrmResult EvalArithOperand(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, uint32_t child,
                           uint32_t flags, ArithOperand* operand, xls_value_t* result, bool* stop) {
  BrmResult rc = NO_ERROR;
  if (!DirectArithOperand(env, packed, index, child, operand, &rc)) {
    rc = EvalChild(env, packed, index, child, &operand->value, flags);
    if (rc == NO_ERROR) {
      rc = IntersectRange(env, &operand->value, flags);
    }
    if (rc == NO_ERROR) {
      rc = RangeToArray(env, &operand->value);
    }
    operand->basic = BasicOf(operand->value);
  }
  *stop = rc != NO_ERROR;
  if (!*stop && operand->basic != nullptr && operand->basic->type == XLS_VALUE_ERROR) {
    SetError(result, operand->basic->error);
    *stop = true;
  }
  return rc;
}

BrmResult EvalArithmetic(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, const xls_expr_t& node,
                         xls_value_t* result, uint32_t flags) {
  ArithOperand left;
  ArithOperand right;
  const uint32_t plain = ValueFlags(flags) & ~EXPR_EVAL_KEEP_EMPTY;
  bool stop = false;
  BrmResult rc = EvalArithOperand(env, packed, index, node.binary.left, plain, &left, result, &stop);
  if (!stop && left.basic != nullptr && !xls_value_arith_operand(left.basic, env)) {
    // Operands are taken left to right: a left text that is no number ends the operator before the
    // right operand is looked at.
    SetError(result, BIFF_ERR_VALUE);
    return NO_ERROR;
  }
  if (!stop) {
    rc = EvalArithOperand(env, packed, index, node.binary.right, plain, &right, result, &stop);
  }
  if (stop) {
    return rc;
  }
  if (left.basic == nullptr || right.basic == nullptr) {
    SetError(result, BIFF_ERR_VALUE);
    return NO_ERROR;
  }
  FreeValue(result);
  xls_value_arith(result, left.basic, right.basic, static_cast<arith_symbol_t>(node.op - EXPR_OP_ADD), env);
  return NO_ERROR;
}

BrmResult EvalConcat(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, const xls_expr_t& node,
                     xls_value_t* result, uint32_t flags) {
  Operand left;
  Operand right;
  const uint32_t keep = ValueFlags(flags) | EXPR_EVAL_KEEP_EMPTY;
  bool stop = false;
  const BrmResult rc = EvalOperands(env, packed, index, node, keep, &left, &right, result, &stop);
  if (stop) {
    return rc;
  }
  FreeValue(result);
  xls_value_strcat(result, &left.value, &right.value, env->locale);
  return NO_ERROR;
}

uint16_t ParamIndex(const xls_expr_t& node, int32_t n) {
  if (node.func.count <= EXPR_FUNC_INLINE_PARAMS) {
    return node.func.inline_params[n];
  }
  return node.func.params[n];
}

// A reference to one cell handed to a function that wants references: a range of that cell.
bool CellAsReference(const xls_expr_t& node, xls_value_t* out, BrmResult* rc) {
  if (node.op != EXPR_OP_CELLREF || node.cellref.sheet == XLS_SHEET_DELETED ||
      node.cellref.sheet == XLS_SHEET_WORKBOOK) {
    return false;
  }
  xls_range_ref_t range{};
  range.first = node.cellref;
  range.second = node.cellref;
  range.second.sheet = nullptr;
  *rc = xls_value_range(out, &range);
  return true;
}

BrmResult EvalFunction(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, const xls_expr_t& node,
                       xls_value_t* result, uint32_t flags) {
  const int32_t count = node.func.count;
  const expr_func_row_t* row = expr_func_row(node.func.number);
  if (count < 0 || (count > EXPR_FUNC_INLINE_PARAMS && node.func.params == nullptr) ||
      (row != nullptr && (count > row->max_args || count < row->min_args))) {
    SetError(result, BIFF_ERR_VALUE);
    return NO_ERROR;
  }
  auto* args = static_cast<xls_value_t*>(std::calloc(count == 0 ? 1 : static_cast<size_t>(count), sizeof(xls_value_t)));
  if (args == nullptr) {
    return generalErrMemoryError;
  }
  BrmResult rc = NO_ERROR;
  for (int32_t n = 0; n < count && rc == NO_ERROR; ++n) {
    const uint16_t param = ParamIndex(node, n);
    if (param < index && expr_func_takes_reference(node.func.number, n) &&
        CellAsReference(packed->nodes[param], &args[n], &rc)) {
      continue;
    }
    rc = EvalChild(env, packed, index, param, &args[n], ValueFlags(flags) | EXPR_EVAL_KEEP_EMPTY);
    if (args[n].kind == XLS_KIND_FORMULA && args[n].formula.cached.type == XLS_VALUE_EMPTY) {
      args[n].formula.cached.type = XLS_VALUE_INTEGER;
      args[n].formula.cached.integer = 0;
    }
  }
  if (rc == NO_ERROR) {
    FreeValue(result);
    const expr_func_handler_t handler =
        row != nullptr && row->handler != nullptr ? row->handler : xls_expr_func_error;
    handler(result, env, args, count);
    ZeroIfEmpty(result, flags);
  }
  xls_free_value_array(args, count);
  return rc;
}

// Stands in env's suggested format while a name is computed, to tell whether its computation set it.
unsigned short kFormatUntouched[1] = {0};

BrmResult EvalNamed(xls_recalc_env* env, const xls_packed_expr_t* name_expr, xls_value_t* result, uint32_t flags) {
  if (env->names == nullptr) {
    xls_name_values values;
    env->names = &values;
    const BrmResult rc = EvalNamed(env, name_expr, result, flags);
    env->names = nullptr;
    return rc;
  }
  BrmResult rc = NO_ERROR;
  if (env->names->Recall(name_expr, flags, result, &env->suggested_format, &rc)) {
    return rc;
  }
  // A name that refers to itself, directly or through other names, ends here as #NAME?.
  xls_name_walk* path = env->names->path();
  if (name_expr == nullptr || env->name_depth >= kExprEvalMaxNameDepth || !path->Enter(name_expr)) {
    SetError(result, BIFF_ERR_NAME);
    return NO_ERROR;
  }
  unsigned short* const format = env->suggested_format;
  env->suggested_format = kFormatUntouched;
  {
    DepthGuard names(&env->name_depth);
    rc = EvalRoot(env, name_expr, result, flags);
  }
  path->Leave(name_expr, true);
  const bool suggests = env->suggested_format != kFormatUntouched;
  if (!suggests) {
    env->suggested_format = format;
  }
  if (rc != NO_ERROR) {
    return rc;
  }
  ZeroIfEmpty(result, flags);
  return env->names->Keep(name_expr, flags, *result, suggests, env->suggested_format);
}

BrmResult EvalConstant(const xls_expr_t& node, xls_value_t* result, uint32_t flags) {
  FreeValue(result);
  const BrmResult rc = xls_value_copy(result, &node.constant);
  if (rc == NO_ERROR) {
    ZeroIfEmpty(result, flags);
  }
  return rc;
}

BrmResult EvalCellRef(xls_recalc_env* env, const xls_expr_t& node, xls_value_t* result, uint32_t flags) {
  const xls_cell_ref_t& ref = node.cellref;
  if (ref.sheet == XLS_SHEET_DELETED || ref.sheet == XLS_SHEET_WORKBOOK) {
    SetError(result, BIFF_ERR_REF);
    return NO_ERROR;
  }
  BrmResult reference_rc = NO_ERROR;
  if ((flags & kEvalReference) != 0) {
    FreeValue(result);
    CellAsReference(node, result, &reference_rc);
    return reference_rc;
  }
  cell_t cell{};
  expr_abs_pos(&cell, &ref, &env->cell);
  FreeValue(result);
  if (env->read_cell != nullptr) {
    xls_sheet_t* sheet = ref.sheet != nullptr ? ref.sheet : env->sheet;
    const BrmResult rc = env->read_cell(env->read_cell_context, sheet, cell.row, cell.column, result);
    if (rc != NO_ERROR) {
      FreeValue(result);
      return rc;
    }
  }
  ZeroIfEmpty(result, flags);
  return NO_ERROR;
}

// Negation (scale -1) or percent (scale 1/100) of one basic value into slot.
bool ScaleBasic(const xls_basic_value_t& basic, bool negate, const xls_recalc_env* env, xls_basic_value_t* slot) {
  double number = 0;
  switch (basic.type) {
    case XLS_VALUE_INTEGER:
      if (negate && basic.integer != INT32_MIN) {
        slot->type = XLS_VALUE_INTEGER;
        slot->integer = -basic.integer;
        return true;
      }
      number = basic.integer;
      break;
    case XLS_VALUE_NUMBER: number = basic.number; break;
    case XLS_VALUE_BOOLEAN: number = basic.boolean != 0 ? 1.0 : 0.0; break;
    case XLS_VALUE_TEXT:
      if (xls_recalc_env_text_number(env, basic.text, &number, nullptr) != NO_ERROR) {
        return false;
      }
      break;
    default: return false;
  }
  slot->type = XLS_VALUE_NUMBER;
  slot->number = negate ? -number : number / 100.0;
  return true;
}

BrmResult ScaleValue(const xls_recalc_env* env, xls_value_t* operand, bool negate, xls_value_t* result) {
  const xls_basic_value_t* basic = nullptr;
  if (operand->kind == XLS_KIND_RANGE || xls_basic_value(operand, &basic) != NO_ERROR ||
      basic->type == XLS_VALUE_EMPTY) {
    SetError(result, BIFF_ERR_VALUE);
    return NO_ERROR;
  }
  FreeValue(result);
  if (basic->type != XLS_VALUE_ARRAY) {
    xls_basic_value_t scaled{};
    if (!ScaleBasic(*basic, negate, env, &scaled)) {
      xls_value_error(result, BIFF_ERR_VALUE);
    } else {
      result->constant = scaled;
    }
    return NO_ERROR;
  }
  const BrmResult rc = xls_value_array(result, basic->array->rows, basic->array->columns);
  if (rc != NO_ERROR) {
    return rc;
  }
  const size_t count = static_cast<size_t>(basic->array->rows) * basic->array->columns;
  for (size_t i = 0; i < count; ++i) {
    xls_basic_value_t& slot = result->constant.array->elements[i];
    if (!ScaleBasic(basic->array->elements[i], negate, env, &slot)) {
      slot.type = XLS_VALUE_ERROR;
      slot.error = BIFF_ERR_VALUE;
    }
  }
  return NO_ERROR;
}

BrmResult EvalUnary(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, const xls_expr_t& node,
                    xls_value_t* result, uint32_t flags) {
  Operand operand;
  const uint32_t plain = ValueFlags(flags) & ~EXPR_EVAL_KEEP_EMPTY;
  BrmResult rc = EvalChild(env, packed, index, node.unary.operand, &operand.value, plain);
  if (rc == NO_ERROR) {
    rc = IntersectRange(env, &operand.value, plain);
  }
  if (rc != NO_ERROR || PropagateError(&operand.value, result)) {
    return rc;
  }
  if (node.op == EXPR_OP_PLUS) {
    FreeValue(result);
    *result = operand.value;
    xls_value_empty(&operand.value);
    return NO_ERROR;
  }
  return ScaleValue(env, &operand.value, node.op == EXPR_OP_NEGATE, result);
}

BrmResult EvalSubExpression(xls_recalc_env* env, const xls_packed_expr_t* sub, xls_value_t* result, uint32_t flags) {
  const BrmResult rc = EvalRoot(env, sub, result, flags);
  if (rc == NO_ERROR) {
    ZeroIfEmpty(result, flags);
  }
  return rc;
}

BrmResult EvalRangeOperator(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index,
                            const xls_expr_t& node, xls_value_t* result, uint32_t flags) {
  Operand left;
  Operand right;
  bool stop = false;
  const BrmResult rc = EvalOperands(env, packed, index, node, flags | kEvalReference, &left, &right, result, &stop);
  if (stop) {
    return rc;
  }
  const auto live = [](const xls_value_t& v) {
    return v.kind == XLS_KIND_RANGE && v.range != nullptr && v.range->first.sheet != XLS_SHEET_DELETED &&
           v.range->second.sheet != XLS_SHEET_DELETED;
  };
  if (!live(left.value) || !live(right.value)) {
    SetError(result, BIFF_ERR_REF);
    return NO_ERROR;
  }
  xls_sheet_t* first_sheet = nullptr;
  xls_sheet_t* last_sheet = nullptr;
  cell_rect_t a{};
  cell_rect_t b{};
  left.value.range->expr_range_abs_rect(env->sheet, env->cell, &first_sheet, &last_sheet, &a);
  right.value.range->expr_range_abs_rect(env->sheet, env->cell, &first_sheet, &last_sheet, &b);
  cell_rect_t out{};
  if (node.op == EXPR_OP_RANGE) {
    out = {std::min(a.first_row, b.first_row), std::min(a.first_column, b.first_column),
           std::max(a.last_row, b.last_row), std::max(a.last_column, b.last_column)};
  } else {
    out = {std::max(a.first_row, b.first_row), std::max(a.first_column, b.first_column),
           std::min(a.last_row, b.last_row), std::min(a.last_column, b.last_column)};
    if (out.first_row > out.last_row || out.first_column > out.last_column) {
      SetError(result, BIFF_ERR_NULL);
      return NO_ERROR;
    }
  }
  xls_range_ref_t range{};
  range.first = {left.value.range->first.sheet, out.first_row, out.first_column, 0, 0};
  range.second = {nullptr, out.last_row, out.last_column, 0, 0};
  FreeValue(result);
  return xls_value_range(result, &range);
}

// An array formula's range result becomes an array of the cells it covers, resolved against the
// anchor of the array formula; another shared formula's stays a range for its cell to intersect.
BrmResult SharedRangeToArray(xls_recalc_env* env, const xls_shared_expr& shared, xls_value_t* result) {
  if (result->kind != XLS_KIND_RANGE || result->range == nullptr || (shared.flags & XLS_SHARED_IS_ARRAY) == 0) {
    return NO_ERROR;
  }
  const xls_range_ref_t range = *result->range;
  FreeValue(result);
  const cell_t anchor{shared.array_anchor.row, shared.array_anchor.column};
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  cell_rect_t rect{};
  range.expr_range_abs_rect(env->sheet, anchor, &first, &last, &rect);
  const int32_t rows = rect.last_row - rect.first_row + 1;
  const int32_t columns = rect.last_column - rect.first_column + 1;
  if (columns > UINT16_MAX) {
    xls_value_error(result, BIFF_ERR_REF);
    return NO_ERROR;
  }
  if (TooLargeForArray(rows, columns)) {
    xls_value_error(result, BIFF_ERR_NO_MEMORY);
    return NO_ERROR;
  }
  BrmResult rc = xls_value_array(result, rows, static_cast<uint16_t>(columns));
  const bool unreadable = first == XLS_SHEET_DELETED || last == XLS_SHEET_DELETED || first != last;
  for (int32_t r = 0; r < rows && rc == NO_ERROR; ++r) {
    for (int32_t c = 0; c < columns && rc == NO_ERROR; ++c) {
      Operand cell;
      if (unreadable) {
        xls_value_error(&cell.value, BIFF_ERR_REF);
      } else if (env->read_cell != nullptr) {
        rc = env->read_cell(env->read_cell_context, first, rect.first_row + r, rect.first_column + c, &cell.value);
      }
      if (rc == NO_ERROR) {
        ZeroIfEmpty(&cell.value, 0);
        xls_value_array_set(result, r, c, &cell.value);
      }
    }
  }
  return rc;
}

BrmResult EvalShared(xls_recalc_env* env, const xls_expr_t& node, xls_value_t* result, uint32_t flags) {
  if (node.shared == nullptr) {
    SetError(result, BIFF_ERR_REF);
    return NO_ERROR;
  }
  const BrmResult rc = EvalRoot(env, &node.shared->expr, result, flags);
  if (rc != NO_ERROR) {
    return rc;
  }
  return SharedRangeToArray(env, *node.shared, result);
}

BrmResult EvalIndex(xls_recalc_env* env, const xls_packed_expr_t* packed, uint32_t index, xls_value_t* result,
                    uint32_t flags) {
  if (env->depth >= kExprEvalMaxDepth) {
    SetError(result, env->name_depth > 0 ? BIFF_ERR_NAME : BIFF_ERR_VALUE);
    return NO_ERROR;
  }
  DepthGuard depth(&env->depth);
  const xls_expr_t& node = packed->nodes[index];
  switch (node.op) {
    case EXPR_OP_EQ:
    case EXPR_OP_GT:
    case EXPR_OP_LT:
    case EXPR_OP_GE:
    case EXPR_OP_LE:
    case EXPR_OP_NE: return EvalComparison(env, packed, index, node, result, flags);
    case EXPR_OP_ADD:
    case EXPR_OP_SUB:
    case EXPR_OP_MUL:
    case EXPR_OP_DIV:
    case EXPR_OP_POW: return EvalArithmetic(env, packed, index, node, result, flags);
    case EXPR_OP_CONCAT: return EvalConcat(env, packed, index, node, result, flags);
    case EXPR_OP_FUNC: return EvalFunction(env, packed, index, node, result, flags);
    case EXPR_OP_NAME:
      // A sheet's own name went with its sheet: formulas elsewhere that named it see #REF!.
      if (node.name.named != nullptr && node.name.named->sheet == XLS_SHEET_DELETED) {
        SetError(result, BIFF_ERR_REF);
        return NO_ERROR;
      }
      return EvalNamed(env, expr_name_expr(&node), result, flags);
    case EXPR_OP_EXTERN_NAME: return EvalNamed(env, expr_name_x_expr(&node), result, flags);
    case EXPR_OP_CONSTANT: return EvalConstant(node, result, flags);
    case EXPR_OP_CELLREF: return EvalCellRef(env, node, result, flags);
    case EXPR_OP_NEGATE:
    case EXPR_OP_PLUS:
    case EXPR_OP_PERCENT: return EvalUnary(env, packed, index, node, result, flags);
    case EXPR_OP_ARRAY: return EvalSubExpression(env, expr_array(&node), result, flags);
    case EXPR_OP_RANGE:
    case EXPR_OP_INTERSECT: return EvalRangeOperator(env, packed, index, node, result, flags);
    case EXPR_OP_MISSING_ARG:
    case EXPR_OP_UNUSED:
    case EXPR_OP_REMOVED: FreeValue(result); return NO_ERROR;
    case EXPR_OP_SHARED: return EvalShared(env, node, result, flags);
    case EXPR_OP_REF3D_UNRESOLVED:
    case EXPR_OP_DELETED_AREA_3D:
    case EXPR_OP_DELETED_AREA: SetError(result, BIFF_ERR_REF); return NO_ERROR;
    default: SetError(result, BIFF_ERR_VALUE); return NO_ERROR;
  }
}

// The basic value the cell keeps from an evaluation result.
BrmResult ResultToBasic(xls_recalc_env* env, xls_value_t* result, xls_basic_value_t* out) {
  *out = xls_basic_value_t{};
  if (result->kind == XLS_KIND_FORMULA) {
    *out = result->formula.cached;
    result->formula.cached = xls_basic_value_t{};
    FreeValue(result);
    return NO_ERROR;
  }
  if (result->kind == XLS_KIND_RANGE) {
    const BrmResult rc = IntersectRange(env, result, 0);
    if (rc != NO_ERROR) {
      return rc;
    }
    return ResultToBasic(env, result, out);
  }
  *out = result->constant;
  xls_value_empty(result);
  return NO_ERROR;
}

// The whole tree of a formula cell. A cell of a shared formula holds one node that points at the
// shared tree: that tree is evaluated here at once, at the depth the node would have given it, which
// spares the node's own step for each of the many cells that share one tree.
BrmResult EvalFormulaTree(xls_recalc_env* env, const xls_packed_expr_t* packed, xls_value_t* result) {
  const xls_expr_t* root = packed->count == 1 ? packed->nodes : nullptr;
  if (root == nullptr || root->op != EXPR_OP_SHARED || root->shared == nullptr ||
      env->depth >= kExprEvalMaxDepth) {
    return EvalRoot(env, packed, result, 0);
  }
  DepthGuard depth(&env->depth);
  return EvalShared(env, *root, result, 0);
}

// Evaluates a parsed formula that is no array formula and stores the result as its cached result.
BrmResult RecalcFormula(xls_recalc_env* env, xls_value_t* value) {
  env->suggested_format = nullptr;
  xls_value_t result{};
  BrmResult rc = EvalFormulaTree(env, &value->formula.expr, &result);
  xls_basic_value_t cached{};
  if (rc == NO_ERROR) {
    rc = ResultToBasic(env, &result, &cached);
  }
  FreeValue(&result);
  if (rc != NO_ERROR) {
    return rc;
  }
  xls_packed_expr_t expr = value->formula.expr;
  xls_free_basic_value(&value->formula.cached);
  xls_create_expr_value(value, &expr, &cached);
  return NO_ERROR;
}

bool RecalculableFormula(const xls_value_t* value) {
  // The engine computes no array formulas: the result the writer stored stands.
  return value->kind == XLS_KIND_FORMULA && xls_is_parsed_expr(&value->formula.expr) && !expr_is_array(value);
}

}  // namespace

BrmResult expr_eval_node(xls_recalc_env* env, const xls_packed_expr_t* packed, const xls_expr_t* node,
                         xls_value_t* result, uint32_t flags) {
  if (env == nullptr || packed == nullptr || node == nullptr || result == nullptr || !xls_is_parsed_expr(packed) ||
      packed->nodes == nullptr || node < packed->nodes || node >= packed->nodes + packed->count) {
    return generalErrInvalidParameter;
  }
  return EvalIndex(env, packed, static_cast<uint32_t>(node - packed->nodes), result, flags);
}

BrmResult expr_recalc(xls_recalc_env* env, xls_value_t* value) {
  if (env == nullptr || value == nullptr) {
    return generalErrInvalidParameter;
  }
  // What another workbook holds is not here: the result the writer stored stands.
  if (!RecalculableFormula(value) || xls_expr_refers_to_other_workbook(&value->formula.expr)) {
    return NO_ERROR;
  }
  return RecalcFormula(env, value);
}

BrmResult expr_recalc_screened(xls_recalc_env* env, xls_value_t* value) {
  if (env == nullptr || value == nullptr) {
    return generalErrInvalidParameter;
  }
  return RecalculableFormula(value) ? RecalcFormula(env, value) : NO_ERROR;
}
