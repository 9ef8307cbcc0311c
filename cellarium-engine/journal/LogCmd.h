// One edit command as the journal records it and the executor applies it: a kind and the operands
// of that kind. Sheets are named by name, so that a command read back applies to a freshly opened
// workbook. Texts and lists inside a record belong to it; a record the journal reader filled is
// released with xls_log_free_cmd.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/SheetView.h"

enum log_cmd_type : uint32_t {
  lc_open_file = 0,
  lc_undo = 1,
  lc_redo_undo = 2,
  lc_clear_cells = 3,
  lc_edit_cell = 4,
  lc_rename_sheet = 5,
  lc_insert_sheet = 6,
  lc_delete_sheet = 7,
  lc_insert_cells = 8,
  lc_delete_cells = 9,
  lc_fit_col = 10,
  lc_change_cell_size = 11,
  lc_insert_comment = 12,
  lc_delete_comment = 13,
  lc_cut = 14,
  lc_copy = 15,
  lc_paste_copy = 16,
  lc_paste_cut = 17,
  lc_format_cells = 18,
  lc_format_cols_rows = 19,
  lc_hide_unhide = 20,
  lc_freeze_unfreeze = 21,
  lc_protection = 22,
  lc_sort = 23,
  lc_insert_chart = 24,
  lc_edit_chart = 25,
  lc_kind_count = 26,
};

// A list of 32-bit integers.
struct log_int_list {
  int32_t* items;
  uint32_t count;
};

// A list of texts (series titles).
struct log_text_list {
  uint16_t** items;
  uint32_t count;
};

// One captured cell: its place in its range (row offset times range width plus column offset), its
// formula-bar text (empty for a cell without value) and its XF index.
struct log_fbar_xf_cell {
  int32_t index;
  uint16_t* fbar;
  int32_t xf;
};

// The captured cells of one range, in ascending index order.
struct log_fbar_xf_cells {
  log_fbar_xf_cell* cells;
  uint32_t count;
};

// A formula elsewhere in the workbook that points into a range being cut.
struct log_fbar_apos_sheet_cell {
  int32_t column;
  int32_t row;
  uint16_t* sheet;
  uint16_t* fbar;
};

struct log_fbar_apos_sheet_cells_t {
  log_fbar_apos_sheet_cell* cells;
  uint32_t count;
};

// The attribute changes of a format command; each is present or absent.
struct xls_cmd_format_changes {
  uint16_t* number_format;  // null: no change
  uint16_t* font;           // null: no change
  int32_t font_size;        // 0: no change
  uint8_t bold, no_bold, italic, no_italic, underline, no_underline;
  uint8_t cell_color;
  uint8_t cell_rgb[3];
  uint8_t text_color;
  uint8_t text_rgb[3];
  uint8_t locked, unlocked;
  uint8_t halign_general, halign_left, halign_center, halign_right;
  uint8_t wordwrap_on, wordwrap_off;
};

// A range as a sheet name and corners (format_cells keeps the corners in selection order).
struct log_sheet_range {
  uint16_t* sheet;
  xls_orange range;
};

struct log_paste_operands {
  uint16_t* from_sheet;
  xls_orange from_range;
  log_fbar_xf_cells from_cells;
  uint16_t* to_sheet;
  xls_orange to_range;  // the selection at the time of the paste
  log_fbar_xf_cells to_cells;
  log_int_list from_formats;  // the source's column or row formats (entire columns or rows only)
  log_int_list to_formats;    // the paste range's old column or row formats
  log_fbar_apos_sheet_cells_t saved;  // paste_cut only
};

struct log_chart_operands {
  uint16_t* sheet_holder;  // edit_chart only
  int32_t chart_idx;       // edit_chart only
  int32_t type;
  uint16_t* sheet;
  xls_orange range;
  uint16_t* chart_title;
  uint16_t* x_axis_title;
  uint16_t* y_axis_title;
  uint8_t series_direction_is_row;
  log_text_list series_titles;
  int32_t group;  // edit_chart only: the chart group edited, -1 the one the chart reports
};

// Row or column bounds of a sheet.
constexpr int32_t kLogLastRow = 65535;
constexpr int32_t kLogLastColumn = 255;

struct log_cmd {
  uint32_t kind;  // log_cmd_type
  union {
    struct {
      uint16_t* name;
      uint32_t checksum;
    } open_file;
    struct {
      uint32_t count;  // 1 or more
    } undo;  // lc_undo and lc_redo_undo
    struct {
      uint16_t* sheet;
      xls_orange range;
      log_fbar_xf_cells cells;  // XF indexes unused
    } clear_cells;
    struct {
      uint16_t* sheet;
      int32_t column;
      int32_t row;
      uint16_t* from;  // null: the cell did not exist
      int32_t format;
      uint16_t* to;
      uint32_t to_length;
    } edit_cell;
    struct {
      uint16_t* from;
      uint16_t* to;
    } rename_sheet;
    struct {
      uint16_t* before;  // empty: append
    } insert_sheet;
    struct {
      uint16_t* sheet;
    } delete_sheet;
    struct {
      uint16_t* sheet;
      int32_t column;  // -1: whole rows
      int32_t row;     // -1: whole columns
      int32_t count;
      int32_t count_len;            // delete_cells only
      log_int_list size_array;      // delete_cells only
      log_fbar_xf_cells values;     // delete_cells only
    } cells;  // lc_insert_cells and lc_delete_cells
    struct {
      uint16_t* sheet;
      int32_t column;
      int32_t from;
      int32_t to;
    } fit_col;
    struct {
      uint16_t* sheet;
      int32_t which;  // 0 row, 1 column
      int32_t index;
      int32_t from;
      int32_t to;
      int32_t is_hard_size;  // 0 or 1
    } change_cell_size;
    struct {
      uint16_t* sheet;
      int32_t column;
      int32_t row;
      uint16_t* text;       // insert_comment only
      uint16_t* from_text;  // the old text; insert_comment: empty when there was none
      int32_t len;          // insert_comment only
      uint8_t had_comment;  // insert_comment only
      uint16_t* from_author;  // the old comment's author; null when it had none or named none
    } comment;  // lc_insert_comment and lc_delete_comment
    log_sheet_range clip;  // lc_cut and lc_copy
    log_paste_operands paste;  // lc_paste_copy and lc_paste_cut
    struct {
      log_sheet_range target;
      log_int_list xfs;  // row by row from the lower row and column; -1 where no cell was
      xls_cmd_format_changes changes;
    } format_cells;
    struct {
      uint16_t* sheet;
      int32_t dim;  // 0 rows, 1 columns
      int32_t across_first;
      int32_t across_last;
      int32_t start;
      int32_t end;
      log_int_list old_formats;
      log_int_list old_xfs;
      xls_cmd_format_changes changes;
    } format_cols_rows;
    struct {
      uint16_t* sheet;
      uint8_t flags;  // bit 0 hide, bit 1 rows
      int32_t from;
      int32_t to;
      log_int_list saved;
    } hide_unhide;
    struct {
      uint16_t* sheet;
      uint8_t flags;  // bit 0 rows
      int32_t from;   // new first hidden index, -1 for none
      int32_t to;     // new split, -1 to unfreeze
      int32_t from_old;
      int32_t to_old;
    } freeze;
    struct {
      uint16_t* sheet;
      int32_t protect;
    } protection;
    struct {
      uint16_t* sheet;
      int32_t count;
      xls_orange range;
      log_fbar_xf_cells cells;
      log_int_list new_order;
    } sort;
    log_chart_operands chart;  // lc_insert_chart and lc_edit_chart
  };
};
