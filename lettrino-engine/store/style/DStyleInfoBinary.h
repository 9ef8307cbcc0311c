// One entry of the style list a word document offers its user: a style defined in the document, or
// one of the four default styles (Normal, Heading 1 to 3) that the document may still lack.
#pragma once

#include <cstdint>
#include <string>

namespace lettrino {

struct DStyleInfoBinary {
  static constexpr uint16_t kNotInFile = 0x7FFF;
  // The list's types: a paragraph style, a character style, a paragraph style linked to a character
  // style.
  enum Type : uint32_t { kParagraph = 1, kCharacter = 2, kLinkedParagraph = 5 };

  std::u16string name;
  uint16_t sti = 0;
  // The style is defined in the document at istd.
  uint8_t inFile = 0;
  uint32_t type = kParagraph;
  uint16_t istd = kNotInFile;
};

}  // namespace lettrino
