#include "lettrino-engine/docx-parts/StylesPartText.h"

namespace lettrino {

bool PartAttribute(const DXMLTokenizerItem& item, const char* name, std::string* value) {
  for (uint32_t i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& attribute = item.attributes[i];
    if (std::string(attribute.name, attribute.nameLength) != name) continue;
    if (value != nullptr) value->assign(attribute.value, attribute.valueLength);
    return true;
  }
  return false;
}

int32_t PartDecimal(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX;  // saturate rather than wrap
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::u16string PartUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const unsigned need = lead < 0x80            ? 0
                          : (lead & 0xE0) == 0xC0 ? 1
                          : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3
                                                  : 9;
    uint32_t code = need == 0 ? lead : need == 1 ? (lead & 0x1F) : need == 2 ? (lead & 0x0F) : (lead & 0x07);
    bool good = need < 9 && i + need < text.size();
    for (unsigned k = 1; good && k <= need; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) good = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!good) {
      out.push_back(lead);
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += need + 1;
  }
  return out;
}

}  // namespace lettrino
