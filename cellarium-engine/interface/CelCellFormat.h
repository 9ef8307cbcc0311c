// The cell-format object behind the C interface's opaque cel_cell_format: the attributes the
// selection's cells share, each with a mixed marker, and the changes the program asks for, kept as
// the format command's own record so that they pass to it unchanged.
#pragma once

#include <cstdint>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/journal/LogCmd.h"

struct cel_cell_format {
  // The selection's current attributes. The two texts are the object's own copies: the program
  // reads them without the document lock, after a change or a suspend may have freed the
  // workbook's.
  uint8_t bold;
  uint8_t bold_mixed;
  uint8_t italic;
  uint8_t italic_mixed;
  uint8_t underline;
  uint8_t underline_mixed;
  uint16_t* font_name;  // owned
  uint8_t font_name_mixed;
  int32_t font_size;  // points
  uint8_t size_mixed;
  uint8_t locked;
  uint8_t locked_mixed;
  uint8_t wrap;
  uint8_t wrap_mixed;
  uint8_t font_colour[3];  // red, green, blue
  uint8_t font_colour_mixed;
  uint8_t fill_colour[3];
  uint8_t fill_colour_mixed;
  uint32_t alignment;  // 0 general, 1 left, 2 centre, 3 right; 4 and above mark it mixed
  uint8_t alignment_mixed;
  uint16_t* number_format;  // owned
  uint8_t number_format_mixed;
  // The requested changes; their two texts are owned too.
  xls_cmd_format_changes changes;
};
