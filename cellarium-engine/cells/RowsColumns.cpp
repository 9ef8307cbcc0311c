/*
 * Reads and changes the heights, widths and hidden state of rows and columns, and fits rows to
 * their contents. Sheets for which xls_is_xlx holds are passed on to the cel_ functions; for the
 * others, rows are read and written as records and columns live in the sheet's array of 256
 * entries. Row positions come from the sheet's row index, which is built on first use and
 * corrected by ChangeRow at each height change. Fitting measures through a callback with the
 * drawing cache on and then writes the height through ChangeRow.
 */
#include "cellarium-engine/cells/RowsColumns.h"

#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/RowColumnUnits.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"

namespace {

constexpr uint32_t kLastRow = 0xFFFF;
constexpr uint32_t kColumns = 256;

// The callback given to the row index, with the sheet as its context. It has no way to report an
// error, so a row that cannot be read counts as one of default height.
uint32_t RowHeight(void* context, uint32_t row) {
  auto* sheet = static_cast<xls_sheet_t*>(context);
  biff_row_v2 record{};
  int missing = 1;
  if (xls_sheet_read_row(sheet, row, &record, &missing) != 0) return sheet->default_row_height;
  return xls_row_effective_height(record, missing != 0, sheet->default_row_height);
}

// Builds the index only when it is not ready. A failed build leaves it not ready, so the next call
// tries again.
BrmResult EnsureIndex(xls_sheet_t* sheet) {
  return sheet->row_index.ready != 0 ? 0 : xls_reload_row_heights(sheet);
}

// Reads a row, then writes it back changed, keeping the index in step with the effective height.
template <typename Change>
BrmResult ChangeRow(xls_sheet_t* sheet, uint32_t row, Change change) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (row > kLastRow) return generalErrUnknownError;
  // The index must exist before the record changes: built afterwards it would already contain the
  // new height, and the difference would be added a second time.
  BrmResult rc = EnsureIndex(sheet);
  if (rc != 0) return rc;
  biff_row_v2 record{};
  // Set before the read, as the format for a row that has no record yet.
  record.xf = kXfDefaultCell;
  int missing = 1;
  if ((rc = xls_sheet_read_row(sheet, row, &record, &missing)) != 0) return rc;
  const uint32_t before = xls_row_effective_height(record, missing != 0, sheet->default_row_height);
  // A change that returns false means nothing is different: neither the index nor the record is
  // touched.
  if (!change(&record)) return 0;
  // The row counts as present here, since the write below gives it a record. A missing row with a
  // default of 300 that is set to 400 has 300 before and 400 after, so later rows move by 100.
  const uint32_t after = xls_row_effective_height(record, false, sheet->default_row_height);
  // Both heights are unsigned and are made signed first, because a row that shrinks or is hidden
  // gives a negative difference.
  xls_row_heights_changed(&sheet->row_index, row, static_cast<int32_t>(after) - static_cast<int32_t>(before));
  // Turned off before the write, so that a row held by the cache is not used in place of the new
  // record.
  xls_disable_drawing_cache(sheet->workbook);
  return xls_sheet_write_row(sheet, row, &record);
}

// False for a null sheet, a row past the last one or a failed read. The missing flag is not passed
// on, so a row without a record can also give true.
bool ReadRow(xls_sheet_t* sheet, uint32_t row, biff_row_v2* record) {
  int missing = 1;
  *record = biff_row_v2{};
  return sheet != nullptr && row <= kLastRow && xls_sheet_read_row(sheet, row, record, &missing) == 0;
}

// Same results as ReadRow, but through the cached reader.
bool ReadRowCached(xls_sheet_t* sheet, uint32_t row, biff_row_v2* record) {
  int missing = 1;
  *record = biff_row_v2{};
  return sheet != nullptr && row <= kLastRow && xls_sheet_read_row_cached(sheet, row, record, &missing) == 0;
}

uint32_t DigitWidth(const xls_sheet_t* sheet) { return sheet->workbook->default_digit_width; }

uint32_t ColumnWidth(const xls_sheet_t* sheet, uint32_t column) {
  const uint32_t digit = DigitWidth(sheet);
  // Columns past the array have no entry, so they take the sheet's default width and are never
  // hidden.
  if (column >= kColumns) return xls_column_width_twips(0, 0, false, sheet->default_column_width, digit);
  const xls_column_t& entry = sheet->columns[column];
  return xls_column_width_twips(entry.width, entry.options, entry.set != 0, sheet->default_column_width, digit);
}

