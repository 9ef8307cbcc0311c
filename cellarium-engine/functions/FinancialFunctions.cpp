// NPV, PV, FV, PMT, NPER, RATE, IRR and the depreciations SLN, SYD and DDB.
#include <cmath>

#include "cellarium-engine/functions/FunctionSupport.h"
#include "cellarium-engine/functions/Handlers.h"
#include "cellarium-engine/functions/RateSolver.h"

namespace {

using functions::NumberArg;
using functions::SetError;
using functions::SetNumber;

// The largest double over about 1e10: (1 + r)^n stays finite for rates within the solvers' bounds.
constexpr double kGrowthBound = 1.7976931348623157e298;
// Used for both IRR and RATE, through Solver.
constexpr double kTolerance = 1e-10;
constexpr uint16_t kCashFlowFlags = 0x0309;

// (1 + r)^n, through pow as the files' writers compute it: exp(n ln(1 + r)) differs from their results
// in the 14th digit.
double Compound(double r, double n) {
  return std::pow(1 + r, n);
}

// ((1 + r)^n - 1) / r.
double Annuity(double r, double n) {
  // The limit for a rate of 0, where the formula would be 0 / 0.
  if (r == 0) {
    return n;
  }
  // log1p has no finite value for rates of -1 and below, so these go through pow.
  if (r <= -1) {
    return (std::pow(1 + r, n) - 1) / r;
  }
  // For tiny rates (1 + r)^n lies so close to 1 that subtracting 1 would lose most digits; expm1
  // and log1p keep them.
  return std::expm1(n * std::log1p(r)) / r;
}

// The numbered arguments from first on, with defaults for absent ones; false once one failed.
bool Numbers(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, int count, int first, int n,
             double* out) {
  for (int i = 0; i < n; ++i) {
    // An absent argument leaves out[i] as the caller set it, so the defaults are the initial
    // values of the caller's array: 0 throughout, except for the factor 2 of DDB.
    if (first + i < count && !NumberArg(result, env, args[first + i], &out[i])) {
      return false;
    }
  }
  return true;
}

bool TypeArg(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, int count, int index, long* type) {
  *type = 0;
  return index >= count || functions::LongArg(result, env, args[index], type);
}

// Cash flows of IRR and NPV: a range or an array through the collectors, other values one by one.
BrmResult CashFlows(xls_value_t* result, xls_recalc_env* env, const xls_value_t& arg, xls_num_list* out) {
  if (functions::IsRange(arg)) {
    return xls_range_collect_num(result, arg.range, out, env, kCashFlowFlags);
  }
  if (functions::IsArrayConstant(arg)) {
    return xls_array_collect_num(&arg.constant, result, out, kCashFlowFlags);
  }
  // For a value given directly, emptiness, text and booleans add no cash flow and aren't errors.
  // They also take up no period, so later flows move forward.
  const xls_basic_value_t* basic = functions::ScalarOf(arg);
  if (basic == nullptr || basic->type == XLS_VALUE_EMPTY || basic->type == XLS_VALUE_TEXT ||
      basic->type == XLS_VALUE_BOOLEAN) {
    return NO_ERROR;
  }
  if (basic->type == XLS_VALUE_ERROR) {
    SetError(result, basic->error);
    return sdmErrError;
  }
  if (xls_num_list_push(out, xls_basic_value_todouble(basic)) != NO_ERROR) {
    SetError(result, BIFF_ERR_NO_MEMORY);
    return generalErrMemoryError;
  }
  return NO_ERROR;
}

struct Flows {
  // Borrowed from the caller's NumberList, which must outlive the solving.
  const double* v;
  uint32_t n;
};

bool IrrValue(const void* context, double r, double* out) {
  const auto* flows = static_cast<const Flows*>(context);
  // The flows are carried forward to a common later date instead of being discounted, which needs
  // no division and has the same root for rates above -1. For -100 and 110 at 0.1 the sum is -100
  // * 1.21 + 110 * 1.1 = 0.
  double sum = 0;
  for (uint32_t i = 0; i < flows->n; ++i) {
    sum += flows->v[i] * Compound(r, flows->n - i);
  }
  *out = sum;
  return true;
}

bool IrrSlope(const void* context, double r, double* out) {
  const auto* flows = static_cast<const Flows*>(context);
  double sum = 0;
  for (uint32_t i = 0; i < flows->n; ++i) {
    // The derivative of IrrValue term by term; the exponents of the two must be changed together.
    sum += (flows->n - i) * flows->v[i] * Compound(r, flows->n - i - 1.0);
  }
  *out = sum;
  return true;
}

// The order of the members matters: xls_func_rate fills the struct by position from its arguments.
struct RateTerms {
  double periods;
  double payment;
  double present;
  double future;
  double type;
};

bool RateValue(const void* context, double x, double* out) {
  const auto* t = static_cast<const RateTerms*>(context);
  // Zero is refused because RateSlope divides by the rate; both functions turn down the same
  // points. The value itself is the balance of payments, present and future value, which is 0 at
  // the rate sought.
  if (x <= -1 || x == 0) {
    return false;
  }
  *out = (1 + t->type * x) * t->payment * Annuity(x, t->periods) + t->present * Compound(x, t->periods) + t->future;
  return true;
}

// With c = (1 + x)^periods, the payment part of RateValue equals payment * (1 / x + type) * (c -
// 1). The first term here comes from differentiating 1 / x, the second from differentiating c in
// the payment and present value parts.
bool RateSlope(const void* context, double x, double* out) {
  const auto* t = static_cast<const RateTerms*>(context);
  if (x <= -1 || x == 0) {
    return false;
  }
  *out = -t->payment * Annuity(x, t->periods) / x +
         t->periods * Compound(x, t->periods - 1) * (t->present + (t->type + 1 / x) * t->payment);
  return true;
}

xls_rate_solver Solver(xls_rate_function_t f, xls_rate_function_t slope, const void* context, double lower,
                       double upper) {
  xls_rate_solver solver{};
  solver.f = f;
  solver.derivative = slope;
  // Only the pointer is kept, so the flows or terms must stay in place until solving is done.
  solver.context = context;
  solver.lower = lower;
  solver.upper = upper;
  solver.tolerance = kTolerance;
  return solver;
}

// PV, FV, PMT and NPER share rate, periods, one of payment and present, future and type.
struct Terms {
  double rate;
  double periods;
  double a;  // the payment or the present value, by function
  double b;  // the present value, the future value or the payment, by function
  double c;
  long type;
};

bool TermsOf(xls_value_t* result, xls_recalc_env* env, const xls_value_t* args, int count, Terms* terms) {
  // Arguments are placed by position, whatever the function calls them. The payment is in a for PV
  // and FV, but in periods for NPER; the present value is in a for PMT and NPER, and in b for FV.
  double numbers[4] = {};
  if (!Numbers(result, env, args, count, 0, 4, numbers) || !TypeArg(result, env, args, count, 4, &terms->type)) {
    return false;
  }
  terms->rate = numbers[0];
  terms->periods = numbers[1];
  terms->a = numbers[2];
  terms->b = numbers[3];
  return true;
}

}  // namespace

