/*
 * Wraps the tokenizer's result for reading inside an element, and parses signed decimals without
 * overflow.
 */
#include "lanternarium-engine/pptx/drawingml/DrawingXml.h"

#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

namespace lanternarium {

BrmResult NextInElement(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item) {
  const unsigned code = tokenizer->ParseItem(item);
  if (code == xmlTokenizerEndOfInput) return ssdmErrInvalidXml;
  return TokenizerResult(code);
}

int32_t ReadSignedDecimal(const char* text) {
  if (text == nullptr) return 0;
  const bool negative = *text == '-';
  if (negative) ++text;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Holding the value at 2147483648 on each digit keeps the 64-bit sum from overflowing, and
    // still lets a negative number reach -2147483648; a positive one is cut to 2147483647 below.
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(value);
}

}  // namespace lanternarium
