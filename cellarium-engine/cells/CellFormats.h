// Cell formats of a binary workbook: XF records resolved through their parent styles, changes from
// the user interface turned into XFs that reuse equal XFs and fonts, the XFs of whole rows and
// columns, and the lookups of number formats and fonts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/model/XlsModel.h"

// Type and protection word.
constexpr uint16_t kXfLocked = 0x0001;
constexpr uint16_t kXfHidden = 0x0002;
constexpr uint16_t kXfStyle = 0x0004;
constexpr uint16_t kXfQuotePrefix = 0x0008;
constexpr uint16_t kXfNoParent = 0x0FFF;
// Used-attribute byte.
constexpr uint8_t kXfUsedNumber = 0x04;
constexpr uint8_t kXfUsedFont = 0x08;
constexpr uint8_t kXfUsedAlignment = 0x10;
constexpr uint8_t kXfUsedBorder = 0x20;
constexpr uint8_t kXfUsedFill = 0x40;
constexpr uint8_t kXfUsedProtection = 0x80;
constexpr uint8_t kXfWrap = 0x08;  // of the alignment byte
constexpr uint16_t kXfDefaultCell = 15;
constexpr uint32_t kXfFillPatternShift = 26;

// A format change; zero or null fields leave their attribute alone.
struct xls_format_cell_p {
  const uint16_t* number_format;
  const xls_locale* locale;  // to match built-in formats
  const uint16_t* font_name;
  uint16_t font_height;  // twips
  uint16_t font_weight;
  uint8_t colour_given;
  uint16_t font_colour;
  uint8_t font_style;  // bit 0 italic on, bit 1 italic off, bit 2 set the underline
  uint8_t underline;
  uint8_t alignment_given;
  uint8_t horizontal_alignment;
  uint8_t fill_given;
  uint8_t fill_colour;
  uint8_t protection;  // bit 0 lock, bit 1 unlock, bit 2 wrap on, bit 3 wrap off
};

struct xls_xf_info {
  const uint16_t* format;  // borrowed
  uint8_t alignment;
  uint16_t type_protection;
};

// Font indexes skip 4: index i above 3 is table entry i - 1.
uint32_t xls_font_entry_of_index(uint16_t font_index);
uint16_t xls_font_index_of_entry(uint32_t entry);
uint16_t xls_xf_parent(const biff_xf& xf);
uint32_t xls_xf_fill_pattern(const biff_xf& xf);
// Equal when the record bodies are equal.
bool xls_xf_equal(const biff_xf& a, const biff_xf& b);

BrmResult xls_get_xf_record(xls_file* wb, uint32_t index, biff_xf* out);
// The first equal XF, else the XF appended; out gets its index.
BrmResult xls_find_or_create_xf_index(xls_file* wb, const biff_xf* xf, uint16_t* out);
// Equal in all but protection.
BrmResult xls_xf_same_format(xls_sheet_t* sheet, uint16_t first, uint16_t second, bool* equal);

// 1 when the row has no XF of its own (xf gets 15), else 0.
int xls_get_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t* xf);
// The rows from first to last that have an XF of their own, with it, in row order: one walk of the
// row table, where asking row by row would look each row up again.
BrmResult xls_formatted_rows(xls_sheet_t* sheet, uint32_t first, uint32_t last,
                             std::vector<std::pair<uint32_t, uint16_t>>* out);
// 1 when the column uses XF 15, else 0.
int xls_get_col_xf(xls_sheet_t* sheet, uint32_t column, uint16_t* xf);
BrmResult xls_set_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t xf);
BrmResult xls_set_col_xf(xls_sheet_t* sheet, uint32_t column, uint16_t xf);
BrmResult xls_clear_row_format(xls_sheet_t* sheet, uint32_t row);
BrmResult xls_clear_column_format(xls_sheet_t* sheet, uint32_t column);
// The XF of a position without a cell: the row's, else the column's.
uint16_t xls_default_cell_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row);
// Also reports a ROW record that cannot be read.
BrmResult xls_position_xf(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint16_t* xf);

// The effective XF of XF x at a position (0xFFFF: the position's own), with what it lacks taken
// from its parent.
BrmResult xls_get_parent_xf(xls_sheet_t* sheet, uint16_t xf, uint32_t column, uint32_t row, biff_xf* out);

// The format string of an index, or null.
const uint16_t* xls_get_number_format(xls_file* wb, uint32_t index, const xls_locale* locale);
// The string of an XF's format index; format 0, then "General", when the index has none.
const uint16_t* xls_number_format_or_general(xls_file* wb, uint16_t* index, const xls_locale* locale);
// The index of a format string, adding a FORMAT entry when the workbook and the built-in formats
// have none.
BrmResult xls_number_format_index(xls_file* wb, const uint16_t* format, uint16_t* out, const xls_locale* locale);

BrmResult xls_get_xf_info(xls_file* wb, uint32_t index, xls_xf_info* out, const xls_locale* locale);
BrmResult xls_get_xf_biff_font(xls_sheet_t* sheet, uint32_t xf, const xls_font_t** out);

// Changes an XF as the change says, finding or adding the font and number format it needs.
BrmResult apply_changes_to_xf(xls_file* wb, const xls_format_cell_p* change, biff_xf* xf);
