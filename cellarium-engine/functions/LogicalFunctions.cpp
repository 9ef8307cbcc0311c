// IF, AND, OR, NOT, TRUE, FALSE, NA, the type tests and ERROR.TYPE and N.
#include <cstddef>

#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"

namespace {

using functions::SetError;

// What a type test looks at: the argument, or the cell a range selects for the formula's row.
enum class Outcome { kFailure, kMissing, kValue };

// Result of one look at an argument. The holder owns the cell value read for a range, and basic
// may point into it, so basic must not outlive this object. For kMissing and kFailure basic stays
// null and must not be read.
struct Looked {
  Outcome outcome = Outcome::kValue;
  xls_value_t holder{};
  const xls_basic_value_t* basic = nullptr;
  ~Looked() { xls_free_value(&holder); }
};

// Sorts the argument into one of the three outcomes without touching the handler's result. Expects
// a fresh Looked, since kValue is its default and is never set here.
void Look(xls_recalc_env* env, const xls_value_t& arg, Looked* out) {
  if (!functions::IsRange(arg)) {
    out->basic = functions::ScalarOf(arg);
    if (out->basic == nullptr) {
      out->outcome = Outcome::kFailure;
    }
    return;
  }
  // The selection's own error goes into this local and no further; callers learn only that the
  // look failed. A handler that must show the error calls SelectedCell itself, as NOT does.
  xls_value_t error{};
  bool missing = false;
  if (!functions::SelectedCell(&error, env, arg.range, &out->holder, &missing)) {
    out->outcome = Outcome::kFailure;
    return;
  }
  if (missing) {
    out->outcome = Outcome::kMissing;
    return;
  }
  out->basic = functions::ScalarOf(out->holder);
  if (out->basic == nullptr) {
    out->outcome = Outcome::kFailure;
  }
}

// Shared body of the IS functions. The test sees only a real value; the two flags supply the
// answer where there is none to test, so each function states its own view of a failed look and of
// a missing cell.
template <typename Test>
void TypeTest(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, bool on_failure, bool on_missing,
              Test test) {
  Looked looked;
  Look(env, arg, &looked);
  bool answer = false;
  switch (looked.outcome) {
    case Outcome::kFailure: answer = on_failure; break;
    case Outcome::kMissing: answer = on_missing; break;
    case Outcome::kValue: answer = test(*looked.basic); break;
  }
  xls_free_value(result);
  xls_value_bool(result, answer ? 1 : 0);
}

bool IsError(const xls_basic_value_t& v) {
  return v.type == XLS_VALUE_ERROR;
}

// AND and OR: the first decisive value in visiting order wins.
class Logic {
 public:
  explicit Logic(bool is_and) : is_and_(is_and) {}

  // NO_ERROR to go on; kDecided once the answer is known; an error code with the error in result.
  BrmResult Visit(xls_value_t* result, const xls_basic_value_t& v) {
    switch (v.type) {
      case XLS_VALUE_EMPTY:
      case XLS_VALUE_TEXT:
      case XLS_VALUE_ARRAY: return NO_ERROR;
      // The returned code only has to stop the walk. RunLogic passes it to FailWith, which finds
      // this error already in result and keeps it.
      case XLS_VALUE_ERROR: SetError(result, v.error); return sdmErrError;
      default: break;
    }
    noted_ = true;
    const bool zero = xls_basic_value_todouble(&v) == 0;
    // One comparison serves both functions. For AND, is_and_ is true and a zero decides; for OR it
    // is false and a nonzero value decides. AND(1, 0) stops at the 0 with FALSE, OR(0, 1) at the 1
    // with TRUE.
    if (zero == is_and_) {
      xls_value_bool(result, is_and_ ? 0 : 1);
      return kDecided;
    }
    return NO_ERROR;
  }

  // Reached only when no value was decisive: all counted values were then nonzero for AND, or zero
  // for OR, which fixes the answer. Without any counted value there is none, hence the error.
  void Finish(xls_value_t* result) const {
    if (!noted_) {
      SetError(result, BIFF_ERR_VALUE);
      return;
    }
    xls_value_bool(result, is_and_ ? 1 : 0);
  }

