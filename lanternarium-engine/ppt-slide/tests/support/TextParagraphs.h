// Paragraph bounds over a text held by the test (each paragraph ends at a U+000D), and a number text
// as CP1252 for comparisons.
#pragma once

#include <string>

#include "lanternarium-engine/ppt-slide/SlideAutoNumber.h"
#include "platform/core/VString.h"

namespace lanternarium::test {

class TextParagraphs final : public IParagraphBounds {
 public:
  explicit TextParagraphs(std::u16string text) : text(std::move(text)) {}
  BrmResult GetParagraphBounds(uint32_t character, uint32_t* start, uint32_t* end) override {
    if (character > text.size()) return ssdmErrInvalidTextLength;
    uint32_t first = character, last = character;
    while (first > 0 && text[first - 1] != u'\r') --first;
    while (last < text.size() && text[last] != u'\r') ++last;
    *start = first;
    *end = last < text.size() ? last + 1 : last;
    return NO_ERROR;
  }
  std::u16string text;
};

inline std::string Narrow(const VString& text) {
  char buffer[64] = {};
  text.GetString(buffer, sizeof buffer, VString::kEncodingWindows1252);
  return buffer;
}

}  // namespace lanternarium::test
