// Numbers in text: parsing UCS-2 and 8-bit text. Decimal points are always '.', whatever locale
// the process runs under.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

// Blanks (U+0020), one optional sign, decimal digits. Stores the value and the first unit not
// taken. A value outside the signed 32-bit range or a null text gives generalErrUnknownError and
// stores nothing.
BrmResult ucs2_tol(const uint16_t* s, const uint16_t** end, int32_t* value);

// Returns 1 and stores nothing when s holds no decimal digit anywhere. Otherwise parses a floating
// number by the "C" rules of strtod (leading white space, sign, decimals, exponent, hexadecimal,
// inf and nan) and stores it with the end of what was taken; returns 0. flag is not used.
int ucs2_tog(const uint16_t* s, const uint16_t** end, double* value, int flag);

// 1 when s, after leading blanks, is a sign or digit followed only by digits, the decimal separator
// (',' when comma is non-zero, else '.'), 'e' and 'E', then nothing but blanks.
int ucs2_is_number(const uint16_t* s, int comma);

// 8-bit text to unsigned 32-bit by the rules of strtoul; overflow gives 0xFFFFFFFF, and a '-'
// negates the result. end may be null.
uint32_t brm_strtoul(const char* s, const char** end, int base);
