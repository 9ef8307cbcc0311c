// What the everyday entry points share: the listed sheets both ways, working on another sheet for
// one call, widening cells to merged ranges, the text copies out to the caller, the edit lock and a
// cell's bounds in sheet pixels.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/model/XlsModel.h"

constexpr BrmResult kCelNoDocument = generalErrFileNotOpen;  // 0x07370011
constexpr BrmResult kCelLockedContent = 0x07371715;
constexpr BrmResult kCelLockedCell = 0x07371719;
constexpr BrmResult kCelNotPermitted = 0x0737171A;
constexpr BrmResult kCelZeroSize = 0x07371750;
// Sheet-protection actions, as the options of the sheet's protection grant them.
constexpr uint16_t kProtectFormatCells = 4;
constexpr uint16_t kProtectFormatColumns = 8;
constexpr uint16_t kProtectFormatRows = 16;
constexpr uint16_t kProtectInsertColumns = 32;
constexpr uint16_t kProtectInsertRows = 64;
constexpr uint16_t kProtectDeleteColumns = 256;
constexpr uint16_t kProtectDeleteRows = 512;
constexpr int32_t kCelLastColumn = 255;
constexpr int32_t kCelLastRow = 65535;

// The workbook sheet index of a listed sheet; generalErrInvalidParameter when it is not listed.
BrmResult cel_listed_to_workbook(const cel_file* file, int32_t listed, uint32_t* index);
// The listed index of a workbook sheet index, or the number of listed sheets when it is not listed.
int32_t cel_workbook_to_listed(const cel_file* file, uint32_t index);
// The sheet of a listed index, or null when it is not listed.
xls_sheet_t* cel_listed_sheet(cel_file* file, int32_t listed);
// The listed index of the active sheet (the number of listed sheets when it is not listed).
int32_t cel_active_listed(cel_file* file);

// Makes another sheet active for one call, with the view's positions refreshed, and puts the sheet
// that was active back, refreshed again, on every return path. A sheet already active is left.
class cel_sheet_switch {
 public:
  explicit cel_sheet_switch(cel_file* file);
  ~cel_sheet_switch();
  cel_sheet_switch(const cel_sheet_switch&) = delete;
  cel_sheet_switch& operator=(const cel_sheet_switch&) = delete;
  // generalErrInvalidParameter for a null sheet or one the store does not make active.
  BrmResult to(xls_sheet_t* sheet);
  xls_sheet_t* saved() const { return saved_; }

 private:
  cel_file* file_;
  xls_sheet_t* saved_;
};

// Refreshes the sheet view's positions of the active sheet (when there is a view).
void cel_refresh_view(cel_file* file);
// Refreshes the view when a hide, unhide or resize left it stale, and clears the flag.
void cel_refresh_stale_view(cel_file* file);

// The rectangle widened, in one pass over the sheet's merged ranges in stored order, to cover each
// range it overlaps; each corner moves outward in its own direction, so the corners keep their order.
cell_rect_t cel_widen_to_merged(xls_sheet_t* sheet, const cell_rect_t& rect);

// True when a merged range of the sheet overlaps the rectangle (corners in either order).
bool cel_range_touches_merged(xls_sheet_t* sheet, const cell_rect_t& rect);

// A column and row within the sheet.
bool cel_valid_column(int32_t column);
bool cel_valid_row(int32_t row);

// The bounded copy with a 16-bit count: *capacity in counts the buffer's units with the terminator,
// out the text's full length without it. A null buffer or a capacity of 0 only reports the length.
void cel_copy_text_count(const uint16_t* text, uint32_t length, uint16_t* buffer, uint16_t* capacity);
// The length-limited copy: *capacity in counts the characters the buffer takes besides its
// terminator (it holds one unit more), out the text's full length without it. A null buffer only
// reports the length.
void cel_copy_text_limited(const uint16_t* text, uint32_t length, uint16_t* buffer, uint16_t* capacity);
// The bounded copy with a 32-bit size; *length (may be null) receives the full length plus 1.
void cel_copy_text_size(const uint16_t* text, uint32_t length, uint16_t* buffer, uint32_t capacity, int32_t* full);

// True while unsupported content locks the workbook against edits.
bool cel_edits_locked(const cel_file* file);

// The rectangle of the active sheet's selection, corners in the order stored, or generalErrInvalidParameter
// without an active sheet.
BrmResult cel_selection_rect(cel_file* file, cell_rect_t* rect);
// True when the sheet is protected and a cell of the rectangle (corners in either order) is locked.
bool cel_range_has_locked_cell(xls_sheet_t* sheet, const cell_rect_t& rect);
// The protection action that formatting the rectangle needs: format columns (8) for entire columns
// (the whole sheet counts as columns), format rows (16) for entire rows, else format cells (4).
uint16_t cel_format_action(const cell_rect_t& rect);

// The bounds in sheet pixels of a range on the active sheet: the view rectangles of its first and
// last cell, with the main pane's scroll offset added back. The range's corners may be in any order.
void cel_range_bounds(const cel_file* file, const cell_rect_t& range, int32_t* left, int32_t* top, int32_t* width,
                      int32_t* height);
// A cell's record on a listed sheet: its bounds widened to its merged range, worked out on that sheet
// made active for the call.
BrmResult cel_fill_cell_info(cel_file* file, int32_t listed, uint32_t column, uint32_t row, cel_cell_info* out);