// The cell formats between two columns of a row all wrap their text.
bool RowWraps(xls_sheet_t* sheet, uint32_t row, uint32_t first_column, uint32_t last_column) {
  for (uint32_t column = first_column; column <= last_column && column < kColumns; ++column) {
    BrmResult error = 0;
    xls_cell_t* cell = cel_cell_cache_find_cell(&sheet->cells, column, row, &error);
    // A position without a cell still has a format to check: it is looked up with 0xFFFF in place
    // of the cell's XF. The number is copied out because the cell is released on the next line.
    const uint16_t xf = cell != nullptr ? cell->xf : 0xFFFF;
    cel_cell_cache_release(cell);
    biff_xf resolved{};
    // A format that cannot be resolved counts as not wrapping, so the row is then left unfitted.
    if (xls_get_parent_xf(sheet, xf, column, row, &resolved) != 0) return false;
    if ((resolved.alignment & kXfWrap) == 0) return false;
  }
  return true;
}

// The cells' area of either kind of sheet (first row -1 when it holds none).
void UsedArea(xls_sheet_t* sheet, cell_rect_t* area) {
  if (xls_is_xlx(sheet)) {
    cel_sheet_used_area(sheet, area);
    return;
  }
  *area = cell_rect_t{sheet->first_row, sheet->first_column, sheet->last_row_plus_one - 1,
                      sheet->last_column_plus_one - 1};
}

int32_t LastUsedRow(xls_sheet_t* sheet) {
  cell_rect_t used{};
  UsedArea(sheet, &used);
  return used.last_row;
}

// Visits the rows that have a height of their own up to the last used row, fitting at most the limit.
template <typename Fit>
BrmResult FitRows(xls_sheet_t* sheet, Fit fit) {
  // Read once before the loop. When no row is used it is negative, and nothing is visited.
  const int32_t last = LastUsedRow(sheet);
  uint32_t fitted = 0;
  for (int32_t row = 0; row <= last && fitted < kFitRowLimit; ++row) {
    bool uses_default = true;
    BrmResult rc = xls_row_uses_default_height(sheet, static_cast<uint32_t>(row), &uses_default);
    if (rc != 0) return rc;
    // Rows of default height are passed over and do not count towards the limit.
    if (uses_default) continue;
    // The first error stops the walk; rows fitted before it keep their new height.
    if ((rc = fit(static_cast<uint32_t>(row))) != 0) return rc;
    ++fitted;
  }
  return 0;
}

}  // namespace

BrmResult xls_reload_row_heights(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return NO_ERROR;  // rows are found from their records each time
  if (sheet == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  uint32_t grid[kHeightGridEntries] = {};
  // The default height goes into the totals, so they are out of date as soon as it changes.
  const BrmResult rc = xls_read_height_grid(&wb->pool, wb->stream, wb->record1, sheet->index_offset,
                                            sheet->default_row_height, grid);
  if (rc != 0) return rc;
  // Reached only after a successful read, so an error leaves the old index as it was.
  xls_row_index_reset(&sheet->row_index, grid);
  return 0;
}

uint32_t xls_get_row_height(xls_sheet_t* sheet, uint32_t row, int32_t* top) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_row_height(sheet, row, top);
  // Errors are reported as kRowNotFound in place of a height, and *top is then not written.
  if (sheet == nullptr || row > kLastRow || EnsureIndex(sheet) != 0) return kRowNotFound;
  return xls_row_index_height(&sheet->row_index, row, top, RowHeight, sheet);
}

BrmResult xls_set_row_height(xls_sheet_t* sheet, uint32_t row, uint32_t height, bool custom) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_row_height(sheet, row, height, custom);
  // Always returns true, so the row is written even when the height is the same; its custom option
  // may still have changed.
  return ChangeRow(sheet, row, [&](biff_row_v2* record) {
    xls_row_apply_height(record, height, custom);
    return true;
  });
}

uint32_t xls_get_row_shown_height(xls_sheet_t* sheet, uint32_t row) {
  if (xls_is_xlx(sheet)) return cel_sheet_row_shown_height(sheet, row);
  if (sheet == nullptr || row > kLastRow) return 0;
  biff_row_v2 record{};
  int missing = 1;
  if (xls_sheet_read_row(sheet, row, &record, &missing) != 0) missing = 1;
  // Clears the hidden option in the local copy only: the result is the height the row would have
  // if shown, and the stored record is not changed.
  record.options = static_cast<uint16_t>(record.options & ~kRowHidden);
  return xls_row_effective_height(record, missing != 0, sheet->default_row_height);
}

