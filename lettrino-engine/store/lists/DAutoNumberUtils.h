// Numbers turned into list text (decimal, roman, letters, ordinals) and the predefined list levels:
// for the five styles of bulleted, numbered and outline-numbered lists, each level's number text,
// number format, alignment, indents and, for bullets, the symbol font. Static operations, no state.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lettrino {

class DCharFormat;
class DParaFormat;

class DAutoNumberUtils {
 public:
  static constexpr uint32_t kPredefinedStyles = 5;
  // The longest predefined number text (outline style 2, level 8).
  static constexpr uint32_t kMaxListText = 18;

  // Appends the text of n in the number format (taken as a signed byte; -1 is no text); letters and
  // Roman numerals come from package/numbering.
  static BrmResult ConcatOneAutoNumber(int32_t n, int8_t numberFormat, VString* text);
  // These two replace the text.
  static BrmResult ConvertToArabic(int32_t n, VString* text);
  static BrmResult ConvertToOrdinal(int32_t n, VString* text);

  // text has room for kMaxListText characters; styles 0-4, levels 0-8, otherwise
  // generalErrInvalidParameter.
  static BrmResult GetBulletedListText(uint32_t style, uint32_t level, uint16_t* text, uint16_t* length);
  static BrmResult GetNumberedListText(uint32_t style, uint32_t level, uint8_t* numberFormat, uint8_t* alignment,
                                       uint16_t* text, uint16_t* length);
  static BrmResult GetOutlineListText(uint32_t style, uint32_t level, uint8_t* numberFormat, uint8_t* alignment,
                                      uint16_t* text, uint16_t* length);
  static BrmResult GetBulletedListFormatting(uint32_t style, uint32_t level, DParaFormat* para, DCharFormat* chars);
  static BrmResult GetNumberedListFormatting(uint32_t style, uint32_t level, DParaFormat* para, DCharFormat* chars);
  static BrmResult GetOutlineListFormatting(uint32_t style, uint32_t level, DParaFormat* para, DCharFormat* chars);
};

}  // namespace lettrino
