// Pixels of cairo image surfaces as DRGBValue: the 32-bit ARGB words and the
// 16-bit 5-6-5 words.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>

#include "platform/core/RGBValue.h"

namespace cairopixels {

// Bytes a pixel of a surface format, 0 for formats the canvases do not address.
inline int BytesPerPixel(cairo_format_t format) {
  switch (format) {
    case CAIRO_FORMAT_ARGB32:
    case CAIRO_FORMAT_RGB24:
      return 4;
    case CAIRO_FORMAT_RGB16_565:
      return 2;
    default:
      return 0;
  }
}

// A 32-bit pixel: flag is 255 - alpha; red, green and blue as stored.
inline DRGBValue Read32(const unsigned char* at) {
  uint32_t word = 0;
  std::memcpy(&word, at, 4);
  return DRGBValue{static_cast<uint8_t>(255 - (word >> 24)), static_cast<uint8_t>(word >> 16),
                   static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

inline void Write32(unsigned char* at, const DRGBValue& v) {
  const uint32_t word = (static_cast<uint32_t>(255 - v.flag) << 24) |
                        (static_cast<uint32_t>(v.red) << 16) |
                        (static_cast<uint32_t>(v.green) << 8) | v.blue;
  std::memcpy(at, &word, 4);
}

// A 5-6-5 pixel. Red and green are read unmasked: their low bits carry the next
// channel's.
inline DRGBValue Read16(const unsigned char* at) {
  uint16_t word = 0;
  std::memcpy(&word, at, 2);
  return DRGBValue{0, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 3),
                   static_cast<uint8_t>((word & 0x1F) << 3)};
}

inline void Write16(unsigned char* at, const DRGBValue& v) {
  const uint16_t word =
      static_cast<uint16_t>(((v.red & 0xF8) << 8) | ((v.green & 0xFC) << 3) | (v.blue >> 3));
  std::memcpy(at, &word, 2);
}

inline bool SameColor(const DRGBValue& a, const DRGBValue& b) {
  return a.flag == b.flag && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace cairopixels
