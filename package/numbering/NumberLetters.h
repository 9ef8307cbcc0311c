// Numbers written as letters (a, b, ... z, aa, bb, ...) and as Roman numerals, for automatic
// paragraph and list numbers. Both append to the text and stop at kMaxNumberText characters.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

// Roman and letter texts stop at this many characters.
constexpr uint32_t kMaxNumberText = 255;

// Appends the letter 'A' or 'a' + (n - 1) mod 26, repeated (n - 1) / 26 + 1 times; below 1 the
// letter once.
BrmResult ConvertToLetter(int32_t n, bool upper, VString* text);
// Appends n as a Roman numeral built greedily from M, CM, D, CD, C, XC, L, XL, X, IX, V, IV, I
// (CP1252 text); nothing below 1.
BrmResult ConvertToRoman(int32_t n, bool upper, VString* text);