uint32_t xls_get_default_row_height(xls_sheet_t* sheet) {
  if (xls_is_xlx(sheet)) return cel_sheet_default_row_height(sheet);
  return sheet != nullptr ? sheet->default_row_height : 0;
}

BrmResult xls_set_default_row_height(xls_sheet_t* sheet, uint32_t height) {
  if (xls_is_xlx(sheet)) return cel_set_sheet_default_row_height(sheet, height);
  if (sheet == nullptr) return generalErrNULLPointer;
  sheet->default_row_height = static_cast<uint16_t>(height > 0xFFFF ? 0xFFFF : height);
  // Rows without a height of their own all change with the default, so the whole index is built
  // again rather than corrected row by row.
  return xls_reload_row_heights(sheet);
}

BrmResult xls_row_uses_default_height(xls_sheet_t* sheet, uint32_t row, bool* uses_default) {
  if (xls_is_xlx(sheet)) return cel_sheet_row_uses_default_height(sheet, row, uses_default);
  if (sheet == nullptr || uses_default == nullptr) return generalErrNULLPointer;
  biff_row_v2 record{};
  int missing = 1;
  const BrmResult rc = xls_sheet_read_row(sheet, row, &record, &missing);
  if (rc != 0) return rc;
  *uses_default = record.height == kRowHeightDefaultFlag;
  return 0;
}

bool xls_row_height_is_hard(xls_sheet_t* sheet, uint32_t row) {
  if (xls_is_xlx(sheet)) return cel_sheet_row_height_is_hard(sheet, row);
  biff_row_v2 record{};
  // A row that cannot be read counts as not set by the user.
  return ReadRow(sheet, row, &record) && (record.options & kRowCustomHeight) != 0;
}

uint32_t xls_find_row(xls_sheet_t* sheet, int32_t y) {
  if (xls_is_xlx(sheet)) return cel_sheet_find_row(sheet, y);
  if (sheet == nullptr || EnsureIndex(sheet) != 0) return kRowNotFound;
  return xls_row_index_find(&sheet->row_index, y, RowHeight, sheet);
}

uint32_t xls_find_row_by_pixel(xls_sheet_t* sheet, int32_t pixel, xls_to_pixels_fn to_pixels, void* user_data) {
  if (xls_is_xlx(sheet)) return cel_sheet_find_row_by_pixel(sheet, pixel, to_pixels, user_data);
  // Tested before the sheet, so a missing callback gives 0 even when the sheet is null.
  if (to_pixels == nullptr) return 0;
  if (sheet == nullptr || EnsureIndex(sheet) != 0) return kRowNotFound;
  return xls_row_index_find_by_pixel(&sheet->row_index, pixel, to_pixels, user_data, RowHeight, sheet);
}

BrmResult xls_hide_row(xls_sheet_t* sheet, uint32_t row, bool hide) {
  if (xls_is_xlx(sheet)) return cel_sheet_hide_row(sheet, row, hide);
  return ChangeRow(sheet, row, [&](biff_row_v2* record) {
    // Hiding a hidden row or showing a shown one ends here, without a write.
    if (((record->options & kRowHidden) != 0) == hide) return false;
    // The height word is kept, so showing the row brings its height back. Hiding a row 400 high
    // moves the later rows by -400.
    record->options = static_cast<uint16_t>(hide ? record->options | kRowHidden : record->options & ~kRowHidden);
    return true;
  });
}

bool xls_is_row_hidden(xls_sheet_t* sheet, uint32_t row) {
  if (xls_is_xlx(sheet)) return cel_sheet_is_row_hidden(sheet, row);
  biff_row_v2 record{};
  // A row that cannot be read counts as shown.
  return ReadRowCached(sheet, row, &record) && (record.options & kRowHidden) != 0;
}

uint32_t xls_get_col_width(xls_sheet_t* sheet, uint32_t column, uint32_t* left, uint32_t* right) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_col_width(sheet, column, left, right);
  if (sheet == nullptr) return 0;
  const uint32_t width = ColumnWidth(sheet, column);
  // The left edge is the sum of the widths before the column, with hidden ones adding 0. The right
  // edge is given only when the left one is asked for too.
  if (left != nullptr) {
    uint32_t sum = 0;
    for (uint32_t c = 0; c < column; ++c) sum += ColumnWidth(sheet, c);
    *left = sum;
    if (right != nullptr) *right = sum + width;
  }
  return width;
}

