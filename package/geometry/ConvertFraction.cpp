/*
 * Scales a length by a fraction, choosing the order of shifts so that each product fits in 32
 * bits.
 */
#include "package/geometry/ConvertFraction.h"

uint32_t ConvertFraction(uint32_t a, uint32_t b, uint32_t c) {
  if (b == 0 || a > b || c == 0) return 0;
  if (b > 1024 && c > 1024) {
    // The inner call has c = 1024, so it does not recurse again.
    a = ConvertFraction(a, b, 1024);
    b = 1024;
  }
  if (c > 0x3fffff) return ((c >> 10) * a / b) << 10;
  if (b > 0x3fffff) {
    a >>= 10;
    b >>= 10;
  }
  return c * a / b;
}
