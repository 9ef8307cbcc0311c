// Small helpers of the DrawingML readers over the part's tokenizer.
#pragma once

#include <cstdint>
#include <cstring>

#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

// The next item inside an element: the end of the input before its end tag is damaged XML.
BrmResult NextInElement(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item);

inline bool IsEndTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEndTag && std::strcmp(item.text, name) == 0;
}
inline bool IsTag(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag) && std::strcmp(item.text, name) == 0;
}
inline bool IsStartTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemStartTag && std::strcmp(item.text, name) == 0;
}
inline bool IsEmptyTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEmptyElementTag && std::strcmp(item.text, name) == 0;
}

// A decimal with an optional minus sign; digits stop at the first other character; beyond the 32-bit
// range it is held at the limit. Null or empty text gives 0.
int32_t ReadSignedDecimal(const char* text);

}  // namespace lanternarium