uint32_t xls_get_col_stored_width(xls_sheet_t* sheet, uint32_t column) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_col_stored_width(sheet, column);
  if (sheet == nullptr) return 0;
  if (column >= kColumns) return ColumnWidth(sheet, column);
  const xls_column_t& entry = sheet->columns[column];
  // The hidden option is left out of a copy, so a hidden column reports the width it would have if
  // shown.
  const auto shown = static_cast<uint16_t>(entry.options & ~kColumnHidden);
  return xls_column_width_twips(entry.width, shown, entry.set != 0, sheet->default_column_width, DigitWidth(sheet));
}

BrmResult xls_set_col_width(xls_sheet_t* sheet, uint32_t column, uint32_t width, uint32_t) {
  if (xls_is_xlx(sheet)) return cel_sheet_set_col_width(sheet, column, width);
  if (sheet == nullptr) return generalErrNULLPointer;
  if (column >= kColumns) return generalErrUnknownError;
  xls_column_t& entry = sheet->columns[column];
  // The default width as a column shows it gives the column back to the default: undoing a width
  // given to a column without a record of its own leaves none behind.
  const bool to_default = width == xls_column_width_twips(0, 0, false, sheet->default_column_width, DigitWidth(sheet));
  // A column without a record already has the default width, so none is made for it.
  if (entry.set == 0 && to_default) return 0;
  // A new record starts with the default cell format and no options; its width is filled in below.
  if (entry.set == 0) entry = xls_column_t{0, kXfDefaultCell, 0, 1};
  // The default is stored as it is, not converted from twips, since rounding could change it and
  // the record would then no longer count as plain. With a digit width of 110, a default of 2305
  // shows as 990 twips, which converts back to 2304.
  entry.width = to_default ? sheet->default_column_width : xls_column_width_from_twips(width, DigitWidth(sheet));
  // Drops the record when it now says no more than the defaults do. A hidden column or one with
  // its own format keeps its record.
  xls_col_drop_plain_record(sheet, column);
  return 0;
}

// Removes a record that has the default width, the default cell format and no options, since the
// column looks the same without it. Such a record is only noticed here, so code that resets one of
// these three values has to call this afterwards.
void xls_col_drop_plain_record(xls_sheet_t* sheet, uint32_t column) {
  if (xls_is_xlx(sheet) || sheet == nullptr || column >= kColumns) return;
  xls_column_t& entry = sheet->columns[column];
  if (entry.set != 0 && entry.width == sheet->default_column_width && entry.xf == kXfDefaultCell && entry.options == 0) {
    entry = xls_column_t{};
  }
}

BrmResult xls_col_uses_default_width(xls_sheet_t* sheet, uint32_t column, bool* uses_default) {
  if (xls_is_xlx(sheet)) return cel_sheet_col_uses_default_width(sheet, column, uses_default);
  if (sheet == nullptr || uses_default == nullptr) return generalErrNULLPointer;
  if (column >= kColumns) return generalErrUnknownError;
  // A stored width of 3 or less means the default; a record holding exactly the default width
  // counts as a width of its own.
  const xls_column_t& entry = sheet->columns[column];
  *uses_default = entry.set == 0 || entry.width < kColumnSmallestWidth;
  return NO_ERROR;
}

BrmResult xls_hide_col(xls_sheet_t* sheet, uint32_t column, bool hide) {
  if (xls_is_xlx(sheet)) return cel_sheet_hide_col(sheet, column, hide);
  if (sheet == nullptr) return generalErrNULLPointer;
  if (column >= kColumns) return generalErrUnknownError;
  xls_column_t& entry = sheet->columns[column];
  // Showing a column that has no record changes nothing, as it cannot be hidden.
  if (entry.set == 0) {
    // The record written for it carries a width, so it takes the default one: shown again, the column
    // would otherwise be stored 0 wide.
    if (hide) entry = xls_column_t{sheet->default_column_width, kXfDefaultCell, kColumnHidden, 1};
    return 0;
  }
  entry.options = static_cast<uint16_t>(hide ? entry.options | kColumnHidden : entry.options & ~kColumnHidden);
  // Hiding and then showing a column without a record leaves none behind: the record made for
  // hiding has only default values once the option is cleared.
  xls_col_drop_plain_record(sheet, column);
  return 0;
}

bool xls_is_col_hidden(xls_sheet_t* sheet, uint32_t column) {
  if (xls_is_xlx(sheet)) return cel_sheet_is_col_hidden(sheet, column);
  if (sheet == nullptr || column >= kColumns) return false;
  const xls_column_t& entry = sheet->columns[column];
  // The options count only in an entry that is set.
  return entry.set != 0 && (entry.options & kColumnHidden) != 0;
}