void xls_func_npv(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  double rate = 0;
  if (!NumberArg(result, env, args[0], &rate)) {
    return;
  }
  // The values of all arguments go into one list before any are discounted, so the periods run on
  // from one argument to the next.
  functions::NumberList values;
  for (int i = 1; i < count; ++i) {
    const BrmResult rc = CashFlows(result, env, args[i], &values.list);
    if (rc != NO_ERROR) {
      functions::FailWith(result, rc);
      return;
    }
  }
  double sum = 0;
  for (uint32_t j = 0; j < values.list.count; ++j) {
    // The first value is discounted by one whole period: at 0.1, the flows 110 and 121 give 110 /
    // 1.1 + 121 / 1.21 = 200.
    sum += values.list.data[j] / Compound(rate, j + 1.0);
  }
  SetNumber(result, sum);
}

void xls_func_irr(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  functions::NumberList values;
  const xls_value_t& flows_arg = args[0];
  // A single value can't be a series of flows. An error value is reported as "#VALUE!" rather than
  // as itself, anything else as "#NUM!".
  if (!functions::IsRange(flows_arg) && !functions::IsArrayConstant(flows_arg)) {
    const xls_basic_value_t* basic = functions::ScalarOf(flows_arg);
    SetError(result, basic != nullptr && basic->type == XLS_VALUE_ERROR ? BIFF_ERR_VALUE : BIFF_ERR_NUM);
    return;
  }
  const BrmResult rc = CashFlows(result, env, flows_arg, &values.list);
  if (rc != NO_ERROR) {
    functions::FailWith(result, rc);
    return;
  }
  double guess = 0.1;
  if (count > 1 && !NumberArg(result, env, args[1], &guess)) {
    return;
  }
  // Flows of one sign can't add up to 0 at a rate above -1, so at least one of each sign is
  // required before solving.
  bool positive = false;
  bool negative = false;
  for (uint32_t i = 0; i < values.list.count; ++i) {
    positive = positive || values.list.data[i] > 0;
    negative = negative || values.list.data[i] < 0;
  }
  if (values.list.count < 2 || !positive || !negative) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  const Flows flows{values.list.data, values.list.count};
  // The largest 1 + r whose nth power stays within kGrowthBound. For 100 flows it is about 960,
  // which then limits the upper bound; for 2 flows the limit of 1e10 takes effect instead.
  const double reach = std::pow(kGrowthBound, 1.0 / flows.n);
  xls_rate_solver solver =
      Solver(IrrValue, IrrSlope, &flows, std::fmax(-0.05, 1 - reach), std::fmin(1e10, reach - 1));
  // The second start is tried only when the first finds no root, and the root is read only after a
  // success.
  if (xls_rate_solve(&solver, guess, 50) || xls_rate_solve(&solver, -0.99, 50)) {
    SetNumber(result, solver.root);
    return;
  }
  SetError(result, BIFF_ERR_NUM);
}

