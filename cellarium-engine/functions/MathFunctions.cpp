// The aggregates (SUM, AVERAGE, MIN, MAX, PRODUCT, VAR, VARP, STDEV, STDEVP, COUNT, COUNTA) and the
// functions of one or two numbers.
#include <cmath>

#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"
#include "cellarium-engine/functions/StatKernels.h"

namespace {

using functions::NumberArg;
using functions::NumberList;
using functions::SetError;
using functions::SetNumber;

constexpr double kPi = 3.141592653589793;
constexpr uint16_t kAggregateFlags = 0x0309;  // skip empty and missing cells, texts and booleans
constexpr uint16_t kCountFlags = 0x0249;      // only numbers
constexpr uint16_t kCountAllFlags = 0x0282;   // skip only empty and missing cells

// Gathers the numbers of the arguments of the aggregates, in argument order.
BrmResult Collect(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, int count, xls_num_list* out) {
  for (int i = 0; i < count; ++i) {
    const xls_value_t& arg = args[i];
    BrmResult rc = NO_ERROR;
    if (functions::IsRange(arg)) {
      rc = xls_range_collect_num(result, arg.range, out, env, kAggregateFlags);
    } else if (functions::IsArrayConstant(arg)) {
      rc = xls_array_collect_num(&arg.constant, result, out, kAggregateFlags);
    } else {
      const xls_basic_value_t* basic = functions::ScalarOf(arg);
      // Empties, texts and booleans given directly are left out without failing. An error value is
      // not skipped; it goes on to the conversion.
      if (basic == nullptr || basic->type == XLS_VALUE_EMPTY || basic->type == XLS_VALUE_TEXT ||
          basic->type == XLS_VALUE_BOOLEAN) {
        continue;
      }
      double number = 0;
      rc = xls_basic_value_todouble(basic, result, &number, XLS_CONV_PASS_ERROR);
      // The conversion is handed result and can report its own failure there; a failed push
      // cannot, so its error is set here.
      if (rc == NO_ERROR && xls_num_list_push(out, number) != NO_ERROR) {
        SetError(result, BIFF_ERR_NO_MEMORY);
        rc = generalErrMemoryError;
      }
    }
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  return NO_ERROR;
}

// How an aggregate answers a failed collection and a failed kernel.
struct Aggregate {
  xls_stat_kernel kernel;
  // True hands the failure to FailWith with result as Collect left it; false overwrites it with
  // #VALUE!.
  bool keeps_collection_error;
  // The answer when the kernel cannot compute: #DIV/0! for the mean, the variances and the
  // standard deviations, #VALUE! for the others.
  biff_error_t kernel_error;
};

// Works in two stages: the arguments are flattened into one list of numbers, then a single kernel
// reduces that list. The aggregates differ just in the Aggregate they pass.
void RunAggregate(const Aggregate& how, xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  NumberList numbers;
  // Cleared before Collect and not after it, because Collect may leave an error in result.
  xls_value_empty(result);
  const BrmResult rc = Collect(result, env, args, count, &numbers.list);
  if (rc != NO_ERROR) {
    if (how.keeps_collection_error) {
      functions::FailWith(result, sdmErrValue);
    } else {
      SetError(result, BIFF_ERR_VALUE);
    }
    return;
  }
  double value = 0;
  if (xls_stat_compute(how.kernel, numbers.list.data, numbers.list.count, &value) != NO_ERROR) {
    SetError(result, how.kernel_error);
    return;
  }
  SetNumber(result, value);
}

// COUNT and COUNTA: the values their flags keep, counted.
void RunCount(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count, uint16_t flags, bool all) {
  // The list serves as a counter: its values are not looked at, just how many were pushed.
  NumberList numbers;
  for (int i = 0; i < count; ++i) {
    const xls_value_t& arg = args[i];
    BrmResult rc = NO_ERROR;
    if (functions::IsRange(arg)) {
      rc = xls_range_collect_num(result, arg.range, &numbers.list, env, flags);
    } else if (functions::IsArrayConstant(arg)) {
      rc = xls_array_collect_num(&arg.constant, result, &numbers.list, flags);
    } else {
      const xls_basic_value_t* basic = functions::ScalarOf(arg);
      if (basic == nullptr) {
        // Collect skips an argument that has no scalar; here it fails the whole count.
        SetError(result, BIFF_ERR_VALUE);
        return;
      }
      // COUNT leaves out direct errors, texts and booleans without failing, while COUNTA takes
      // whatever is not empty, errors and texts included.
      const bool counted = all ? basic->type != XLS_VALUE_EMPTY
                               : basic->type != XLS_VALUE_EMPTY && basic->type != XLS_VALUE_TEXT &&
                                     basic->type != XLS_VALUE_ERROR && basic->type != XLS_VALUE_BOOLEAN;
      if (counted) {
        double number = 0;
        rc = xls_basic_value_todouble(basic, result, &number, all ? 0x0082 : 0);
        if (rc == NO_ERROR && xls_num_list_push(&numbers.list, number) != NO_ERROR) {
          rc = generalErrMemoryError;
          SetError(result, BIFF_ERR_NO_MEMORY);
        }
      }
    }
    if (rc != NO_ERROR) {
      functions::FailWith(result, rc);
      return;
    }
  }
  SetNumber(result, numbers.list.count);
}

// Functions of one number.
template <typename F>
void Unary(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, F f) {
  double x = 0;
  // When the conversion fails, f is not called and the error from NumberArg stands. f runs before
  // Unary returns, so the lambdas may capture by reference.
  if (NumberArg(result, env, args[0], &x)) {
    f(x);
  }
}

// Used just ahead of floor, for values that binary rounding left slightly below a whole number:
// 0.29 * 100 gives 28.999999999999996, whose plain floor is 28.
double Adjusted(double x) {
  return xls_math_add_epsilon(x);
}

// ROUND and TRUNC scale by a power of ten; negative digits divide so that whole results stay exact.
double Scaled(double x, long digits) {
  // With digits -2, 1234 becomes 1234 / 100 = 12.34. Multiplying by 0.01 instead would bring in a
  // factor that has no exact binary form.
  return digits >= 0 ? x * xls_math_pow10(static_cast<int>(digits)) : x / xls_math_pow10(static_cast<int>(-digits));
}

// Undoes Scaled and must get the same digits: 12 with digits -2 becomes 12 * 100 = 1200.
double Unscaled(double a, long digits) {
  return digits >= 0 ? a / xls_math_pow10(static_cast<int>(digits)) : a * xls_math_pow10(static_cast<int>(-digits));
}

// EVEN and ODD: the sign of x times the smallest whole number >= |x| of the wanted parity.
void Parity(xls_value_t* result, double x, bool odd) {
  // Working on the magnitude rounds away from zero on both sides. EVEN of -1.5 gets 2, already
  // even, so -2; ODD of 2 has the wrong parity and becomes 3; ODD of 0 becomes 1.
  double magnitude = std::ceil(std::fabs(x));
  const bool is_odd = std::fmod(magnitude, 2.0) == 1.0;
  if (is_odd != odd) {
    magnitude += 1;
  }
  functions::SetWhole(result, x < 0 ? -magnitude : magnitude);
}

}  // namespace

void xls_func_sum(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_SUM, true, BIFF_ERR_VALUE}, result, env, args, count);
}
void xls_func_average(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_MEAN, true, BIFF_ERR_DIV0}, result, env, args, count);
}
void xls_func_min(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_MIN, true, BIFF_ERR_VALUE}, result, env, args, count);
}
void xls_func_max(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_MAX, true, BIFF_ERR_VALUE}, result, env, args, count);
}
// A failed collection is answered as #VALUE! whatever error the arguments held, unlike in SUM. The
// variance and deviation functions do the same.
void xls_func_product(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_PRODUCT, false, BIFF_ERR_VALUE}, result, env, args, count);
}
void xls_func_var(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_VAR_SAMPLE, false, BIFF_ERR_DIV0}, result, env, args, count);
}
void xls_func_varp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_VAR_POPULATION, false, BIFF_ERR_DIV0}, result, env, args, count);
}
void xls_func_stdev(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_STDEV_SAMPLE, false, BIFF_ERR_DIV0}, result, env, args, count);
}
void xls_func_stdevp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunAggregate({XLS_STAT_STDEV_POPULATION, false, BIFF_ERR_DIV0}, result, env, args, count);
}
void xls_func_count(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunCount(result, env, args, count, kCountFlags, false);
}
void xls_func_counta(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  RunCount(result, env, args, count, kCountAllFlags, true);
}

