/*
 * Reads and changes the properties of a sheet as a whole (view, selection, used area, protection,
 * name) for two kinds of workbook. Where the kinds differ, xls_is_xlx decides: one kind is handed
 * to a cel_ function, the other is served from the fields of xls_sheet_t. View changes go through
 * a small struct of pointers, so they land in the sheet without being copied back. The used area
 * grows through xls_update_sheet_dimensions and is read back, joined with the INDEX record and the
 * selection, by xls_sheet_dimensions. xls_sheet_init sets the empty values that the growing relies
 * on.
 */
#include "cellarium-engine/cells/SheetProperties.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetChecks.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"
#include "cellarium-engine/xlsx-model/CacheView.h"
#include "cellarium-engine/xlsx-model/SheetList.h"

namespace {

constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kLastRow = 65535;
constexpr uint16_t kDefaultColumnWidth = 2048;
constexpr uint16_t kDefaultRowHeight = 255;

// The row after the last one the INDEX record covers.
bool IndexRowEnd(xls_sheet_t* sheet, uint32_t* after_last) {
  xls_file* wb = sheet->workbook;
  if (sheet->index_offset == 0 || wb->stream == nullptr) return false;
  // Twelve bytes of the record's body are enough to reach the little-endian field at bytes 12 to
  // 15. Bytes 10 27 00 00 (hex) there give 10000, so the last row covered is 9999.
  uint8_t header[kBiffHeaderSize + 12];
  // A failed read is not an error here: false sends the caller to the row count kept in the sheet.
  if (io_read_exact(wb->stream, header, sizeof header, sheet->index_offset) != 0) return false;
  if ((header[0] | header[1] << 8) != BIFF_INDEX) return false;
  *after_last = uint32_t{header[12]} | uint32_t{header[13]} << 8 | uint32_t{header[14]} << 16 |
                uint32_t{header[15]} << 24;
  return true;
}

// The lengths must agree before the text is compared, since ucs2_ncmpi looks at no more than
// length units: without that, "Sheet1" would match "Sheet10".
bool NameMatches(const uint16_t* sheet_name, const uint16_t* name, uint32_t length) {
  return sheet_name != nullptr && ucs2_len(sheet_name) == length && ucs2_ncmpi(sheet_name, name, length) == 0;
}

uint32_t NameLength(const uint16_t* name, int32_t length) {
  if (name == nullptr) return 0;
  return length < 0 ? ucs2_len(name) : static_cast<uint32_t>(length);
}

// The result is a copy. Whoever changes it has to write the fields back to the sheet, as
// xls_sheet_setprotect does.
xls_sheet_protection ProtectionOf(const xls_sheet_t* sheet) {
  return xls_sheet_protection{sheet->protect, sheet->scenprotect, sheet->objprotect, sheet->sheet_protection,
                              sheet->sheet_protection_present};
}

// A protected cached sheet whose options forbid selecting locked or unlocked cells: every position
// of the range is read as a cell read reads it.
bool CanSelectCachedRange(xls_sheet_t* sheet, const cell_rect_t& range) {
  if (!xls_is_sheet_protected(sheet)) return true;
  const bool locked_ok = xls_is_action_permitted(sheet, kPermitSelectLocked);
  const bool unlocked_ok = xls_is_action_permitted(sheet, kPermitSelectUnlocked);
  if (locked_ok && unlocked_ok) return true;
  // The corners may come in either order, so the smaller one starts the scan; a negative one is
  // raised to 0 before the cast to unsigned.
  const uint32_t first_row = static_cast<uint32_t>(std::max(0, std::min(range.first_row, range.last_row)));
  const uint32_t last_row = static_cast<uint32_t>(std::min<int32_t>(kLastRow, std::max(range.first_row, range.last_row)));
  const uint32_t first_column = static_cast<uint32_t>(std::max(0, std::min(range.first_column, range.last_column)));
  const uint32_t last_column =
      static_cast<uint32_t>(std::min<int32_t>(kLastColumn, std::max(range.first_column, range.last_column)));
  for (uint32_t row = first_row; row <= last_row; ++row) {
    for (uint32_t column = first_column; column <= last_column; ++column) {
      // The first position that may not be selected settles the answer; a range that is permitted
      // throughout costs one lock lookup per position.
      const bool ok = xls_cell_locked(sheet, column, row) ? locked_ok : unlocked_ok;
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace

// The window2 and pane pointers lead into the sheet itself, so the view must not outlive it. The
// casts hold only while the sheet's fields have the size of the BIFF structs, which the assertions
// check at build time. Both sheet and its workbook are followed without a test, so callers rule
// out null first.
xls_sheet_view xls_sheet_view_of(xls_sheet_t* sheet) {
  static_assert(sizeof(sheet->window2) == sizeof(biff_window2), "WINDOW2 fields");
  static_assert(sizeof(sheet->pane) == sizeof(biff_pane), "PANE fields");
  return xls_sheet_view{&sheet->workbook->pool, reinterpret_cast<biff_window2*>(sheet->window2),
                        reinterpret_cast<biff_pane*>(sheet->pane), sheet->selections};
}

// For a binary sheet a null argument means nothing is copied, and out keeps what the caller had in
// it.
void xls_sheet_get_WINDOW2(xls_sheet_t* sheet, biff_window2* out) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_WINDOW2(sheet, out);
  if (sheet != nullptr && out != nullptr) std::memcpy(out, sheet->window2, sizeof(*out));
}

void xls_sheet_set_WINDOW2(xls_sheet_t* sheet, const biff_window2* window2) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_WINDOW2(sheet, window2);
  if (sheet != nullptr && window2 != nullptr) std::memcpy(sheet->window2, window2, sizeof(*window2));
}

void xls_sheet_get_pane(xls_sheet_t* sheet, biff_pane* out) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_pane(sheet, out);
  if (sheet != nullptr && out != nullptr) std::memcpy(out, sheet->pane, sizeof(*out));
}

void xls_sheet_set_pane(xls_sheet_t* sheet, const biff_pane* pane) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_pane(sheet, pane);
  // Unlike WINDOW2, the pane is not simply copied over: xls_view_set_pane gets the whole view,
  // through which it can also reach the window settings and the selections.
  if (sheet != nullptr && pane != nullptr) xls_view_set_pane(xls_sheet_view_of(sheet), *pane);
}

