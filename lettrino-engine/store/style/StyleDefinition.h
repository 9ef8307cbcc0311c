// One style definition (STD) of a word document's style sheet, decoded from its bytes. The bytes
// begin with the definition's length word cbStd; the fixed part that follows is 10 bytes long in Word
// 97 files and 18 in later ones, then comes the name (a character count, the UTF-16 characters and a
// 0 character), then the property exceptions (UPXs) at an even position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lettrino {

struct StyleDefinition {
  static constexpr uint16_t kNoStyle = 4095;
  static constexpr uint16_t kLastBuiltIn = 167;
  enum Kind : uint16_t { kParagraph = 1, kCharacter = 2, kTable = 3, kList = 4 };

  uint16_t cbStd = 0;
  uint16_t sti = 0;
  uint16_t stk = 0;
  uint16_t istdBase = kNoStyle;
  uint16_t istdNext = 0;
  uint16_t cupx = 0;
  uint16_t bchUpe = 0;
  uint8_t hidden = 0;
  uint8_t semiHidden = 0;
  uint16_t istdLink = 0;
  // False when the stored name does not fit in the definition (then name is empty).
  bool nameInside = false;
  std::u16string name;

  bool IsBuiltIn() const { return sti <= kLastBuiltIn; }
  bool IsHidden() const { return hidden != 0 || semiHidden != 0; }

  // Decodes the definition at bytes (size bytes from its cbStd word). False when the bytes are too
  // short for the length word or the fixed part they claim.
  bool Decode(const uint8_t* bytes, size_t size, uint16_t baseSize);
};

// Offsets inside a definition, counted from its cbStd word.
namespace std_layout {
constexpr size_t kSti = 2;
constexpr size_t kStkBase = 4;
constexpr size_t kCupxNext = 6;
constexpr size_t kBchUpe = 8;
constexpr size_t kGrfstd = 10;
constexpr size_t kLink = 12;
// The name's count word.
constexpr size_t NameAt(uint16_t baseSize) { return 2u + baseSize; }
}  // namespace std_layout

}  // namespace lettrino
