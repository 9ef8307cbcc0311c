/*
 * Packs a cell's value, number format, font and column room into one xls_format_cell request, then
 * hands the resulting text and colour to the caller's struct.
 */
#include "cellarium-engine/view/CellDisplayText.h"

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/CellDisplayText.h"

BrmResult cel_view_display_text(xls_file* wb, const xls_read_cell_info& cell, const xls_value_t* value,
                                uint32_t room_twips, const xls_locale* locale, cel_display_text* out) {
  if (value == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = cel_display_text{};
  // Declared outside the if because params.font points at it until xls_format_cell returns.
  biff_font face{};
  xls_format_cell_params params{};
  params.value = value;
  params.format = cell.format;
  params.flags = wb != nullptr && xls_1904_dates(wb) ? XLS_FORMAT_CELL_1904 : 0;
  params.width = room_twips;
  if (cell.font != nullptr) {
    face = biff_font{cell.font->name, cell.font->weight, cell.font->options, cell.font->family};
    params.font = &face;
    params.font_height = cell.font->height;
  }
  params.locale = locale;
  const BrmResult rc = xls_format_cell(&params);
  // On failure out stays as cleared above, with a null text, so freeing it is harmless.
  if (rc != NO_ERROR) return rc;
  out->text = params.result;
  out->has_colour = (params.result_flags & XLS_FORMAT_CELL_HAS_COLOUR) != 0;
  out->colour = params.colour;
  return NO_ERROR;
}
