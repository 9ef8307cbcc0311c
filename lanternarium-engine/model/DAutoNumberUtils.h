// Automatic paragraph numbers of a presentation: a number written in one of the sixteen numbering
// schemes a presentation stores (letters, Roman numerals or digits with their punctuation).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lanternarium {

class DAutoNumberUtils {
 public:
  // The largest start a presentation stores; larger numbers are written as this one.
  static constexpr uint32_t kMaxNumber = 32767;

  // Appends the number written in the scheme (0-15; any other scheme as digits and a period) to the
  // text. On a failure the text is unchanged and the error returned.
  static BrmResult ConcatOneAutoNumber(uint32_t number, uint32_t scheme, VString* text);
  // Replaces the text by the number in decimal digits (CP1252).
  static BrmResult ConvertToArabic(uint32_t number, VString* text);

  // The allocation of the digit buffer, replaceable so that tests can make it fail; null restores it.
  using DigitAllocator = char* (*)(size_t bytes);
  static void SetDigitAllocator(DigitAllocator allocator);
};

}  // namespace lanternarium
