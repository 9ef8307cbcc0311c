/*
 * Keeps fonts as fixed-size entries in the order they are added, so a font's index is its position
 * in the list, and answers queries from those entries alone.
 */
#include "lanternarium-engine/ppt/PptFontList.h"

#include <cstring>

#include "platform/core/DByteView.h"

namespace lanternarium {

BrmResult PptFontList::Add(const uint8_t* body, uint32_t length) {
  const DByteView view(body, body == nullptr ? 0 : length);
  PrvPowerPointFont font{};
  // Units past the body read as 0 and end the name; name[32] and name[33] stay 0, so a full
  // 32-unit name is still terminated.
  for (unsigned k = 0; k < kFontNameUnitsRead; ++k) {
    const uint16_t unit = view.U16(2 * k);
    if (unit == 0) break;
    font.name[k] = unit;
    font.narrowName[k] = static_cast<uint8_t>(unit);
  }
  font.characterSet = view.U8(64);
  font.embedding = view.U8(65);
  font.fontType = view.U8(66);
  font.pitchAndFamily = view.U8(67);
  return fonts.AddItem(font) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
}

BrmResult PptFontList::GetFontInfo(uint32_t index, uint16_t* characterSet, uint16_t* pitch, uint16_t* family,
                                   uint16_t* name, uint32_t size) const {
  if (index >= fonts.GetCount()) return ssdmErrInvalidFontIndex;
  const PrvPowerPointFont& font = fonts[index];
  if (name != nullptr) std::memcpy(name, font.name, size < sizeof font.name ? size : sizeof font.name);
  if (characterSet != nullptr) *characterSet = font.characterSet;
  if (pitch != nullptr) *pitch = font.pitchAndFamily & 3;
  // A stored 0x22 gives pitch 2 and family 2; bits 2 and 3 reach neither output.
  if (family != nullptr) *family = font.pitchAndFamily >> 4;
  return size < sizeof font.name ? ssdmErrBufferTooSmall : NO_ERROR;
}

}  // namespace lanternarium
