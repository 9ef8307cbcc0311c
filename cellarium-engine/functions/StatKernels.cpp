/*
 * Computes one aggregate, chosen by kernel, over a block of numbers. The first switch serves the
 * kernels that accept an empty block and return 0 for it. The others divide by n or n - 1 or need
 * a mean, so they pass a count check before the second switch.
 */
#include "cellarium-engine/functions/StatKernels.h"

#include <cmath>

namespace {

// The plain sum, added in order: the files' writers store exactly what it gives, 188.99999999999997
// where a correcting second pass would give 189 and 3.4000000000000004 where it would give 3.4.
double Sum(const double* v, uint32_t n) {
  double s = 0;
  for (uint32_t i = 0; i < n; ++i) {
    s += v[i];
  }
  return s;
}

// Goes over the block twice, for the mean and then for the squares: 2, 4 and 6 have mean 4 and
// give 4 + 0 + 4 = 8.
double SquaredDeviations(const double* v, uint32_t n) {
  const double mean = Sum(v, n) / n;
  double squares = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const double d = v[i] - mean;
    squares += d * d;
  }
  return squares;
}

}  // namespace

BrmResult xls_stat_compute(xls_stat_kernel kernel, const double* values, uint32_t n, double* out) {
  *out = 0;
  switch (kernel) {
    case XLS_STAT_SUM: *out = Sum(values, n); return NO_ERROR;
    case XLS_STAT_COUNT: *out = n; return NO_ERROR;
    case XLS_STAT_MAX:
    case XLS_STAT_MIN:
      for (uint32_t i = 0; i < n; ++i) {
        // The first value is taken unconditionally; otherwise the initial 0 would win as the
        // maximum of -3 and -5.
        if (i == 0 || (kernel == XLS_STAT_MAX ? values[i] > *out : values[i] < *out)) {
          *out = values[i];
        }
      }
      return NO_ERROR;
    case XLS_STAT_PRODUCT:
      // An empty block keeps the 0 set above instead of the neutral 1.
      if (n > 0) {
        *out = 1;
        for (uint32_t i = 0; i < n; ++i) {
          *out *= values[i];
        }
      }
      return NO_ERROR;
    default: break;
  }
  const bool sample = kernel == XLS_STAT_VAR_SAMPLE || kernel == XLS_STAT_STDEV_SAMPLE;
  if (n == 0 || (sample && n == 1)) {
    return sdmErrDiv0;
  }
  switch (kernel) {
    case XLS_STAT_MEAN: *out = Sum(values, n) / n; return NO_ERROR;
    case XLS_STAT_DEVSQ: *out = SquaredDeviations(values, n); return NO_ERROR;
    case XLS_STAT_VAR_SAMPLE: *out = SquaredDeviations(values, n) / (n - 1); return NO_ERROR;
    case XLS_STAT_VAR_POPULATION: *out = SquaredDeviations(values, n) / n; return NO_ERROR;
    case XLS_STAT_STDEV_SAMPLE: *out = std::sqrt(SquaredDeviations(values, n) / (n - 1)); return NO_ERROR;
    default: *out = std::sqrt(SquaredDeviations(values, n) / n); return NO_ERROR;
  }
}
