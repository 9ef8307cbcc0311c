/*
 * Sits between the XML tokenizer and the code that reads a package part. StartXmlReading rewinds
 * the buffer and binds the tokenizer to it, after which NextXmlItem delivers one item per call
 * until it reports the end; both pass the tokenizer's answers through XmlTokenizerResult.
 * Attribute texts are decoded by CopyXmlAttributeText, whose result the caller frees, and escaped
 * for writing by a measuring and a writing function that share one entity table.
 */
#include "lettrino-engine/docx-parts/XmlPartItems.h"

#include <cstdlib>
#include <cstring>

#include "package/stream/DStreamBuffer.h"
#include "package/xml/ResolveEntity.h"
#include "package/xml/StreamBufferXMLCallback.h"
#include "platform/core/VString.h"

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

BrmResult StartXmlReading(DXMLTokenizer* tokenizer, DStreamBuffer* buffer) {
  if (tokenizer == nullptr || buffer == nullptr) return generalErrNULLPointer;
  const BrmResult result = buffer->SetPosition(0, 0);
  return result != NO_ERROR ? result : XmlTokenizerResult(tokenizer->Initialize(&StreamBufferXMLCallback, buffer));
}

BrmResult NextXmlItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, bool* end) {
  if (tokenizer == nullptr || item == nullptr || end == nullptr) return generalErrNULLPointer;
  // The translation turns the end of input into NO_ERROR, so the raw answer is compared first. On
  // an error *end is false.
  const unsigned answer = tokenizer->ParseItem(item);
  *end = answer == xmlTokenizerEndOfInput;
  return XmlTokenizerResult(answer);
}

bool IsXmlTag(const DXMLTokenizerItem& item, DXMLTokenizerItemType type, const char* name) {
  return item.type == type && XmlItemIs(item, name);
}

namespace xml_part_items {

// The apostrophe passes unchanged, so escaped text belongs between double quotes.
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

char* CopyXmlAttributeText(const char* text, uint32_t length) {
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (copy == nullptr) return nullptr;
  uint32_t in = 0;
  uint32_t out = 0;
  while (in < length) {
    if (text[in] != '&') {
      copy[out++] = text[in++];
      continue;
    }
    uint16_t unit = 0;
    const unsigned used = ResolveEntity(text + in, length - in, &unit);
    char encoded[4];
    VString::EncodeUTF8Char(unit, encoded);
    // A 16-bit unit takes at most three UTF-8 bytes: 0x41 takes one, 0xE9 two and 0x20AC three.
    const uint32_t size = unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    // A reference is never shorter than the character it gives; the copy cannot outgrow the value.
    if (used < size) {
      // A single underscore keeps out from overtaking in; as in moves by at least one each time,
      // the loop ends.
      copy[out++] = '_';
    } else {
      std::memcpy(copy + out, encoded, size);
      out += size;
    }
    in += used > 0 ? used : 1;
  }
  copy[out] = '\0';
  return copy;
}

// Adds up what WriteEscapedXml will write, so both must use EntityOf: a<b needs 1 + 4 + 1 = 6
// bytes.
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
