#include "lettrino-engine/docx-parts/XmlPartItems.h"

#include <cstring>

namespace lettrino {

BrmResult XmlTokenizerResult(unsigned answer) {
  switch (answer) {
    case xmlTokenizerOK:
    case xmlTokenizerEndOfInput:
      return NO_ERROR;
    case xmlTokenizerOutOfMemory:
      return wdmErrMemoryError;
    case xmlTokenizerMalformedAttribute:
      return wdmErrFileNotRecognized;
    default:
      return answer;
  }
}

BrmResult NextXmlItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, bool* end) {
  if (tokenizer == nullptr || item == nullptr || end == nullptr) return generalErrNULLPointer;
  const unsigned answer = tokenizer->ParseItem(item);
  *end = answer == xmlTokenizerEndOfInput;
  return XmlTokenizerResult(answer);
}

bool IsXmlTag(const DXMLTokenizerItem& item, DXMLTokenizerItemType type, const char* name) {
  return item.type == type && item.text != nullptr && std::strlen(name) == item.length &&
         std::memcmp(item.text, name, item.length) == 0;
}

const DXMLTokenizerAttribute* FindXmlAttribute(const DXMLTokenizerItem& item, const char* name) {
  const size_t length = std::strlen(name);
  for (uint32_t i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& attribute = item.attributes[i];
    if (attribute.nameLength == length && std::memcmp(attribute.name, name, length) == 0) return &attribute;
  }
  return nullptr;
}

namespace xml_part_items {

const char* EntityOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

}  // namespace xml_part_items

size_t EscapedXmlLength(const char* text) {
  size_t length = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* entity = xml_part_items::EntityOf(*p);
    length += entity != nullptr ? std::strlen(entity) : 1;
  }
  return length;
}

char* WriteEscapedXml(char* out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const char* entity = xml_part_items::EntityOf(*p);
    if (entity == nullptr) {
      *out++ = *p;
      continue;
    }
    const size_t length = std::strlen(entity);
    std::memcpy(out, entity, length);
    out += length;
  }
  return out;
}

}  // namespace lettrino
