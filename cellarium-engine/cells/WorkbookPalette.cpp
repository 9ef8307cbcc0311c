/*
 * Answers colour questions by sending Office Open XML workbooks to the cel_ functions and serving
 * other workbooks from their stored palette words. The binary lookups first take a local copy
 * through xls_get_color_palette, and the count it returns tells how many entries of that copy are
 * valid.
 */
#include "cellarium-engine/cells/WorkbookPalette.h"

#include "cellarium-engine/cells/Palette.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx-model/CacheFormats.h"

namespace {

constexpr uint32_t kPaletteEntries = 56;

}  // namespace

uint32_t xls_get_color_palette(const xls_file* wb, DRGBValue out[56]) {
  if (xls_is_xlx(wb)) return cel_get_color_palette(const_cast<xls_file*>(wb), out);
  if (wb == nullptr || wb->palette_count == 0) return 0;
  // A stored count above 56 is capped to the size of out. Entries past the returned count are left
  // unwritten.
  const uint32_t count = wb->palette_count < kPaletteEntries ? wb->palette_count : kPaletteEntries;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = wb->palette[i];
    out[i] = DRGBValue{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                       static_cast<uint8_t>(word >> 24)};
  }
  return count;
}

BrmResult xls_get_indexed_color(const xls_file* wb, uint32_t n, DRGBValue* out) {
  if (out == nullptr) return generalErrNULLPointer;
  DRGBValue palette[kPaletteEntries];
  const uint32_t count = xls_get_color_palette(wb, palette);
  // The local copy is uninitialised from count on, so with 8 entries n = 7 is the last that may be
  // read.
  if (n >= count) return generalErrUnknownError;
  *out = palette[n];
  return 0;
}

uint16_t xls_palette_color_index(const xls_file* wb, const DRGBValue& color) {
  if (xls_is_xlx(wb)) return cel_palette_color_index(const_cast<xls_file*>(wb), color);
  DRGBValue palette[kPaletteEntries];
  const uint32_t count = xls_get_color_palette(wb, palette);
  // A count of 0 is passed on with a null palette, because the local array then holds no values.
  return xls_palette_index_of_rgb(color, count != 0 ? palette : nullptr, count);
}

BrmResult xls_get_theme_color_by_name(const xls_file* wb, const char* name, DRGBValue* out) {
  // The workbook kind is tested before out, so a binary workbook gives this code even when out is
  // null.
  if (!xls_is_xlx(wb)) return generalErrNotImplemented;
  if (out == nullptr) return generalErrNULLPointer;
  *out = cel_get_theme_color_by_name(const_cast<xls_file*>(wb), name);
  return 0;
}

void xls_workbook_index_to_rgb(const xls_file* wb, uint32_t index, DRGBValue* out) {
  if (xls_is_xlx(wb)) return cel_workbook_index_to_rgb(const_cast<xls_file*>(wb), index, out);
  DRGBValue palette[kPaletteEntries];
  const uint32_t count = xls_get_color_palette(wb, palette);
  xls_palette_index_to_rgb(index, count != 0 ? palette : nullptr, count, out);
}
