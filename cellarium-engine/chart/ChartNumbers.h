// Turning the chart renderer's doubles into canvas integers. Damaged charts give infinite, NaN or
// astronomically large positions and sizes; every conversion goes through here so that none is
// undefined behaviour and sums of a few converted values still fit 32 bits.
#pragma once

#include <cmath>
#include <cstdint>

// The chart geometry's pi.
constexpr double kChartPi = 3.14159265358979323846;

// The largest magnitude a converted value takes: four of them still add up inside 32 bits.
constexpr int32_t kChartIntLimit = 1 << 29;

// Truncated toward zero, clamped to +-kChartIntLimit; NaN gives 0.
inline int32_t chart_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= kChartIntLimit) return kChartIntLimit;
  if (v <= -kChartIntLimit) return -kChartIntLimit;
  return static_cast<int32_t>(v);
}

// The same for unsigned results: negative and NaN give 0.
inline uint32_t chart_to_uint(double v) {
  const int32_t n = chart_to_int(v);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}
