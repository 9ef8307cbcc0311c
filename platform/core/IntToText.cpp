#include "platform/core/IntToText.h"

#include <cstdint>
#include <cstring>

// The magnitude is taken as unsigned, so that the most negative int has a text of its own.
extern "C" char* BrmImplIToA(int value, char* buffer, int radix) {
  if (buffer == nullptr) return nullptr;
  if (radix < 2) {
    buffer[0] = '\0';
    return nullptr;
  }
  char* digits = buffer;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *digits++ = '-';
    magnitude = 0u - magnitude;
  }
  const uint32_t base = static_cast<uint32_t>(radix);
  char* end = digits;
  do {
    *end++ = static_cast<char>('0' + magnitude % base);
    magnitude /= base;
  } while (magnitude > 0);
  *end = '\0';
  PrvReverse(digits);
  return digits;
}

void PrvReverse(char* s) {
  if (s == nullptr) return;
  size_t length = std::strlen(s);
  for (size_t i = 0; i < length / 2; ++i) PrvSwap(&s[i], &s[length - 1 - i]);
}

void PrvSwap(char* a, char* b) {
  if (a == nullptr || b == nullptr) return;
  char t = *a;
  *a = *b;
  *b = t;
}