  // Travels in the same return value as the error codes, so it must differ from NO_ERROR and from
  // each code a visit or a range walk can return; otherwise a finished answer would be treated as
  // a failure or as a reason to go on.
  static constexpr BrmResult kDecided = 1;

 private:
  bool is_and_;
  // Carried across all arguments of a call, so one number anywhere is enough to avoid "#VALUE!".
  bool noted_ = false;
};

// Feeds the values of all arguments to a single Logic: each cell of a range, each element of an
// array constant, and one value for anything else.
void RunLogic(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, int count, bool is_and) {
  Logic logic(is_and);
  xls_value_empty(result);
  for (int i = 0; i < count; ++i) {
    const xls_value_t& arg = args[i];
    BrmResult rc = NO_ERROR;
    if (functions::IsRange(arg)) {
      rc = xls_range_each_cell(env, arg.range, result,
                               [&](const xls_range_cell& cell) { return logic.Visit(result, *cell.value); });
    } else if (functions::IsArrayConstant(arg)) {
      const size_t n = static_cast<size_t>(arg.constant.array->rows) * arg.constant.array->columns;
      // Leaves the loop as soon as a visit decides or fails, so later elements cannot overwrite
      // the result. An array without element storage contributes nothing.
      for (size_t e = 0; e < n && rc == NO_ERROR && arg.constant.array->elements != nullptr; ++e) {
        rc = logic.Visit(result, arg.constant.array->elements[e]);
      }
    } else {
      const xls_basic_value_t* basic = functions::ScalarOf(arg);
      if (basic == nullptr) {
        SetError(result, BIFF_ERR_NO_MEMORY);
        return;
      }
      rc = logic.Visit(result, *basic);
    }
    // Checked before the general failure test, because kDecided is not NO_ERROR either and
    // FailWith would replace the boolean with an error.
    if (rc == Logic::kDecided) {
      return;
    }
    if (rc != NO_ERROR) {
      functions::FailWith(result, rc);
      return;
    }
  }
  logic.Finish(result);
}

// A branch of IF as the result will hold it.
BrmResult Branch(const xls_value_t& arg, xls_value_t* out) {
  // A formula's cached array is cut down to its first element, or to an empty value if it has
  // none. An array constant does not match and is copied whole below.
  if (arg.kind == XLS_KIND_FORMULA && arg.formula.cached.type == XLS_VALUE_ARRAY) {
    const xls_basic_value_t* first = functions::ScalarOf(arg);
    if (first == nullptr) {
      xls_value_empty(out);
      return NO_ERROR;
    }
    // Fills only the constant part of out and does not set its kind, so out has to be prepared
    // beforehand; xls_func_if empties result for this.
    return xls_copy_basic_value(&out->constant, first);
  }
  // An empty branch shows as 0 and not as a blank.
  if (arg.kind == XLS_KIND_CONSTANT && arg.constant.type == XLS_VALUE_EMPTY) {
    xls_value_long(out, 0);
    return NO_ERROR;
  }
  return xls_value_copy(out, &arg);
}

}  // namespace

// Needs at least two arguments, as args[1] is read without a check. Both branches arrive in args
// already; this only picks one.
void xls_func_if(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  xls_value_t holder{};
  const xls_value_t* condition = &args[0];
  if (functions::IsRange(args[0])) {
    bool missing = false;
    if (!functions::SelectedCell(result, env, args[0].range, &holder, &missing)) {
      return;
    }
    condition = &holder;
  }
  double truth = 0;
  const BrmResult rc = xls_value_todouble(condition, result, &truth, env, 0x0104);
  // Released before rc is examined, so the failure path frees it as well; truth is a plain number
  // and no longer depends on it.
  xls_free_value(&holder);
  if (rc != NO_ERROR) {
    return;
  }
  xls_value_empty(result);
  // With two arguments a zero condition gives FALSE. With three, an empty third argument goes
  // through Branch and gives 0 instead.
  if (truth == 0 && count < 3) {
    xls_value_bool(result, 0);
    return;
  }
  // Any nonzero condition, negative or fractional too, selects args[1]; zero selects args[2].
  if (Branch(args[truth != 0 ? 1 : 2], result) != NO_ERROR) {
    xls_free_value(result);
    SetError(result, BIFF_ERR_NO_MEMORY);
  }
}

