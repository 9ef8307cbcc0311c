// Colour indexes of cells, fonts and charts and the RGB colours they stand for. The workbook palette
// is the PALETTE record's colours: entry k is colour index k + 8.
#pragma once

#include <cstdint>

#include "platform/core/RGBValue.h"

constexpr uint16_t kXlsColorSystemText = 64;        // window text
constexpr uint16_t kXlsColorSystemBackground = 65;  // window background
constexpr uint16_t kXlsColorAutomatic = 0x7FFF;     // automatic font colour
constexpr uint32_t kXlsPaletteFirstIndex = 8;
constexpr uint32_t kXlsDefaultPaletteSize = 56;     // indexes 8 to 63

// The colour of index i, for a workbook palette (null when the workbook has none) of `count` entries.
// Indexes without a colour read as black.
void xls_palette_index_to_rgb(uint32_t index, const DRGBValue* palette, uint32_t count, DRGBValue* out);

// How far apart two colours look, weighted by the first colour's red; the flag byte is ignored.
double xls_color_distance(const DRGBValue& first, const DRGBValue& second);

// The colour index for a colour: an equal built-in colour, else an equal palette colour, else the
// nearest palette colour (the lowest index among equals). Without a workbook palette the default one
// applies.
uint16_t xls_palette_index_of_rgb(const DRGBValue& color, const DRGBValue* palette, uint32_t count);

// Entry n (colour index n + 8) of the default palette; black beyond it.
DRGBValue xls_default_palette_color(uint32_t n);