void xls_func_rate(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  double numbers[4] = {};
  long type = 0;
  double guess = 0.1;
  if (!Numbers(result, env, args, count, 0, 4, numbers) || !TypeArg(result, env, args, count, 4, &type) ||
      (count > 5 && !NumberArg(result, env, args[5], &guess))) {
    return;
  }
  const RateTerms terms{numbers[0], numbers[1], numbers[2], numbers[3], static_cast<double>(type)};
  // Without payment and future value only present * (1 + x)^periods remains, which has no root to
  // find. Refusing periods of 0 and below also protects the division in reach.
  if (terms.periods <= 0 || (terms.future == 0 && terms.payment == 0)) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  // RATE insists on 0 or 1, while PMT, FV, PV and NPER take any type other than 0 as 1.
  if (type != 0 && type != 1) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  // RateValue can't be evaluated at 0, so the solver mustn't start there.
  if (guess == 0) {
    guess = 0.1;
  }
  const double reach = std::pow(kGrowthBound, 1.0 / terms.periods);
  xls_rate_solver solver = Solver(RateValue, RateSlope, &terms, std::fmax(-1e10, 1 - reach), std::fmin(1e10, reach - 1));
  if (xls_rate_solve(&solver, guess, 100)) {
    SetNumber(result, solver.root);
    return;
  }
  SetError(result, BIFF_ERR_NUM);
}

void xls_func_pmt(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Terms t{};
  if (!TermsOf(result, env, args, count, &t)) {
    return;
  }
  // Annuity is 0 for no periods, and the payment is divided by it.
  if (t.periods == 0) {
    SetError(result, BIFF_ERR_DIV0);
    return;
  }
  const double with_type = t.type != 0 ? 1 : 0;
  // Solves present * growth + payment * annuity * (1 + rate * type) + future = 0 for the payment;
  // FV and PV solve the same equation for their own unknown. At rate 0, 1000 over 10 periods gives
  // -1000 / 10 = -100.
  SetNumber(result, (-t.b - t.a * Compound(t.rate, t.periods)) /
                        (Annuity(t.rate, t.periods) * (1 + t.rate * with_type)));
}

void xls_func_fv(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Terms t{};
  if (!TermsOf(result, env, args, count, &t)) {
    return;
  }
  const double with_type = t.type != 0 ? 1 : 0;
  // The sign is turned because money paid out is negative: paying -100 twice at 0.1 has an annuity
  // of 2.1 and a result of 210.
  SetNumber(result, -(Annuity(t.rate, t.periods) * (1 + t.rate * with_type) * t.a +
                      Compound(t.rate, t.periods) * t.b));
}