void xls_sheet_freeze_panes(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_sheet_freeze_panes(sheet);
  if (sheet != nullptr) xls_view_freeze_panes(xls_sheet_view_of(sheet));
}

void xls_sheet_unfreeze_panes(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_sheet_unfreeze_panes(sheet);
  if (sheet != nullptr) xls_view_unfreeze_panes(xls_sheet_view_of(sheet));
}

bool xls_is_sheet_frozen(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_is_sheet_frozen(sheet);
  return sheet != nullptr && xls_view_is_frozen(xls_sheet_view_of(sheet));
}

bool xls_is_row_frozen(xls_sheet_t* sheet, uint32_t row) {
  if (xls_is_xlx(sheet)) return cel_is_row_frozen(sheet, row);
  return sheet != nullptr && xls_view_is_row_frozen(xls_sheet_view_of(sheet), row);
}

bool xls_is_col_frozen(xls_sheet_t* sheet, uint32_t column) {
  if (xls_is_xlx(sheet)) return cel_is_col_frozen(sheet, column);
  return sheet != nullptr && xls_view_is_col_frozen(xls_sheet_view_of(sheet), column);
}

BrmResult xls_sheet_set_sel(xls_sheet_t* sheet, uint32_t column, uint32_t row, uint32_t other_column,
                            uint32_t other_row) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_sel(sheet, column, row, other_column, other_row);
  if (sheet == nullptr) return generalErrNULLPointer;
  // The limits are applied before narrowing, because the casts alone would wrap: column 300
  // becomes 255 and not 44, row 70000 becomes 65535 and not 4464.
  return xls_view_set_sel(xls_sheet_view_of(sheet), static_cast<uint8_t>(std::min(column, kLastColumn)),
                          static_cast<uint16_t>(std::min(row, kLastRow)),
                          static_cast<uint8_t>(std::min(other_column, kLastColumn)),
                          static_cast<uint16_t>(std::min(other_row, kLastRow)));
}

void xls_sheet_get_sel(xls_sheet_t* sheet, uint32_t* column, uint32_t* row, uint32_t* other_column,
                       uint32_t* other_row) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_sel(sheet, column, row, other_column, other_row);
  // The four outputs stay untouched here, so callers should give them starting values, as
  // xls_sheet_dimensions does.
  if (sheet == nullptr) return;
  xls_view_get_sel(xls_sheet_view_of(sheet), column, row, other_column, other_row);
}

