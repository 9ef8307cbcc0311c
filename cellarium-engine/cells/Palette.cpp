/*
 * Translates between colour indexes and RGB values in both directions. Indexes 0 to 7 come from a
 * fixed table, whatever palette the workbook has; from 8 on, the workbook's palette is used, or
 * the default table when there is none. Finding an index for a colour tries exact matches first
 * and falls back to the smallest weighted distance.
 */
#include "cellarium-engine/cells/Palette.h"

#include <cmath>

namespace {

// Takes 0xRRGGBB and sets the flag byte to 0xFF.
constexpr DRGBValue Rgb(uint32_t rgb) {
  return DRGBValue{0xFF, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                   static_cast<uint8_t>(rgb)};
}

constexpr DRGBValue kBlack = Rgb(0x000000);
constexpr DRGBValue kWhite = Rgb(0xFFFFFF);

constexpr DRGBValue kBuiltIn[kXlsPaletteFirstIndex] = {
    Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x00FF00),
    Rgb(0x0000FF), Rgb(0xFFFF00), Rgb(0xFF00FF), Rgb(0x00FFFF)};

constexpr DRGBValue kDefaultPalette[kXlsDefaultPaletteSize] = {
    Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x0000FF), Rgb(0xFFFF00),
    Rgb(0xFF00FF), Rgb(0x00FFFF), Rgb(0x800000), Rgb(0x008000), Rgb(0x000080), Rgb(0x808000),
    Rgb(0x800080), Rgb(0x008080), Rgb(0xC0C0C0), Rgb(0x808080), Rgb(0x9999FF), Rgb(0x993366),
    Rgb(0xFFFFCC), Rgb(0xCCFFFF), Rgb(0x660066), Rgb(0xFF8080), Rgb(0x0066CC), Rgb(0xCCCCFF),
    Rgb(0x000080), Rgb(0xFF00FF), Rgb(0xFFFF00), Rgb(0x00FFFF), Rgb(0x800080), Rgb(0x800000),
    Rgb(0x008080), Rgb(0x0000FF), Rgb(0x00CCFF), Rgb(0xCCFFFF), Rgb(0xCCFFCC), Rgb(0xFFFF99),
    Rgb(0x99CCFF), Rgb(0xFF99CC), Rgb(0xCC99FF), Rgb(0xFFCC99), Rgb(0x3366FF), Rgb(0x33CCCC),
    Rgb(0x99CC00), Rgb(0xFFCC00), Rgb(0xFF9900), Rgb(0xFF6600), Rgb(0x666699), Rgb(0x969696),
    Rgb(0x003366), Rgb(0x339966), Rgb(0x003300), Rgb(0x333300), Rgb(0x993300), Rgb(0x993366),
    Rgb(0x333399), Rgb(0x333333)};

// Leaves the flag byte out, so palette entries that differ only there still count as equal.
bool SameRgb(const DRGBValue& a, const DRGBValue& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Palette entries may carry another flag byte; colours handed out have 0xFF like the built-in
// ones.
DRGBValue Opaque(DRGBValue color) {
  color.flag = 0xFF;
  return color;
}

}  // namespace

DRGBValue xls_default_palette_color(uint32_t n) {
  return n < kXlsDefaultPaletteSize ? kDefaultPalette[n] : kBlack;
}

void xls_palette_index_to_rgb(uint32_t index, const DRGBValue* palette, uint32_t count, DRGBValue* out) {
  if (out == nullptr) return;
  // The system indexes are tested before the palette, because a palette of more than 56 entries
  // would otherwise answer for index 64, its entry 56.
  if (index == kXlsColorSystemText) {
    *out = kBlack;
  } else if (index == kXlsColorSystemBackground) {
    *out = kWhite;
  } else if (index < kXlsPaletteFirstIndex) {
    *out = kBuiltIn[index];
  } else if (palette != nullptr) {
    // Index 10 reads entry 2. An index past the end, such as 70 in a palette of 56 entries (entry
    // 62), gives black.
    const uint32_t entry = index - kXlsPaletteFirstIndex;
    *out = entry < count ? Opaque(palette[entry]) : kBlack;
  } else {
    *out = xls_default_palette_color(index - kXlsPaletteFirstIndex);
  }
}

// Not symmetric, because the weights depend on the first colour. From red 100 to red 200 the sum
// is 2 * 10000, about 141; from 200 to 100 it is 3 * 10000, about 173.
double xls_color_distance(const DRGBValue& first, const DRGBValue& second) {
  const int64_t dr = int64_t{first.red} - second.red;
  const int64_t dg = int64_t{first.green} - second.green;
  const int64_t db = int64_t{first.blue} - second.blue;
  const int64_t sum = first.red >= 128 ? 3 * dr * dr + 4 * dg * dg + 2 * db * db
                                       : 2 * dr * dr + 4 * dg * dg + 3 * db * db;
  return std::sqrt(static_cast<double>(sum));
}

uint16_t xls_palette_index_of_rgb(const DRGBValue& color, const DRGBValue* palette, uint32_t count) {
  for (uint16_t i = 0; i < kXlsPaletteFirstIndex; ++i) {
    // A built-in match wins over the palette, so pure red gives 2 and not 10.
    if (SameRgb(kBuiltIn[i], color)) return i;
  }
  const DRGBValue* candidates = palette != nullptr ? palette : kDefaultPalette;
  const uint32_t candidate_count = palette != nullptr ? count : kXlsDefaultPaletteSize;
  for (uint32_t k = 0; k < candidate_count; ++k) {
    // Duplicates give the first entry: in the default palette 0x800000 is both entry 8 and entry
    // 29, and the result is 16.
    if (SameRgb(candidates[k], color)) return static_cast<uint16_t>(k + kXlsPaletteFirstIndex);
  }
  uint32_t best = 0;
  double best_distance = 0;
  for (uint32_t k = 0; k < candidate_count; ++k) {
    const double distance = xls_color_distance(color, candidates[k]);
    // The strict comparison keeps the earlier of two equally near entries. With an empty palette
    // no entry is measured and the result is 8.
    if (k == 0 || distance < best_distance) {
      best = k;
      best_distance = distance;
    }
  }
  return static_cast<uint16_t>(best + kXlsPaletteFirstIndex);
}
