// One sheet of a cached workbook: the handle the workbook store's sheet operations receive (its
// first word is 1, so they forward here), created, loaded through the sheet driver and freed.
#pragma once

#include <cstdint>

#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/xlsx-model/WbCache.h"

constexpr uint32_t kSheetNameMax = 31;

struct cel_row_info_t {
  uint32_t row;
  uint32_t height;  // twips
  uint32_t xf;
  uint8_t flags;  // bit 0 hidden, 1 hard height, 2 custom height, 3 own XF
};

struct cel_col_info_t {
  uint32_t first;
  uint32_t last;
  double width;  // characters while read, twips once loaded
  uint32_t xf;
  uint8_t custom_width;
  uint8_t hidden;
};

struct cel_comment_t {
  uint32_t column;
  uint32_t row;
  uint16_t* text;  // owned
  uint32_t read_column;
  uint32_t read_row;
  uint8_t changed;
  uint16_t* author;  // owned; null or empty when the comment names none
};

// A comment beyond the engine's grid: the model does not show it, but keeps where it stands so that
// the writer carries it over to the cell it moves to with inserted and deleted rows and columns, and
// its text and author, with which it becomes a comment of the model once deletions bring it inside.
struct cel_far_comment_t {
  uint32_t column;
  uint32_t row;
  uint32_t read_column;  // where the package holds it
  uint32_t read_row;
  uint16_t* text;    // owned
  uint16_t* author;  // owned; null or empty when the comment names none
};

// A row or column edit of the sheet since its part was read or last saved (kind, first and count of
// the structure edit). The elements a save carries over as read name cells where the part holds
// them: the writer moves their ranges through these edits in order.
struct cel_sheet_move_t {
  uint32_t kind;
  uint32_t first;
  uint32_t count;
};

// Frees the comment's texts (the list slot itself stays the caller's).
void cel_comment_free_texts(cel_comment_t* comment);
void cel_far_comment_free_texts(cel_far_comment_t* comment);

// Active cell and selected range; the active cell is the range's first corner.
struct cel_selection_t {
  uint32_t active_row;
  uint32_t active_column;
  uint32_t last_row;
  uint32_t last_column;
  uint32_t first_column;
  uint32_t first_row;
};

struct cel_sheet_cache_t {
  uint32_t marker;  // always 1
  uint32_t type;    // 0 worksheet, 2 chart sheet, 255 another part type
  uint32_t state;   // 0 visible, 1 hidden, 2 very hidden
  xls_pool pool;
  xls_file* workbook;
  cel_sheet_cache_driver_t driver;
  void* ident;
  uint16_t name[kSheetNameMax + 1];
  uint32_t first_column;
  uint32_t first_row;
  uint32_t last_column;
  uint32_t last_row;
  uint32_t default_row_height;  // twips
  xls_array rows;               // cel_row_info_t
  uint32_t default_column_width;  // 1/256 characters
  uint32_t width_unit;            // twips per character
  xls_array columns;              // cel_col_info_t
  cel_cell_cache_t cells;
  xls_array shared_formulas;  // xls_shared_expr, by shared index
  xls_array array_formulas;   // xls_shared_expr
  // The reader fills from the pane on, in this order.
  biff_pane pane;
  biff_window2 window;
  cel_selection_t selection;
  uint8_t protect;
  uint32_t protection_options;
  xls_array merged;    // cell_rect_t
  xls_array comments;  // cel_comment_t
  xls_array far_comments;  // cel_far_comment_t
  xls_array charts;
  int32_t frozen_hidden_rows;
  int32_t frozen_hidden_columns;
  xls_array cleared_arrays;  // cel_cleared_array_t: results kept for an undo (ArrayFormulas.h)
  uint32_t standing_clears;  // range clears done and not undone, which numbers the kept clears
  xls_array moves;           // cel_sheet_move_t, in the order made
};

// What the read-sheet driver fills: pointers into the sheet record and the workbook's lists.
struct cel_sheet_data_t {
  uint32_t* default_column_width;  // 1/256 characters
  uint32_t* default_row_height;
  uint32_t* used_area;  // first column, first row, last column, last row
  biff_pane* pane;      // and the fields after it in the record
  xls_array* columns;
  xls_array* rows;
  cel_cell_cache_t* cells;
  xls_array* merged;
  xls_array* shared_formulas;
  xls_array* array_formulas;
  xls_array* comments;
  xls_array* unsupported;
  xls_file* workbook;
  cel_sheet_cache_t* sheet;
  BrmResult (*sst_string_at)(xls_file* wb, uint32_t index, const uint16_t** text);
};

// The cached sheet behind a sheet handle whose first word is 1.
inline cel_sheet_cache_t* cel_sheet_cast(xls_sheet_t* sheet) { return reinterpret_cast<cel_sheet_cache_t*>(sheet); }
inline xls_sheet_t* cel_sheet_handle_of(cel_sheet_cache_t* sheet) { return reinterpret_cast<xls_sheet_t*>(sheet); }
// The model of the sheet's workbook.
cel_wb_cache_t* cel_sheet_model(const cel_sheet_cache_t* sheet);

BrmResult cel_sheet_cache_init(const xls_pool* pool, xls_file* wb, cel_sheet_cache_t* sheet, uint32_t type,
                               const uint16_t* name, void* ident, const cel_sheet_cache_driver_t* driver);
BrmResult cel_sheet_cache_load(cel_wb_cache_t* model, xls_file* wb, cel_sheet_cache_t* sheet);
void cel_sheet_cache_free(cel_sheet_cache_t* sheet);
// Copies at most 31 characters, never splitting a surrogate pair.
void cel_sheet_cache_set_name(cel_sheet_cache_t* sheet, const uint16_t* name);
