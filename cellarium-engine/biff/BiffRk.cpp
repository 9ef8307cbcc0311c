/*
 * Unpacks a 32-bit RK number into a cell value, which stays an integer when the division by 100
 * leaves no remainder.
 */
#include <cstring>

#include "cellarium-engine/biff/BiffRecords.h"

void cel_xls_value_from_rk(uint32_t rk, xls_value_t* value) {
  xls_value_empty(value);
  bool by_100 = rk & 1;
  if (rk & 2) {
    // The shift keeps the sign. Stored 12300 with both bits set gives integer 123, and 1234 gives
    // 12.34.
    int32_t n = static_cast<int32_t>(rk) >> 2;
    if (!by_100) xls_value_long(value, n);
    else if (n % 100 == 0) xls_value_long(value, n / 100);
    else xls_value_double(value, n / 100.0);
    return;
  }
  // The upper 30 bits are the top of a double whose other bits are zero: 0x3FF00000 gives 1.0.
  uint64_t bits = uint64_t(rk & ~3u) << 32;
  double number;
  std::memcpy(&number, &bits, sizeof number);
  xls_value_double(value, by_100 ? number / 100 : number);
}
