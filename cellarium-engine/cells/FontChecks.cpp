/*
 * Answers style questions from a font's option bits, underline byte and family byte, with a fixed
 * answer for null.
 */
#include "cellarium-engine/cells/FontChecks.h"

namespace {

constexpr uint16_t kBold = 0x0001;
constexpr uint16_t kItalic = 0x0002;
constexpr uint16_t kUnderlined = 0x0004;
constexpr uint8_t kSwiss = 2;

}  // namespace

bool font_is_bold(const biff_font* font) { return font != nullptr && (font->options & kBold) != 0; }

bool font_is_italic(const biff_font* font) { return font != nullptr && (font->options & kItalic) != 0; }

bool font_is_underlined(const biff_font* font) {
  // With the option bit clear, an underline byte of 1 still counts.
  return font != nullptr && ((font->options & kUnderlined) != 0 || font->underline != 0);
}

uint8_t font_face(const biff_font* font) { return font == nullptr || font->family == 0 ? kSwiss : font->family; }
