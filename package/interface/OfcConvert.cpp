/*
 * Copies rectangles field by field and moves colours between byte structures and a packed number.
 */
#include "package/interface/OfcConvert.h"

DRect ToDRect(const ofc_rect& rect) {
  DRect made;
  DRectSetRectangle(&made, rect.x, rect.y, rect.width, rect.height);
  return made;
}

ofc_rect ToOfcRect(const DRect& rect) { return ofc_rect{rect.x, rect.y, rect.width, rect.height}; }

// The first field, 0 for opaque, has no counterpart in ofc_rgb_value, so ToOfcRgb drops it.
DRGBValue ToDRGBValue(const ofc_rgb_value& color) { return DRGBValue{0, color.red, color.green, color.blue}; }

ofc_rgb_value ToOfcRgb(const DRGBValue& color) { return ofc_rgb_value{color.red, color.green, color.blue}; }

uint32_t ToColorNumber(const ofc_rgb_value& color) {
  // Red 0x12, green 0x34 and blue 0x56 give 0x123456.
  return (static_cast<uint32_t>(color.red) << 16) | (static_cast<uint32_t>(color.green) << 8) | color.blue;
}

ofc_rgb_value FromColorNumber(uint32_t number) {
  // Each cast keeps the low byte, so bits 24 to 31 are ignored.
  return ofc_rgb_value{static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8),
                       static_cast<uint8_t>(number)};
}