void xls_set_frozen_hidden_area(xls_sheet_t* sheet, int32_t first, int32_t second) {
  if (xls_is_xlx(sheet)) return cel_set_frozen_hidden_area(sheet, first, second);
  if (sheet == nullptr) return;
  sheet->frozen_hidden_area[0] = first;
  sheet->frozen_hidden_area[1] = second;
}

void xls_get_frozen_hidden_area(xls_sheet_t* sheet, int32_t* first, int32_t* second) {
  if (xls_is_xlx(sheet)) return cel_get_frozen_hidden_area(sheet, first, second);
  if (sheet == nullptr) return;
  // Either output may be null when the caller wants only the other value.
  if (first != nullptr) *first = sheet->frozen_hidden_area[0];
  if (second != nullptr) *second = sheet->frozen_hidden_area[1];
}

void xls_update_sheet_dimensions(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  if (xls_is_xlx(sheet)) return cel_update_sheet_dimensions(sheet, column, row);
  if (sheet == nullptr) return;
  const int32_t r = static_cast<int32_t>(row);
  const int32_t c = static_cast<int32_t>(column);
  // The area only ever grows here; clearing cells does not shrink it. On a newly set up sheet,
  // column 3 and row 10 give last_row_plus_one 11, last_column_plus_one 4, first_row 10 and
  // first_column 3.
  sheet->last_row_plus_one = std::max(sheet->last_row_plus_one, r + 1);
  sheet->last_column_plus_one = std::max(sheet->last_column_plus_one, c + 1);
  // -1 means no row yet and needs its own test: it is below every row, so the comparison alone
  // would never replace it.
  if (sheet->first_row == -1 || sheet->first_row > r) sheet->first_row = r;
  if (sheet->first_column == -1 || sheet->first_column > c) sheet->first_column = c;
}

void xls_sheet_dimensions(xls_sheet_t* sheet, xls_orange* out) {
  if (xls_is_xlx(sheet)) return cel_sheet_dimensions(sheet, out);
  if (out == nullptr) return;
  *out = xls_orange{};
  if (sheet == nullptr) return;
  uint32_t column = 0, row = 0, other_column = 0, other_row = 0;
  xls_sheet_get_sel(sheet, &column, &row, &other_column, &other_row);
  // The corners are put in order for the whole-row and whole-column tests, while column, row and
  // their partners keep the order they were read in for the steps below.
  const cell_rect_t selection{static_cast<int32_t>(std::min(row, other_row)),
                              static_cast<int32_t>(std::min(column, other_column)),
                              static_cast<int32_t>(std::max(row, other_row)),
                              static_cast<int32_t>(std::max(column, other_column))};
  uint32_t last_column = sheet->last_column_plus_one > 0 ? static_cast<uint32_t>(sheet->last_column_plus_one - 1) : 0;
  last_column = std::max(last_column, column);
  // The far corner of a whole-row selection is left out, or selecting one row would stretch the
  // sheet to its full width. With 5 as the last used column, a selection from column 0 to 255
  // leaves 5, while one from 2 to 9 gives 9.
  if (!xls_selection_is_entire_row(selection)) last_column = std::max(last_column, other_column);
  uint32_t after_last = 0;
  // The row end in the INDEX record is taken when it can be read; the count kept in the sheet is
  // used only otherwise.
  if (!IndexRowEnd(sheet, &after_last)) {
    after_last = sheet->last_row_plus_one > 0 ? static_cast<uint32_t>(sheet->last_row_plus_one) : 0;
  }
  // Zero stands for no rows and is kept at 0, since subtracting one from it would wrap to the
  // largest unsigned value.
  uint32_t last_row = after_last > 0 ? after_last - 1 : 0;
  last_row = std::max(last_row, row);
  if (!xls_selection_is_entire_column(selection)) last_row = std::max(last_row, other_row);
  // Values are limited before they are cut to 16 bits. Only the last row and column are filled in;
  // the rest of the range stays zeroed from the clearing above.
  out->last_row = static_cast<uint16_t>(std::min(last_row, kLastRow));
  out->last_column = static_cast<uint16_t>(std::min(last_column, kLastColumn));
}

