/*
 * Vets a reported text length, then turns the filled buffer into a QString.
 */
#include "framework/app/HandedText.h"

bool handedTextLengthUsable(int64_t needed) { return needed > 0 && needed <= kHandedTextMaxUnits; }

QString handedText(const uint16_t* units, size_t capacity) {
  if (units == nullptr) {
    return QString();
  }
  size_t length = 0;
  // Capacity is tested first, so units[capacity] is not read.
  while (length < capacity && units[length] != 0) {
    ++length;
  }
  return QString::fromUtf16(units, static_cast<int>(length));
}