void xls_func_and(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunLogic(result, env, args, count, true);
}
void xls_func_or(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunLogic(result, env, args, count, false);
}

// Selects the cell itself instead of calling Look, so that a failed selection leaves its error in
// result.
void xls_func_not(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Looked looked;
  if (functions::IsRange(args[0])) {
    bool missing = false;
    if (!functions::SelectedCell(result, env, args[0].range, &looked.holder, &missing)) {
      return;
    }
    if (missing) {
      xls_value_bool(result, 1);
      return;
    }
    looked.basic = functions::ScalarOf(looked.holder);
  } else {
    looked.basic = functions::ScalarOf(args[0]);
  }
  if (looked.basic == nullptr || looked.basic->type == XLS_VALUE_TEXT) {
    SetError(result, BIFF_ERR_VALUE);
  } else if (looked.basic->type == XLS_VALUE_ERROR) {
    SetError(result, looked.basic->error);
  } else {
    xls_value_bool(result, xls_basic_value_todouble(looked.basic) == 0 ? 1 : 0);
  }
}

void xls_func_true(xls_value_t* result, xls_recalc_env*, xls_value_t*, int) {
  xls_value_bool(result, 1);
}
void xls_func_false(xls_value_t* result, xls_recalc_env*, xls_value_t*, int) {
  xls_value_bool(result, 0);
}
void xls_func_na(xls_value_t* result, xls_recalc_env*, xls_value_t*, int) {
  SetError(result, BIFF_ERR_NA);
}

void xls_func_iserror(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], true, false, IsError);
}
void xls_func_iserr(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], true, false,
           [](const xls_basic_value_t& v) { return v.type == XLS_VALUE_ERROR && v.error != BIFF_ERR_NA; });
}
void xls_func_isna(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], false, false,
           [](const xls_basic_value_t& v) { return v.type == XLS_VALUE_ERROR && v.error == BIFF_ERR_NA; });
}
void xls_func_isblank(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], false, true, [](const xls_basic_value_t& v) { return v.type == XLS_VALUE_EMPTY; });
}
void xls_func_isnumber(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], false, false, [](const xls_basic_value_t& v) {
    return v.type == XLS_VALUE_INTEGER || v.type == XLS_VALUE_NUMBER;
  });
}
void xls_func_istext(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], false, false, [](const xls_basic_value_t& v) { return v.type == XLS_VALUE_TEXT; });
}
void xls_func_islogical(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], false, false,
           [](const xls_basic_value_t& v) { return v.type == XLS_VALUE_BOOLEAN; });
}
void xls_func_isnontext(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  TypeTest(result, env, args[0], true, true, [](const xls_basic_value_t& v) { return v.type != XLS_VALUE_TEXT; });
}

void xls_func_error_type(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Looked looked;
  Look(env, args[0], &looked);
  // The outcome is tested first because basic is null for the other two.
  const int32_t type = looked.outcome == Outcome::kValue && looked.basic->type == XLS_VALUE_ERROR
                           ? xls_get_error_type_by_error_code(looked.basic->error)
                           : 0;
  if (type == 0) {
    SetError(result, BIFF_ERR_NA);
    return;
  }
  xls_value_long(result, type);
}

void xls_func_n(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Looked looked;
  Look(env, args[0], &looked);
  // Cleared ahead of the early return, so it is null whatever the argument turns out to be.
  env->suggested_format = nullptr;
  if (looked.outcome != Outcome::kValue) {
    xls_value_long(result, 0);
    return;
  }
  const xls_basic_value_t& v = *looked.basic;
  switch (v.type) {
    case XLS_VALUE_NUMBER: xls_value_double(result, v.number); break;
    case XLS_VALUE_INTEGER: xls_value_long(result, v.integer); break;
    case XLS_VALUE_ERROR: SetError(result, v.error); break;
    case XLS_VALUE_BOOLEAN: xls_value_long(result, v.boolean != 0 ? 1 : 0); break;
    default: xls_value_long(result, 0); break;
  }
}
