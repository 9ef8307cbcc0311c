// The text a cell shows for a number through a number-format string and the engine locale.
// Output goes into a caller buffer of at least kXlsFormattedNumberUnits units; the printer writes
// at most kXlsFormattedNumberMax characters and a terminator. A value that cannot be shown (too
// long, not finite, a date out of range) becomes a run of kXlsFormattedNumberMax '#' characters:
// printing never fails for the value's sake.
#pragma once

#include <cstdint>

#include "platform/core/RGBValue.h"

struct xls_locale;

constexpr uint32_t kXlsFormattedNumberMax = 252;
constexpr uint32_t kXlsFormattedNumberUnits = kXlsFormattedNumberMax + 1;

// How wide a text is in the column's units (twips); the display layer measures with the cell's font.
struct xls_text_measure {
  void* context;
  uint32_t (*measure)(void* context, const uint16_t* text, uint32_t length);
};

// With a column width in twips (0: no fitting) and a measure for the cell's font (null: no fitting).
// Returns the characters written; 0 with an empty output only when memory runs out.
uint32_t xls_print_formatted_number(double value, bool is_1904, uint32_t width, const xls_text_measure* font,
                                    const xls_locale* locale, const uint16_t* format, uint16_t* out,
                                    DRGBValue* colour);
uint32_t xls_print_formatted_number(double value, bool is_1904, const xls_locale* locale, const uint16_t* format,
                                    uint16_t* out, DRGBValue* colour);

// Copies at most capacity - 1 units of the text (no text section is applied) and terminates it;
// clears the colour. Returns the units copied.
uint32_t xls_print_formatted_text(const uint16_t* text, uint32_t length, uint32_t width, const xls_text_measure* font,
                                  const uint16_t* format, uint16_t* out, uint32_t capacity, DRGBValue* colour);
