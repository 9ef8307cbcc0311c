// Text metrics of the fourteen built-in faces, for widths measured without a font engine: the
// default column-width unit of a workbook and whether a number fits its cell. Widths are in font
// units of 1/2048 em; a width w is height in twips x w / em twips.
#pragma once

#include <cstdint>

constexpr uint32_t kFeFaceCount = 14;
constexpr uint32_t kFeDefaultFace = 4;
constexpr uint32_t kFeTenPoints = 200;  // in twips: the height of a workbook without fonts

struct fe_info {
  uint32_t em;
  int32_t ascent;
  int32_t descent;
};

// What the matcher reads of a workbook font.
struct biff_font {
  const uint16_t* name;  // may be null
  uint16_t weight;
  uint16_t options;  // bit 1 italic
  uint8_t family;    // 1 roman, 2 swiss, 3 modern
};

// A face above 13 reads face 4.
void fe_font_info(uint32_t face, fe_info* out);
uint32_t fe_string_width(uint32_t face, const uint16_t* text, uint32_t count);
// The face for a workbook font; default_face applies when neither name nor family decides.
void fe_match(const biff_font* font, uint32_t* face, uint32_t default_face);
// The advance of the digit zero in the face matched to the font (face 4 for none) at a height in
// twips, in twips: the width of one character of a column width in a workbook of that default font.
// Calibri and Cambria are measured by their own digit, not that of the face they are drawn with.
uint32_t fe_digit_width(const biff_font* font, uint32_t height);
