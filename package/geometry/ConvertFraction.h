// A proportion of a length without 32-bit overflow.
#pragma once

#include <cstdint>

// c * a / b, truncating: 0 when b or c is 0 or a exceeds b. When b and c both exceed 1024, a is
// first rescaled to 1024ths; when c exceeds 0x3FFFFF the product is taken at 1/1024 of c; when b
// exceeds 0x3FFFFF, a and b are both shifted right by 10 first.
uint32_t ConvertFraction(uint32_t a, uint32_t b, uint32_t c);
