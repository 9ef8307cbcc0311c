// The text a cell shows for its value in the room its column gives, as the workbook store formats
// it (numbers through their number format, number signs where they do not fit), with the colour
// the format names.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/model/XlsModel.h"
#include "platform/core/RGBValue.h"

struct xls_locale;

struct cel_display_text {
  uint16_t* text;  // malloc'ed, freed by the caller with free()
  bool has_colour;
  DRGBValue colour;
};

// Frees a display text in a std::unique_ptr.
struct cel_free_text {
  void operator()(uint16_t* text) const { std::free(text); }
};

// The display text of value in the cell's number format and font; room_twips 0 never shortens it.
BrmResult cel_view_display_text(xls_file* wb, const xls_read_cell_info& cell, const xls_value_t* value,
                                uint32_t room_twips, const xls_locale* locale, cel_display_text* out);