BrmResult xls_fit_row_to_contents(xls_sheet_t* sheet, uint32_t row, uint32_t first_column, uint32_t last_column,
                                  bool exact, bool wrap_check, xls_measure_row_fn measure, void* user_data) {
  // The cel_ function takes the two flags before the row and the columns.
  if (xls_is_xlx(sheet)) return cel_fit_row_to_contents(sheet, exact, wrap_check, row, first_column, last_column, measure, user_data);
  if (sheet == nullptr || measure == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  // On while the formats are checked and the row is measured. From here on there is a single way
  // out, so the cache is turned off again after an error too.
  xls_enable_drawing_cache(wb);
  BrmResult rc = 0;
  // A height the user set is never fitted. With wrap_check, a row is fitted only when the formats
  // in all the given columns wrap.
  if (!xls_row_height_is_hard(sheet, row) && (!wrap_check || RowWraps(sheet, row, first_column, last_column))) {
    const uint32_t current = xls_get_row_height(sheet, row, nullptr);
    uint32_t needed = 0;
    rc = measure(user_data, sheet, row, first_column, last_column, &needed);
    // Unless exact is asked for, the row does not get lower than the default: a measured 240 with
    // a default of 300 gives 300.
    if (rc == 0 && !exact && needed < sheet->default_row_height) needed = sheet->default_row_height;
    // A measured height of 0 leaves the row as it is, and so does one equal to the current height.
    if (rc == 0 && needed != current && needed != 0) {
      rc = ChangeRow(sheet, row, [&](biff_row_v2* record) {
        // Only the height word changes. The custom option stays clear, so the row can be fitted
        // again later.
        record->height = static_cast<uint16_t>(needed > 0xFFFF ? 0xFFFF : needed);
        return true;
      });
    }
  }
  xls_disable_drawing_cache(wb);
  return rc;
}

BrmResult xls_fit_all_rows_to_contents(xls_sheet_t* sheet, uint32_t first_column, uint32_t last_column, bool exact,
                                       bool reset_default, xls_measure_row_fn measure, void* user_data) {
  if (sheet == nullptr || measure == nullptr) return generalErrNULLPointer;
  // The new default comes first, because fitting a row compares the measured height with it.
  if (reset_default) {
    cell_rect_t used{};
    UsedArea(sheet, &used);
    // With no cells the used area has negative columns, and column 0 is measured instead.
    const uint32_t first = used.first_column < 0 ? 0 : static_cast<uint32_t>(used.first_column);
    const uint32_t last = used.last_column < 0 ? 0 : static_cast<uint32_t>(used.last_column);
    uint32_t height = 0;
    // The callback gets kRowEmptyMeasure in place of a row number and must accept it.
    BrmResult rc = measure(user_data, sheet, kRowEmptyMeasure, first, last, &height);
    if (rc == 0) rc = xls_set_default_row_height(sheet, height);
    if (rc != 0) return rc;
  }
  return FitRows(sheet, [&](uint32_t row) {
    // No wrap check here: rows are fitted whether or not their text wraps.
    return xls_fit_row_to_contents(sheet, row, first_column, last_column, exact, false, measure, user_data);
  });
}

BrmResult xls_fit_all_existing_rows_to_contents(xls_sheet_t* sheet, uint32_t column, xls_measure_row_fn measure,
                                                void* user_data) {
  if (sheet == nullptr || measure == nullptr) return generalErrNULLPointer;
  return FitRows(sheet, [&](uint32_t row) {
    // Looks at one column only, keeps at least the default height, and leaves rows alone whose
    // format there does not wrap.
    return xls_fit_row_to_contents(sheet, row, column, column, false, true, measure, user_data);
  });
}

void xls_enable_drawing_cache(xls_file* wb) {
  if (xls_is_xlx(wb)) return;  // the cached model reads rows from memory
  if (wb == nullptr) return;
  // Assigned rather than added, which also drops the mark for a held row. With the sheets cleared
  // below, the cache starts empty each time.
  wb->drawing_flags = kDrawingCacheEnabled;
  wb->cached_active_sheet = nullptr;
  wb->cached_row_sheet = nullptr;
}

void xls_disable_drawing_cache(xls_file* wb) {
  if (xls_is_xlx(wb)) return;
  if (wb == nullptr) return;
  // Other flags are kept. The cached sheet pointers stay until the cache is next turned on, which
  // clears them.
  wb->drawing_flags = static_cast<uint8_t>(wb->drawing_flags & ~(kDrawingCacheEnabled | kDrawingCacheHoldsRow));
}