uint32_t xls_sheet_row_count(xls_sheet_t* sheet) {
  xls_orange range{};
  xls_sheet_dimensions(sheet, &range);
  // The last row is an index from 0, so an empty binary sheet still counts one row, and a last row
  // of 65535 gives 65536, which needs more than 16 bits.
  return range.last_row + 1u;
}

uint32_t xls_sheet_col_count(xls_sheet_t* sheet) {
  xls_orange range{};
  xls_sheet_dimensions(sheet, &range);
  return range.last_column + 1u;
}

void xls_sheet_max_dimensions(xls_sheet_t* sheet, uint32_t* last_column, uint32_t* last_row) {
  if (xls_is_xlx(sheet)) return cel_sheet_max_dimensions(sheet, last_column, last_row);
  // These are the fixed limits of the binary format, not the used area, so nothing is read from
  // the sheet.
  if (last_column != nullptr) *last_column = kLastColumn;
  if (last_row != nullptr) *last_row = kLastRow;
}

void xls_sheet_setprotect(xls_sheet_t* sheet, uint16_t flag) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_protected(sheet, flag != 0);
  if (sheet == nullptr) return;
  // The flag is applied to a copy, and only the three older protection fields are written back;
  // sheet_protection and sheet_protection_present keep their values.
  xls_sheet_protection protection = ProtectionOf(sheet);
  xls_protection_set(&protection, flag);
  sheet->protect = protection.protect;
  sheet->scenprotect = protection.scenprotect;
  sheet->objprotect = protection.objprotect;
}

bool xls_is_sheet_protected(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_sheet_protected(sheet);
  return sheet != nullptr && sheet->protect != 0;
}

bool xls_is_action_permitted(xls_sheet_t* sheet, uint16_t action) {
  if (xls_is_xlx(sheet)) return cel_sheet_is_action_permitted(sheet, action);
  // Without a sheet there is nothing to forbid, so every action is permitted.
  return sheet == nullptr || xls_protection_permits(ProtectionOf(sheet), action);
}

