#include "lettrino-engine/docx-parts/PartPropertyReads.h"

#include <cstring>

namespace lettrino {

namespace {

BrmResult SkipPropertyElement(DXMLTokenizer* tokenizer) {
  unsigned start = 0;
  unsigned end = 0;
  return tokenizer->SkipElement(&start, &end);
}

}  // namespace

BrmResult ReadPartRunProperties(DXMLTokenizer* tokenizer, DXmlStylesPart*, DXmlFontsPart*, wdSmallCHP*,
                                wdSmallCHP*) {
  return SkipPropertyElement(tokenizer);
}

BrmResult ReadPartParagraphProperties(DXMLTokenizer* tokenizer, DXmlStylesPart*, DXmlFontsPart*, wdSmallPAP*,
                                      wdSmallPAP*) {
  return SkipPropertyElement(tokenizer);
}

unsigned PartResolveEntity(const char* text, size_t available, uint16_t* value) {
  static const struct {
    const char* name;
    uint16_t value;
  } kEntities[] = {{"&lt;", 60}, {"&gt;", 62}, {"&amp;", 38}, {"&quot;", 34}, {"&apos;", 39}, {"&nbsp;", 32}};
  size_t length = 0;
  while (length < available && text[length] != ';') ++length;
  const bool closed = length < available;
  if (closed) ++length;
  *value = '_';
  for (const auto& entity : kEntities)
    if (std::strlen(entity.name) == length && std::memcmp(entity.name, text, length) == 0) *value = entity.value;
  if (*value == '_' && closed && length >= 4 && text[0] == '&' && text[1] == '#') {
    uint32_t number = 0;
    for (size_t i = 2; i < length && text[i] >= '0' && text[i] <= '9'; ++i) number = (number * 10 + (text[i] - '0')) & 0xFFFFFF;
    *value = static_cast<uint16_t>(number);
  }
  return static_cast<unsigned>(length);
}

}  // namespace lettrino
