// The text a cell shows for its value in the room its column gives: numbers through their number
// format, shown as number signs when they do not fit; texts, truth values and errors as they are.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "cellarium-engine/calc/CellValue.h"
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

// room_twips 0 never shortens a number. font (may be null) measures the room with the built-in metrics.
BrmResult cel_view_display_text(xls_file* wb, const xls_basic_value_t* value, const uint16_t* format,
                                uint32_t room_twips, const xls_font_t* font, const xls_locale* locale,
                                cel_display_text* out);
