// Reading, writing and clearing one cell of a worksheet of a binary workbook. A write keeps the cell
// cache, the ROW record of the row, the used range, the formulas' dependency data and the XF table
// consistent; the list of cells whose formulas the engine cannot compute lives here too.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/cells/ArrayClear.h"
#include "cellarium-engine/model/XlsModel.h"
#include "platform/core/RGBValue.h"

constexpr BrmResult kCellErrArrayFormula = 0x07371714;
constexpr BrmResult kCellErrUnsupportedCells = 0x07371715;
constexpr BrmResult kCellErrCircular = 0x07371717;
constexpr BrmResult kCellErrLocked = 0x07371719;
// A write that took, with a warning from the store or the calculation: callers count it as success.
constexpr BrmResult kCellEditWarning = 0x07371738;

// Flags of xls_read_cell_info.
constexpr uint8_t kReadCell = 0x01;
constexpr uint8_t kReadNumberFormat = 0x02;
constexpr uint8_t kReadFont = 0x04;
constexpr uint8_t kReadXf = 0x08;
constexpr uint8_t kReadFill = 0x10;
constexpr uint8_t kReadCellExists = 0x20;  // set by the read

struct xls_read_cell_info {
  uint8_t flags;
  xls_cell_t* cell;  // a reference held for the caller; released when the record is filled again
  const uint16_t* format;
  uint16_t format_index;
  const xls_font_t* font;
  DRGBValue font_colour;
  uint16_t xf;
  uint8_t alignment;
  uint16_t type_protection;
  uint8_t fill_pattern;
  uint8_t border_top;
  uint8_t border_bottom;
  uint8_t border_left;
  uint8_t border_right;
  DRGBValue pattern_colour;
  DRGBValue background_colour;
};

// Flags of xls_write_cell_info.
constexpr uint8_t kWriteValue = 0x01;
constexpr uint8_t kWriteEnteredAsText = 0x02;
constexpr uint8_t kWriteMoveReferences = 0x04;
constexpr uint8_t kWriteXf = 0x08;
constexpr uint8_t kWriteNumberFormat = 0x10;

struct xls_write_cell_info {
  uint8_t flags;
  xls_value_t value;  // taken over by the write
  int32_t column_delta;
  int32_t row_delta;
  uint16_t xf;
  const uint16_t* format;
  uint16_t format_index;
};

// Holds a counted reference on one cell.
struct auto_value_t {
  xls_cell_t* cell;
};
void auto_value_set(auto_value_t* handle, xls_cell_t* cell);
void auto_value_release(auto_value_t* handle);

BrmResult xls_read_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_read_cell_info* info,
                        const xls_locale* locale);
// What xls_read_cell reads of format, font, XF and fill, for an XF index instead of a position: an XF
// of a cell (of_cell, completed from its parent style) or the row or column XF of a position without
// a cell (taken as it stands). Cells with equal XF indexes read alike, so a caller reads each once.
BrmResult xls_read_xf(xls_sheet_t* sheet, uint16_t xf, bool of_cell, xls_read_cell_info* info,
                      const xls_locale* locale);
BrmResult xls_write_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_write_cell_info* info,
                         const xls_locale* locale);
// Test seam: from now on a cell write that took answers code (kCellEditWarning, say) instead of 0,
// until it is set back to 0.
void xls_write_cell_answer(BrmResult code);
BrmResult xls_clear_cell(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_locale* locale,
                         bool reset_format, bool recalculate);
// Clears the value of a cell of an array formula whose whole range is being cleared
// (xls_clear_range_arrays has checked that), recalculating what depends on it.
BrmResult xls_clear_cell_of_whole_array(xls_sheet_t* sheet, uint32_t column, uint32_t row, const xls_locale* locale);
// 0x07371714 when the range meets a cell of an array formula that a write could not change alone: on
// .xlsx a cell of an array of several cells, on .xls a cell of any array. Changes nothing.
BrmResult xls_check_range_arrays(xls_sheet_t* sheet, const cell_rect_t& range);
// The first step of clearing a range, before its cells are cleared one by one: an array formula
// wholly inside the range is cleared, its results kept for an undo; one the range covers in part
// gives 0x07371714 before anything changes.
BrmResult xls_clear_range_arrays(xls_sheet_t* sheet, const cell_rect_t& range, const xls_locale* locale);
// The arrays the last clear not undone took, each with its range: what tells an array's captured
// "{=...}" text from a text that reads so (a clear before it, or the array beside it with the same
// text, is not this array).
BrmResult xls_arrays_last_cleared(xls_sheet_t* sheet, std::vector<xls_sheet_array_t>* out);
// Counts the last clear not undone as undone, after its arrays are put back.
void xls_array_clear_undone(xls_sheet_t* sheet);
// Whether the array, one the last clear not undone took, has this formula (parsed at the range's
// top-left cell).
bool xls_array_was_cleared(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_packed_expr_t* formula);
// Puts an array the last clear not undone took back over its range, the undo of clearing it: the
// cells get back the results the clear kept.
BrmResult xls_restore_array(xls_sheet_t* sheet, const xls_sheet_array_t& array, const xls_locale* locale);
BrmResult xls_get_cell_value(xls_sheet_t* sheet, uint32_t column, uint32_t row, auto_value_t* handle);
bool xls_cell_locked(xls_sheet_t* sheet, uint32_t column, uint32_t row);

BrmResult xls_add_unsupported_cell(xls_file* wb, const xls_apos_sheet* position);
const xls_apos_sheet* xls_unsupported_cells(xls_file* wb, uint32_t* count);
bool xls_has_unsupported_cells(const xls_file* wb);
dep_global_t* xls_dep_global(xls_file* wb);
cel_cell_cache_t* xls_sheet_cell_info_array(xls_sheet_t* sheet);
bool xls_is_sst_str(xls_file* wb, const uint16_t* text);