void xls_func_pv(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Terms t{};
  if (!TermsOf(result, env, args, count, &t)) {
    return;
  }
  const double c = Compound(t.rate, t.periods);
  // Growth is 0 at a rate of -1 with periods above 0, and the result is divided by it.
  if (c == 0) {
    SetError(result, BIFF_ERR_DIV0);
    return;
  }
  const double with_type = t.type != 0 ? 1 : 0;
  SetNumber(result, (-t.b - Annuity(t.rate, t.periods) * (1 + t.rate * with_type) * t.a) / c);
}

void xls_func_nper(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  Terms t{};
  if (!TermsOf(result, env, args, count, &t)) {
    return;
  }
  // Here the second argument is the payment and the third the present value.
  const double payment = t.periods;
  const double present = t.a;
  const double future = t.b;
  // log1p below needs a rate above -1.
  if (t.rate <= -1) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  if (payment == 0) {
    SetError(result, t.rate != 0 ? BIFF_ERR_NUM : BIFF_ERR_DIV0);
    return;
  }
  // Without interest the periods follow from a plain division; the general formula would end in 0
  // / 0.
  if (t.rate == 0) {
    SetNumber(result, -(future + present) / payment);
    return;
  }
  const double with_type = t.type != 0 ? 1 : 0;
  const double c = payment * (1 + t.rate * with_type);
  // This is (1 + rate)^periods, isolated from the equation used by PMT, so the logarithm gives the
  // periods. At 0.1, with payment -100, present 0 and future 210, it is (-100 - 21) / -100 = 1.21,
  // or 2 periods.
  const double q = (c - t.rate * future) / (c + t.rate * present);
  // No number of periods leads to a growth of 0 or less, and its logarithm doesn't exist.
  if (q <= 0) {
    SetError(result, BIFF_ERR_VALUE);
    return;
  }
  SetNumber(result, std::log(q) / std::log1p(t.rate));
}

void xls_func_sln(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  double n[3] = {};
  if (!Numbers(result, env, args, count, 0, 3, n)) {
    return;
  }
  n[2] == 0 ? SetError(result, BIFF_ERR_DIV0) : SetNumber(result, (n[0] - n[1]) / n[2]);
}

void xls_func_syd(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  double n[4] = {};
  if (!Numbers(result, env, args, count, 0, 4, n)) {
    return;
  }
  const double cost = n[0];
  const double salvage = n[1];
  const double life = n[2];
  const double period = n[3];
  // Life must be above 0 for the division below, and the period can't lie beyond the life.
  if (life <= 0 || period <= 0 || salvage < 0 || life < period) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  // The share falls evenly with the remaining life. For 900 to write off over 5 periods, the first
  // gets 900 * 5 * 2 / 30 = 300 and the last 900 * 1 * 2 / 30 = 60.
  SetNumber(result, (cost - salvage) * (life - period + 1) * 2 / (life * (life + 1)));
}

void xls_func_ddb(xls_value_t* result, xls_recalc_env* env, xls_value_t* args, int count) {
  // The last value is the factor used when the fifth argument is absent.
  double n[5] = {0, 0, 0, 0, 2};
  if (!Numbers(result, env, args, count, 0, 5, n)) {
    return;
  }
  const double cost = n[0];
  const double salvage = n[1];
  const double life = n[2];
  const double period = n[3];
  const double factor = n[4];
  if (cost < 0 || salvage < 0 || life <= 0 || period <= 0 || factor <= 0 || life < period) {
    SetError(result, BIFF_ERR_NUM);
    return;
  }
  // Nothing is left to write off.
  if (cost <= salvage) {
    SetNumber(result, 0);
    return;
  }
  const double g = 1 - factor / life;
  // The book value before the period. For a period of 1 or a fraction of it this is the full cost,
  // since a power below 0 would raise it above the cost.
  const double start = period > 1 ? cost * std::pow(g, period - 1) : cost;
  const double end = cost * std::pow(g, period);
  // The book value isn't written below the salvage value. With cost 1000, salvage 100 and life 5,
  // g is 0.6: period 4 gives 216 - 129.6 = 86.4, while period 5 would end at 77.76 and so gives
  // 129.6 - 100 = 29.6.
  const double depreciation = start - std::fmax(end, salvage);
  // Once the book value at the start is already below salvage, the difference is negative and the
  // result is 0.
  SetNumber(result, depreciation < 0 ? 0 : depreciation);
}
