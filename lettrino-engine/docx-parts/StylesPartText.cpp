/*
 * Turns raw tokenizer attributes into strings and numbers, and UTF-8 text into UTF-16. The
 * attribute helpers share one lookup by qualified name and report a missing attribute apart from
 * an empty one. The value pointer may be null when only the presence matters.
 */
#include "lettrino-engine/docx-parts/StylesPartText.h"

#include <cstdlib>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "platform/core/VString.h"

namespace lettrino {

bool PartAttribute(const DXMLTokenizerItem& item, const char* name, std::string* value) {
  const DXMLTokenizerAttribute* attribute = FindXmlAttribute(item, name);
  if (attribute == nullptr) return false;
  if (value != nullptr) value->assign(attribute->value, attribute->valueLength);
  return true;
}

bool PartAttributeText(const DXMLTokenizerItem& item, const char* name, std::string* value) {
  const DXMLTokenizerAttribute* attribute = FindXmlAttribute(item, name);
  if (attribute == nullptr) return false;
  if (value == nullptr) return true;
  value->clear();
  // The decoded copy belongs to this function and is freed below. The value was cleared first, so
  // a failed decoding still answers true but leaves no old text behind.
  char* decoded = CopyXmlAttributeText(attribute->value, attribute->valueLength);
  if (decoded == nullptr) return true;
  value->assign(decoded);
  std::free(decoded);
  return true;
}

int32_t PartDecimalAttribute(const DXMLTokenizerItem& item, const char* name, bool* present) {
  const DXMLTokenizerAttribute* attribute = FindXmlAttribute(item, name);
  if (present != nullptr) *present = attribute != nullptr;
  return attribute != nullptr ? XmlDecimalValue(*attribute) : 0;
}

BrmResult PartTokenizerResult(unsigned answer) {
  return answer == xmlTokenizerEndOfInput ? static_cast<BrmResult>(answer) : XmlTokenizerResult(answer);
}

std::u16string PartUtf16(const std::string& text) {
  if (text.empty()) return std::u16string();
  VString converted;
  if (converted.SetString(text.data(), static_cast<unsigned>(text.size()), VString::kEncodingUTF8) != NO_ERROR ||
      converted.Convert(VString::kEncodingUTF16LE) != NO_ERROR)
    return std::u16string();
  const unsigned short* wide = converted.GetWideStringPointer();
  if (wide == nullptr) return std::u16string();
  // The byte count is halved because a UTF-16 unit takes two bytes: 6 bytes give 3 units. The text
  // is copied out before the converter that owns it is destroyed.
  return std::u16string(reinterpret_cast<const char16_t*>(wide), converted.GetNumBytes() / 2);
}

}  // namespace lettrino
