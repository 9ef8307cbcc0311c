// Integer to text in a given radix.
#pragma once

// Writes value in radix (10 in every caller) into buffer, which must hold the sign, the digits and
// the terminator (12 bytes for any int in radix 10). Digits of 10 and more are the characters
// after '9'. Returns the address of the first digit (after a "-"), or null when buffer is null or
// radix is below 2 (buffer then holds an empty text).
extern "C" char* BrmImplIToA(int value, char* buffer, int radix);

// Reverses the 0-terminated text s in place.
void PrvReverse(char* s);
// Exchanges the characters at a and b.
void PrvSwap(char* a, char* b);
