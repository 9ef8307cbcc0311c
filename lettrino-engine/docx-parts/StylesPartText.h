// Small text helpers of the styles and numbering parts: qualified-name tests on tokenizer items,
// attribute values, locale-free decimal reading and UTF-8 to UTF-16 conversion.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "package/xml/DXMLTokenizer.h"

namespace lettrino {

inline bool IsXmlTag(const DXMLTokenizerItem& item, DXMLTokenizerItemType type, const char* name) {
  return item.type == type && item.text != nullptr && std::strcmp(item.text, name) == 0;
}
// The value of the attribute of that qualified name; false when the item has none.
bool PartAttribute(const DXMLTokenizerItem& item, const char* name, std::string* value);
// What a decimal prefix gives (a leading minus allowed), 0 when there is none; kept in 32 bits.
int32_t PartDecimal(const std::string& text);
// UTF-8 text as UTF-16; a malformed sequence becomes one unit of its lead byte's value.
std::u16string PartUtf16(const std::string& text);

}  // namespace lettrino