bool xls_can_select_range(xls_sheet_t* sheet, const cell_rect_t* range) {
  // Missing arguments and unprotected sheets are permitted at once, before any format is looked
  // up.
  if (sheet == nullptr || range == nullptr || !xls_is_sheet_protected(sheet)) return true;
  if (xls_is_xlx(sheet)) return CanSelectCachedRange(sheet, *range);
  const bool locked_ok = xls_is_action_permitted(sheet, kPermitSelectLocked);
  const bool unlocked_ok = xls_is_action_permitted(sheet, kPermitSelectUnlocked);
  if (locked_ok && unlocked_ok) return true;
  // Corners in either order are sorted and cut to the sheet: rows 9 and -1 become 0 to 9. A range
  // wholly past the end, such as rows 70000 to 70010, starts after its last row, so the loops do
  // not run and it is permitted.
  const uint32_t first_row = static_cast<uint32_t>(std::max(0, std::min(range->first_row, range->last_row)));
  const uint32_t last_row = static_cast<uint32_t>(
      std::min<int32_t>(kLastRow, std::max(range->first_row, range->last_row)));
  const uint32_t first_column = static_cast<uint32_t>(std::max(0, std::min(range->first_column, range->last_column)));
  const uint32_t last_column = static_cast<uint32_t>(
      std::min<int32_t>(kLastColumn, std::max(range->first_column, range->last_column)));
  // Every position of the range is read as a cell read reads it: a cell by its resolved XF, a position
  // without one by its row's XF, else its column's. The column formats are looked up once, so a
  // whole-sheet range costs one ROW record per row instead of a read per position.
  xls_file* wb = sheet->workbook;
  // Two answers come back: the return value says whether the XF index lies within the table, and
  // ok, set only in that case, whether such a position may be selected.
  auto permitted = [&](uint16_t xf, bool* ok) {
    if (xf >= wb->xf_info.count) return false;  // unreadable: the range is permitted
    *ok = (wb->xfs[xf].type_protection & kXfLocked) != 0 ? locked_ok : unlocked_ok;
    return true;
  };
  // Only the entries from first_column to last_column are filled, and the scan below reads no
  // others.
  bool column_ok[kLastColumn + 1];
  bool column_known[kLastColumn + 1];
  for (uint32_t column = first_column; column <= last_column; ++column) {
    uint16_t xf = kXfDefaultCell;
    xls_get_col_xf(sheet, column, &xf);
    // An unreadable column format is only noted here. It matters later, and only if some position
    // has neither a cell nor a row format and so depends on it.
    column_known[column] = permitted(xf, &column_ok[column]);
  }
  for (uint32_t row = first_row; row <= last_row; ++row) {
    uint16_t row_xf = kXfDefaultCell;
    bool row_has_xf = false;
    bool row_ok = true;
    bool row_known = true;
    // Any other result means the row has no format to offer, and its empty positions fall back to
    // their columns.
    if (xls_get_row_xf(sheet, row, &row_xf) == 0) {
      row_has_xf = true;
      row_known = permitted(row_xf, &row_ok);
    }
    BrmResult rc = 0;
    // The walk below relies on this being the place of the first cell at or after first_column in
    // the row, with later cells following in column order, because it only moves forward.
    uint32_t position = cel_cell_cache_find_pos(&sheet->cells, first_column, row, &rc);
    if (rc != 0) return true;
    // One past the last column equals no column in the loop, so it stands for no further cell in
    // this row.
    uint32_t next_cell_column = kLastColumn + 1;
    // Looks at the cell at position without moving. A cell of another row, or none, leaves the end
    // mark in place. The column is copied out before the release, so no cell is held between
    // steps.
    auto advance = [&]() {
      next_cell_column = kLastColumn + 1;
      xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, position, &rc);
      if (cell != nullptr && cell->row == row) next_cell_column = cell->column;
      cel_cell_cache_release(cell);
    };
    advance();
    for (uint32_t column = first_column; column <= last_column; ++column) {
      bool ok = true;
      // Cells and empty positions are merged in one pass. With cells in columns 3 and 7 and a
      // range from 2 to 8, only 3 and 7 are read as cells; 2, 4 to 6 and 8 use the row's or
      // column's format.
      if (column == next_cell_column) {
        xls_read_cell_info info{};
        info.flags = kReadXf;
        // A cell that cannot be read permits the whole range, the same outcome as for an
        // unreadable format.
        if (xls_read_cell(sheet, column, row, &info, nullptr) != 0) return true;
        ok = (info.type_protection & kXfLocked) != 0 ? locked_ok : unlocked_ok;
        // The step forward has to come before advance, which would otherwise find the same cell
        // again and miss the next one in the row.
        ++position;
        advance();
      } else if (row_has_xf) {
        if (!row_known) return true;
        ok = row_ok;
      } else {
        if (!column_known[column]) return true;
        ok = column_ok[column];
      }
      // Positions are judged row by row from the left, so a forbidden one met before an unreadable
      // one still refuses the range.
      if (!ok) return false;
    }
  }
  return true;
}

const uint16_t* xls_sheet_name(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_sheet_name(sheet);
  // This is the sheet's own string, not a copy. xls_set_sheet_name frees it, so the pointer must
  // not be kept across a rename.
  return sheet != nullptr ? sheet->name : nullptr;
}

uint32_t xls_sheet_visibility(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_state(sheet);
  return sheet != nullptr ? sheet->visibility : 0;
}

uint32_t xls_sheet_type(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_sheet_type(sheet);
  return sheet != nullptr ? sheet->type : 0;
}

bool xls_sheet_is_supported_type(xls_sheet_t* sheet) {
  const uint32_t type = xls_sheet_type(sheet);
  // xls_sheet_type falls back to 0 without a sheet, which would pass as supported, so the null
  // test is needed.
  return sheet != nullptr && (type == 0 || type == 2);
}

int32_t xls_sheet_index(xls_sheet_t* sheet) {
  // This calls another overload, chosen by the workbook and the sheet pointer, and not this
  // function again.
  return sheet != nullptr ? xls_sheet_index(xls_wb_from_sheet(sheet), static_cast<const xls_sheet_t*>(sheet))
                          : kSheetNotFound;
}

int32_t xls_sheet_index(xls_file* wb, const uint16_t* name, int32_t length) {
  if (xls_is_xlx(wb)) return cel_sheet_index(wb, name, length);
  if (wb == nullptr || name == nullptr) return kSheetNotFound;
  const uint32_t units = NameLength(name, length);
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    // The first match in workbook order wins.
    if (NameMatches(wb->sheets[i]->name, name, units)) return static_cast<int32_t>(i);
  }
  return kSheetNotFound;
}

