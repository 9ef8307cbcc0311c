// Small text helpers of the styles and numbering parts: attribute values as strings and numbers,
// and UTF-8 names as UTF-16.
#pragma once

#include <cstdint>
#include <string>

#include "lettrino-engine/docx-parts/XmlPartItems.h"

namespace lettrino {

// The value of the attribute of that qualified name; false when the item has none.
bool PartAttribute(const DXMLTokenizerItem& item, const char* name, std::string* value);
// The same with entity and character references decoded into UTF-8: for text shown to the user, such
// as a style's name. Without memory for the decoding the value is left empty.
bool PartAttributeText(const DXMLTokenizerItem& item, const char* name, std::string* value);
// The decimal value of the attribute (what a decimal prefix gives, 0 without one); *present tells
// whether the item has the attribute, and 0 is returned when not.
int32_t PartDecimalAttribute(const DXMLTokenizerItem& item, const char* name, bool* present = nullptr);
// A tokenizer answer as a result code; the end of the data stays the tokenizer's end-of-data value
// (2), so that a part cut short is refused.
BrmResult PartTokenizerResult(unsigned answer);
// UTF-8 text as UTF-16; empty when it cannot be converted.
std::u16string PartUtf16(const std::string& text);

}  // namespace lettrino
