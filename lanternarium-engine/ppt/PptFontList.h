// The fonts of a .ppt document, one entry per FontEntityAtom in document order, and the renderer's
// font query.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

constexpr unsigned kFontNameUnits = 34;
// The units of a FontEntityAtom body that hold the face name; the bytes after them are the character
// set and the flags.
constexpr unsigned kFontNameUnitsRead = 32;
// The bytes of a FontEntityAtom body this reader uses: the name, then four single bytes.
constexpr unsigned kFontEntityBodySize = 68;

struct PrvPowerPointFont {
  uint8_t narrowName[kFontNameUnits];  // low byte of each unit
  uint16_t name[kFontNameUnits];       // UTF-16, zero-filled
  uint8_t zero[6];
  uint8_t characterSet;
  uint8_t embedding;
  uint8_t fontType;
  uint8_t pitchAndFamily;  // pitch in bits 0-1, family in bits 4-7
};

class PptFontList {
 public:
  // Appends the font of a FontEntityAtom body; a body shorter than 68 bytes is read as far as it goes
  // (the rest as 0). No memory: ssdmErrMemoryError.
  BrmResult Add(const uint8_t* body, uint32_t length);
  void Clear() { fonts.Reset(); }
  unsigned Count() const { return fonts.GetCount(); }
  const PrvPowerPointFont& At(unsigned index) const { return fonts[index]; }

  // Copies min(size, 68) bytes of the name, then the character set, pitch and family where asked. An
  // index beyond the list: ssdmErrInvalidFontIndex; a name buffer under 68 bytes: ssdmErrBufferTooSmall
  // with the outputs filled as far as they go.
  BrmResult GetFontInfo(uint32_t index, uint16_t* characterSet, uint16_t* pitch, uint16_t* family, uint16_t* name,
                        uint32_t size) const;

 private:
  DVector<PrvPowerPointFont> fonts;
};

}  // namespace lanternarium
