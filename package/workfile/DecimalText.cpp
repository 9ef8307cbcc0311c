/*
 * Takes digits from the low end by repeated division and then writes them out in reverse, so 305
 * is gathered as 5, 0, 3.
 */
#include "package/workfile/DecimalText.h"

BrmResult ConvertDecimalToString(char* buffer, unsigned capacity, uint64_t value) {
  if (!buffer || capacity == 0) return generalErrInvalidParameter;
  buffer[0] = '\0';
  char reversed[kMostDecimalDigits];
  unsigned digits = 0;
  // Running at least once gives 0 its one digit.
  do {
    if (digits == kMostDecimalDigits) return generalErrInvalidParameter;
    reversed[digits++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (digits >= capacity) return generalErrInvalidParameter;
  for (unsigned k = 0; k < digits; ++k) buffer[k] = reversed[digits - 1 - k];
  buffer[digits] = '\0';
  return NO_ERROR;
}