void xls_func_abs(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, std::fabs(x)); });
}
// floor goes down for negative numbers too, so -2.5 gives -3 where TRUNC gives -2.
void xls_func_int(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, std::floor(x)); });
}
void xls_func_sqrt(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) {
    x < 0 ? SetError(result, BIFF_ERR_NUM) : SetNumber(result, std::sqrt(x));
  });
}
void xls_func_exp(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, std::exp(x)); });
}
void xls_func_ln(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  // Zero is refused along with the negatives: std::log gives minus infinity there and NaN below
  // it.
  Unary(result, env, args, [&](double x) { x <= 0 ? SetError(result, BIFF_ERR_NUM) : SetNumber(result, std::log(x)); });
}
void xls_func_log10(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) {
    x <= 0 ? SetError(result, BIFF_ERR_NUM) : SetNumber(result, std::log10(x));
  });
}
void xls_func_log(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  double x = 0;
  double base = 10;
  if (!NumberArg(result, env, args[0], &x) || (count > 1 && !NumberArg(result, env, args[1], &base))) {
    return;
  }
  // Base 1 is refused because its logarithm is 0 and would be the divisor below; the other two
  // tests keep both logarithms defined.
  if (base == 1 || base <= 0 || x <= 0) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  SetNumber(result, std::log(x) / std::log(base));
}
void xls_func_sin(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, std::sin(x)); });
}
void xls_func_cos(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, std::cos(x)); });
}
void xls_func_tan(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, std::tan(x)); });
}
void xls_func_atan(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, std::atan(x)); });
}
void xls_func_asin(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) {
    // Outside -1 to 1 the arc sine is undefined and std::asin would return NaN; ACOS has the same
    // domain.
    x < -1 || x > 1 ? SetError(result, BIFF_ERR_NUM) : SetNumber(result, std::asin(x));
  });
}
void xls_func_acos(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) {
    x < -1 || x > 1 ? SetError(result, BIFF_ERR_NUM) : SetNumber(result, std::acos(x));
  });
}
void xls_func_atan2(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  double x = 0;
  double y = 0;
  if (!NumberArg(result, env, args[0], &x) || !NumberArg(result, env, args[1], &y)) {
    return;
  }
  // The arguments arrive as x, y while std::atan2 takes y, x. The origin needs its own test,
  // because std::atan2 returns a plain number for it.
  x == 0 && y == 0 ? SetError(result, BIFF_ERR_DIV0) : SetNumber(result, std::atan2(y, x));
}
void xls_func_pi(xls_value_t* result, xls_recalc_env*, xls_value_t*, int) {
  SetNumber(result, kPi);
}
void xls_func_degrees(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, x * 180 / kPi); });
}
void xls_func_radians(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { SetNumber(result, x * kPi / 180); });
}
void xls_func_power(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  double base = 0;
  double exponent = 0;
  if (!NumberArg(result, env, args[0], &base) || !NumberArg(result, env, args[1], &exponent)) {
    return;
  }
  // These cases are settled before std::pow, which gives infinity for 0 to a negative power, 1 for
  // 0 to the power 0, and NaN for a negative base with a fractional exponent.
  if (base == 0 && exponent < 0) {
    SetError(result, BIFF_ERR_DIV0);
  } else if ((base == 0 && exponent == 0) || (base < 0 && exponent != std::floor(exponent))) {
    SetError(result, BIFF_ERR_NUM);
  } else {
    SetNumber(result, std::pow(base, exponent));
  }
}
void xls_func_mod(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  double n = 0;
  double d = 0;
  if (!NumberArg(result, env, args[0], &n) || !NumberArg(result, env, args[1], &d)) {
    return;
  }
  if (d == 0) {
    SetError(result, BIFF_ERR_DIV0);
    return;
  }
  // The remainder is taken on magnitudes and then fitted to the divisor's sign. For -7 and 3,
  // fmod(7, 3) is 1 and the signs differ, so the answer is 3 - 1 = 2; for 7 and -3 it is -2.
  double r = std::fmod(std::fabs(n), std::fabs(d));
  // Without the test r > 0, an exact multiple such as -6 and 3 would give 3 instead of 0.
  if (r > 0 && (n < 0) != (d < 0)) {
    r = std::fabs(d) - r;
  }
  // The test for 0 keeps a negative divisor from turning the answer into negative zero.
  SetNumber(result, r == 0 ? 0 : (d < 0 ? -r : r));
}
void xls_func_round(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  double x = 0;
  long digits = 0;
  if (!NumberArg(result, env, args[0], &x) || !functions::LongArg(result, env, args[1], &digits)) {
    return;
  }
  const double a = Scaled(x, digits);
  // Halves go away from zero, because each sign rounds its magnitude: 2.5 gives 3 and -2.5 gives
  // -3. The adjustment is made on the sum, since 1.005 * 100 + 0.5 comes out as 100.99999999999999
  // rather than 101.
  const double whole = a >= 0 ? std::floor(Adjusted(a + 0.5)) : -std::floor(Adjusted(0.5 - a));
  SetNumber(result, Unscaled(whole, digits));
}
void xls_func_trunc(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  double x = 0;
  long digits = 0;
  if (!NumberArg(result, env, args[0], &x) || (count > 1 && !functions::LongArg(result, env, args[1], &digits))) {
    return;
  }
  const double a = Scaled(x, digits);
  // Cuts towards zero by taking the floor of the magnitude: 2.7 gives 2 and -2.7 gives -2.
  const double whole = a >= 0 ? std::floor(Adjusted(a)) : -std::floor(Adjusted(-a));
  SetNumber(result, Unscaled(whole, digits));
}
void xls_func_even(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { Parity(result, x, false); });
}
void xls_func_odd(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) { Parity(result, x, true); });
}
void xls_func_fact(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int) {
  Unary(result, env, args, [&](double x) {
    // 170! is about 7.26e306 and fits a double, 171! does not. The limit is tested before the
    // fraction is dropped, so 170.5 passes and is answered as 170!.
    if (x < 0 || x >= 171) {
      SetError(result, BIFF_ERR_NUM);
      return;
    }
    const double n = std::floor(Adjusted(x));
    double product = 1;
    // Does not run for 0 and 1, which leaves 1. The product is a double because factorials soon
    // outgrow the integer types.
    for (double i = 2; i <= n; ++i) {
      product *= i;
    }
    SetNumber(result, product);
  });
}
