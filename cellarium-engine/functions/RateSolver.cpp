/*
 * Finds a rate at which a callback function becomes zero, keeping all its progress in the caller's
 * solver struct. Newton, the sign search and the bracketing loop hand their samples to Record,
 * which keeps one point where the function is positive and one where it is negative. Points
 * visited by a Newton run that failed therefore still serve as ends of the bracket. An exact zero,
 * or a step or bracket narrower than the tolerance, sets root and done, and the running phase
 * stops there.
 */
#include "cellarium-engine/functions/RateSolver.h"

#include <cmath>

namespace {

// Iterations skipped because a point could not be evaluated count too, so the bracketing loop ends
// even if no evaluation succeeds.
constexpr int kBracketIterations = 160;

bool Inside(const xls_rate_solver& s, double x) {
  return x >= s.lower && x <= s.upper;
}

// Keeps the sample as the positive or negative point when it brackets the root more tightly.
void Record(xls_rate_solver* s, double x, double f) {
  if (f == 0) {
    s->root = x;
    s->done = true;
    return;
  }
  if (f < 0) {
    // With a positive point known, the new sample wins if it lies nearer to that point. Without
    // one there is no bracket to narrow, so the value nearer to zero wins: -2 replaces -5.
    const bool replace = !s->has_negative ||
                         (s->has_positive ? std::fabs(x - s->positive_point) < std::fabs(s->negative_point - s->positive_point)
                                          : f > s->negative_value);
    if (replace) {
      s->negative_point = x;
      s->negative_value = f;
      s->has_negative = true;
    }
    return;
  }
  const bool replace = !s->has_positive ||
                       (s->has_negative ? std::fabs(x - s->negative_point) < std::fabs(s->positive_point - s->negative_point)
                                        : f < s->positive_value);
  if (replace) {
    s->positive_point = x;
    s->positive_value = f;
    s->has_positive = true;
  }
}

void Sample(xls_rate_solver* s, double x) {
  double f = 0;
  // A point outside the limits or without a finite value is dropped silently, so the sign search
  // simply moves on to its next point.
  if (Inside(*s, x) && s->f(s->context, x, &f) && std::isfinite(f)) {
    Record(s, x, f);
  }
}

bool Newton(xls_rate_solver* s, double x, int steps) {
  for (int step = 0; step < steps && Inside(*s, x); ++step) {
    double f = 0;
    if (!s->f(s->context, x, &f) || !std::isfinite(f)) {
      return false;
    }
    // Recording comes before the derivative is asked for, so the sample is kept even if the slope
    // then fails.
    Record(s, x, f);
    if (s->done) {
      return true;
    }
    double slope = 0;
    if (!s->derivative(s->context, x, &slope) || slope == 0 || !std::isfinite(slope)) {
      return false;
    }
    const double next = x - f / slope;
    // The equality test comes first because with x and next both 0 the quotient is 0/0, a NaN that
    // never compares below the tolerance.
    if (next == x || std::fabs(next - x) / (std::fabs(x) + std::fabs(next)) < s->tolerance) {
      s->root = next;
      s->done = true;
      return true;
    }
    x = next;
  }
  return false;
}

void SignSearch(xls_rate_solver* s, double guess) {
  // Tries points ever further from the guess on both sides and stops once both signs are known. A
  // guess of 0.1 gives 0.2, 0.05, 0.4, 0.025 and so on up to 6.4 and 0.0015625.
  for (double b = 2; b <= 64 && !(s->has_positive && s->has_negative) && !s->done; b *= 2) {
    Sample(s, b * guess);
    if (!s->done) {
      Sample(s, guess / b);
    }
  }
}

bool Evaluate(const xls_rate_solver& s, double x, double* f) {
  return s.f(s.context, x, f) && std::isfinite(*f);
}

// The derivative test of the bracketing phase: a secant step from an anchor that lands between the
// points sends the iteration to the midpoint. Returns false to skip the iteration.
bool SecantLandsInside(xls_rate_solver* s, int* counter, double* next) {
  // The counter advances even when the test fails, so the next call uses another anchor: positive
  // point, midpoint, negative point, midpoint, then again from the start.
  const int k = (*counter)++;
  const double p = s->positive_point;
  const double n = s->negative_point;
  double anchor = (p + n) / 2;
  double at_anchor = 0;
  if (k % 4 == 0) {
    anchor = p;
    at_anchor = s->positive_value;
  } else if (k % 4 == 2) {
    anchor = n;
    at_anchor = s->negative_value;
  } else if (!Evaluate(*s, anchor, &at_anchor)) {
    return false;
  }
  const double h = std::fabs(p - n) / 1000000;
  double left = anchor - h;
  double right = anchor + h;
  // The slope is a difference quotient over anchor - h and anchor + h. At a limit of the range the
  // outer point falls back to the anchor and the quotient becomes one-sided.
  if (!Inside(*s, left)) {
    left = anchor;
  }
  if (!Inside(*s, right)) {
    right = anchor;
  }
  double fl = 0;
  double fr = 0;
  if (left == right || !Evaluate(*s, left, &fl) || !Evaluate(*s, right, &fr)) {
    return false;
  }
  const double slope = (fr - fl) / (right - left);
  if (!std::isfinite(slope) || slope == 0) {
    return false;
  }
  const double target = anchor - at_anchor / slope;
  if (target < std::fmin(p, n) || target > std::fmax(p, n)) {
    return false;
  }
  *next = (p + n) / 2;
  return true;
}

bool Bracket(xls_rate_solver* s) {
  if (!s->has_positive || !s->has_negative) {
    return false;
  }
  auto width = [s] {
    return std::fabs(s->positive_point - s->negative_point) /
           (std::fabs(s->positive_point) + std::fabs(s->negative_point));
  };
  double w = width();
  int secant_steps = 0;
  for (int i = 0; i < kBracketIterations; ++i) {
    const double p = s->positive_point;
    const double n = s->negative_point;
    double x = (p + n) / 2;
    // Iterations 0, 4, 8 and so on take a Ridders step, the odd ones bisect, and the remaining
    // ones bisect only after the secant test once the relative width is at most 0.1.
    if (i % 4 == 0) {
      double fm = 0;
      if (!Evaluate(*s, x, &fm)) {
        continue;
      }
      if (fm == 0) {
        Record(s, x, fm);
        return true;
      }
      const double root = std::sqrt(fm * fm - s->positive_value * s->negative_value);
      if (root == 0 || !std::isfinite(root)) {
        continue;
      }
      // The stored values have opposite signs, so the term under the root is a sum of two positive
      // amounts. For f = 3 - x with p = 0 and n = 4, the midpoint 2 has fm = 1, the root is sqrt(1
      // + 3) = 2, and x = 2 + 2 * 1 / 2 = 3.
      x = x + (x - p) * fm / root;
    } else if (i % 4 == 2 && w <= 0.1) {
      if (!SecantLandsInside(s, &secant_steps, &x)) {
        continue;
      }
    }
    double fx = 0;
    if (!Evaluate(*s, x, &fx)) {
      continue;
    }
    Record(s, x, fx);
    if (s->done) {
      return true;
    }
    w = width();
    if (w < s->tolerance) {
      // Both branches give the negative end of the bracket: if fx is negative, Record has just
      // made x the negative point.
      s->root = s->negative_value < fx ? s->negative_point : x;
      s->done = true;
      return true;
    }
  }
  return false;
}

}  // namespace

bool xls_rate_solve(xls_rate_solver* solver, double guess, int newton_steps) {
  // Only done is reset here. The has_positive and has_negative flags are used as they come in, so
  // the caller must clear them before the call.
  solver->done = false;
  if (Newton(solver, guess, newton_steps) && solver->done) {
    return true;
  }
  if (solver->done) {
    return true;
  }
  SignSearch(solver, guess);
  if (solver->done) {
    return true;
  }
  return Bracket(solver);
}
