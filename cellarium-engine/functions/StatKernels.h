// The statistical kernels the aggregate and the database functions share. Each runs over a block of
// n numbers that belongs to the caller and returns 0 or sdmErrDiv0.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

enum xls_stat_kernel : uint32_t {
  XLS_STAT_SUM,
  XLS_STAT_MEAN,
  XLS_STAT_COUNT,
  XLS_STAT_DEVSQ,
  XLS_STAT_VAR_SAMPLE,
  XLS_STAT_VAR_POPULATION,
  XLS_STAT_STDEV_SAMPLE,
  XLS_STAT_STDEV_POPULATION,
  XLS_STAT_MAX,
  XLS_STAT_MIN,
  XLS_STAT_PRODUCT,
};

BrmResult xls_stat_compute(xls_stat_kernel kernel, const double* values, uint32_t n, double* out);
