// The safeguarded root finder of RATE and IRR: Newton steps from a guess, then a search for a sign
// change, then a bracketing iteration of Ridders steps and bisection. Every phase is bounded, so a
// cash flow without a root ends in a failure, never a long loop.
#pragma once

#include <cstdint>

// A function of the rate, or its derivative; false when the rate cannot be evaluated.
typedef bool (*xls_rate_function_t)(const void* context, double rate, double* value);

struct xls_rate_solver {
  xls_rate_function_t f;
  xls_rate_function_t derivative;
  const void* context;
  double lower;
  double upper;
  double tolerance;
  // Filled as the solver runs.
  double positive_point;
  double positive_value;
  double negative_point;
  double negative_value;
  bool has_positive;
  bool has_negative;
  bool done;
  double root;
};

// Runs the Newton phase with at most newton_steps steps from guess, then the sign search and the
// bracketing phase; true with the root in solver->root.
bool xls_rate_solve(xls_rate_solver* solver, double guess, int newton_steps);
