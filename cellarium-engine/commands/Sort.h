// Sorting the rows of a range by up to three key columns, as a command: the builder works out the
// new order of the visible rows and records it with the range's old contents; applying moves the
// cells as parsed values with their formats, leaving borders where they were.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/commands/XlsCmd.h"

struct xls_sort_key {
  int16_t offset;     // from the first column; -1 for none (keys 2 and 3)
  uint8_t ascending;  // 1 ascending, 0 descending
};

struct xls_sort_info {
  int32_t first_row, first_column, last_row, last_column;
  xls_sort_key keys[3];
};

// One visible row while sorting: its offset from the first row and, per key, a type rank and the
// key cell's value.
struct sort_value_info {
  uint16_t offset;
  int32_t rank[3];
  xls_basic_value_t value[3];  // copies, released with the rows
};

// Sorts the active sheet's range; a range of one row, without visible rows, or already in order
// records nothing. 0x07371723 when the sorted contents would refer to themselves (the range is put
// back).
BrmResult xls_do_sort(xls_cmd* cmd, const xls_sort_info* info);

// Type ranks: numbers 1, text 2, booleans 3, errors 4; empty cells last either way (5 ascending,
// 0 descending).
int32_t set_sort_value_type(uint32_t type, bool ascending);
// 0 when the values count as equal, 1 when the first sorts after the second, 2 when before.
int xls_sort_compare_values(int32_t rank, const xls_basic_value_t* value, const xls_basic_value_t* other);
int xls_sort_compare_text(const uint16_t* text, const uint16_t* other);
// 1 when row goes before other; *different is 0 when every key is equal.
int sort_value_info_precedes(const sort_value_info* row, const sort_value_info* other, const xls_sort_info* info,
                             int* different);
void quick_sort(sort_value_info* rows, const xls_sort_info* info, int32_t first, int32_t last);
void insertion_sort(sort_value_info* rows, const xls_sort_info* info, int32_t count);

// A moved formula keeps reading the cells on other sheets it read: row-relative references naming
// another sheet get the row shift (source row minus destination row).
void move_cell_expression_references(xls_sheet_t* sheet, xls_write_cell_info* cell, uint32_t column, uint32_t row,
                                     const xls_orange& range, int32_t row_shift);

// Moves the comments of the sorted rows with their contents (undo: back); hidden rows keep theirs.
BrmResult xls_reorder_sorted_comments(xls_sheet_t* sheet, const log_cmd& command, bool undo);
// What xls_reorder_sorted_comments would answer, moving nothing: asked before any cell of a sort moves.
BrmResult xls_sorted_comments_movable(xls_sheet_t* sheet, const log_cmd& command, bool undo);

// The parsed clipboard with which a sort puts its range back.
struct xls_clipboard_cell {
  int32_t index;  // row offset times range width plus column offset
  uint16_t xf;
  xls_value_t value;
};
struct xls_clipboard {
  const xls_locale* locale;
  xls_sheet_t* sheet;
  xls_orange range;
  std::vector<xls_clipboard_cell> cells;
};
void xls_init_clipboard(xls_clipboard* clipboard, const xls_locale* locale);
void xls_discard_clipboard(xls_clipboard* clipboard);
// Parses a capture at its cells; generalErrUnknownError for a text that does not parse.
BrmResult xls_fbar_xf_to_clipboard(xls_clipboard* clipboard, xls_sheet_t* sheet, const xls_orange& range,
                                   const log_fbar_xf_cells* cells);
// Puts the clipboard back into its range, hidden rows left alone.
BrmResult paste_from_sort_clipboard(xls_clipboard* clipboard);
// The position of the first cell at or after start with the index, or -1.
int32_t find_index(const xls_clipboard* clipboard, int32_t start, int32_t index);
