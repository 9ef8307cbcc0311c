// Printing integers and dates into UCS-2 and 8-bit buffers, and printf-style formatting into
// UCS-2. Output never depends on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// v in decimal with a terminator (dst holds 11 units); returns the digit count.
int uni_printf_uint32(uint16_t* dst, uint32_t v);
// v in decimal, '-' before negative values, terminated (dst holds 12 bytes); returns the length.
int brm_printf_int32(char* dst, int32_t v);
// v in decimal, terminated (dst holds 21 bytes); returns the length. Callers pass v >= 0.
int brm_printf_int64(char* dst, int64_t v);
// "dd Mon yyyy hh:mm:ss": exactly 20 units and a terminator; returns 20. A field that does not
// fit its digits is clamped (two-digit fields to 0..99, the year to 0..9999).
int uni_printf_tm(uint16_t* dst, const struct tm* tm);
// vsnprintf under the "C" conventions into a size-byte buffer, widened byte by byte into dst
// (which holds size units). Returns 0, or -1 when the temporary buffer cannot be allocated.
int ucs2_sprintf(uint16_t* dst, size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