xls_sheet_t* xls_find_sheet_by_name(xls_file* wb, const uint16_t* name, int32_t length) {
  // A miss hands kSheetNotFound on as a position, so that value has to stay outside the range
  // xls_sheet_handle accepts.
  return xls_sheet_handle(wb, xls_sheet_index(wb, name, length));
}

xls_sheet_t* xls_sheet_handle(xls_file* wb, int32_t position) {
  if (xls_is_xlx(wb)) return cel_sheet_handle(wb, position);
  if (wb == nullptr || position < 0 || static_cast<uint32_t>(position) >= wb->sheet_info.count) return nullptr;
  return wb->sheets[position];
}

BrmResult xls_set_sheet_name(xls_sheet_t* sheet, const uint16_t* name) {
  if (xls_is_xlx(sheet)) return cel_sheet_setname(sheet, name);
  if (sheet == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  if (xls_has_unsupported_cells(wb)) return kCellErrUnsupportedCells;
  if (name == nullptr || name[0] == 0) return sdmErrSheetNameMustNotBeBlank;
  // An unchanged name succeeds before the rules are checked, so a sheet whose present name breaks
  // them can still be given that same name.
  if (sheet->name != nullptr && ucs2_cmp(sheet->name, name) == 0) return 0;
  BrmResult rc = xls_check_sheet_name(name, -1);
  if (rc != 0) return rc;
  const uint32_t units = ucs2_len(name);
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    // The sheet itself is skipped, so a new spelling that NameMatches treats as equal to its
    // present name is not reported as a duplicate.
    if (wb->sheets[i] != sheet && NameMatches(wb->sheets[i]->name, name, units)) return sdmErrSheetNameAlreadyExists;
  }
  // The copy is made before the old name is freed: when memory runs out the sheet keeps its name,
  // and name may even point into the old string.
  uint16_t* copy = ucs2_dup(name);
  if (copy == nullptr) return generalErrMemoryError;
  std::free(sheet->name);
  sheet->name = copy;
  sheet->stored_name_length = 0;
  return 0;
}

xls_file* xls_wb_from_sheet(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_wb_from_sheet(sheet);
  return sheet != nullptr ? sheet->workbook : nullptr;
}

const xls_pool* xls_pool_from_wb(xls_file* wb) {
  // The pool stays with the workbook or its cache; the caller only borrows it.
  if (xls_is_xlx(wb)) return &cel_cache_get(wb)->pool;
  return wb != nullptr ? &wb->pool : nullptr;
}

// 1 stands for a workbook served by the cel_ functions, 0 for a binary one and for null.
int cel_file_format(const void* wb) { return wb != nullptr && xls_is_xlx(wb) ? 1 : 0; }

bool xls_file_is_write_protected(xls_file* wb) {
  if (xls_is_xlx(wb)) return cel_cache_get(wb)->write_protected != 0;
  return wb != nullptr && wb->write_protected != 0;
}

bool xls_is_file_password_protected(xls_file*) { return false; }

bool xls_1904_dates(xls_file* wb) {
  if (xls_is_xlx(wb)) return cel_wb_use_1904(wb);
  return wb != nullptr && wb->date1904 != 0;
}

BrmResult xls_sheet_init(xls_file* wb, xls_sheet_t* sheet) {
  // wb is only tested, not stored: sheet->workbook must already be set, because building the view
  // at the end follows it.
  if (wb == nullptr || sheet == nullptr) return generalErrNULLPointer;
  sheet->bof = xls_default_bof(kBofWorksheet);
  sheet->default_column_width = kDefaultColumnWidth;
  sheet->default_row_height = kDefaultRowHeight;
  // -1 marks the first row and column as not set, while 0 in the two counts below means nothing is
  // used; xls_update_sheet_dimensions depends on both.
  sheet->first_row = -1;
  sheet->first_column = -1;
  sheet->last_row_plus_one = 0;
  sheet->last_column_plus_one = 0;
  // The view comes last and its result is the function's result; if it fails, the fields set above
  // keep their new values.
  return xls_view_init(xls_sheet_view_of(sheet));
}
