/*
 * Keeps the row and column geometry of a cached sheet: heights, widths, hiding, row and column
 * formats, and the used range. Only rows and columns that depart from the defaults need a record,
 * and two sorted arrays hold these, so a lookup is a halving search and an edge is a sum of
 * recorded sizes plus defaults for the rest. Row changes go through cel_sheet_set_row_info, column
 * changes through ChangeColumn and cel_col_info_store, which keep the arrays in order. Finding a
 * row from a position runs the geometry sum backwards by probing rows. The row and column tables
 * are separate from the used range, which has to be widened by its own call.
 */
#include "cellarium-engine/xlsx-model/CacheGeometry.h"

#include <algorithm>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowIndex.h"

namespace {

// The bits cel_sheet_row_geometry reports to its callers. They have the values 32 and 64 that
// cel_sheet_set_row_info takes as options, and are translated from the kCacheRow flags of the
// record rather than copied.
constexpr uint32_t kHiddenFlag = 0x20;
constexpr uint32_t kHardFlag = 0x40;
constexpr uint32_t kLargestWidthInCharacters = 255;

cel_sheet_cache_t* Cache(xls_sheet_t* sheet) { return cel_sheet_cast(sheet); }

// The index of the first row record at or after the row.
uint32_t RowLowerBound(const cel_sheet_cache_t* sheet, uint32_t row) {
  // Needs the records sorted by row. Records before low lie above the wanted row and those from
  // high on do not. With records for rows 2, 5 and 9, row 6 gives index 2 and row 10 gives 3, the
  // count, so the result must be checked before it is read.
  uint32_t low = 0;
  uint32_t high = sheet->rows.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (cel_at<cel_row_info_t>(&sheet->rows, middle)->row < row) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The index of the first column record that ends at or after the column.
uint32_t ColumnLowerBound(const cel_sheet_cache_t* sheet, uint32_t column) {
  // Needs records that are sorted and do not overlap. With records for columns 2 to 4 and 8 to 9,
  // column 3 gives index 0, but column 6 gives index 1 although that record starts after it.
  // Callers therefore compare first as well.
  uint32_t low = 0;
  uint32_t high = sheet->columns.count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (cel_at<cel_col_info_t>(&sheet->columns, middle)->last < column) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The default is held in 256ths of a width unit: 2304 with a width_unit of 10 gives 90. The result
// stays fractional so that sums over many columns are not rounded column by column.
double DefaultWidth(const cel_sheet_cache_t* sheet) {
  return static_cast<double>(sheet->default_column_width) * sheet->width_unit / 256;
}

// Whether a record gives its columns a width of their own. One without a custom width shows the
// sheet's default; the width it names stays for the save, where other readers show it.
bool OwnWidth(const cel_col_info_t& record) { return record.custom_width != 0 && record.width != 0; }

// The width one column of a record adds to the left edges of the columns after it.
double AddedWidth(const cel_sheet_cache_t* sheet, const cel_col_info_t& record) {
  if (record.hidden != 0) return 0;
  return OwnWidth(record) ? record.width : DefaultWidth(sheet);
}

// The record that holds the column as it stands, or null.
const cel_col_info_t* ColumnRecord(const cel_sheet_cache_t* sheet, uint32_t column) {
  const uint32_t at = ColumnLowerBound(sheet, column);
  const cel_col_info_t* record = at < sheet->columns.count ? cel_at<cel_col_info_t>(&sheet->columns, at) : nullptr;
  // A record that starts after the column means the column lies in a gap between records.
  return record != nullptr && record->first <= column ? record : nullptr;
}

// Changes one attribute of a column: its record is made to cover it alone first. The record's
// other attributes stay as they were (a column that followed the default width keeps following it
// unless the change gives it a width), and a record left with nothing of its own goes, so that
// taking a format or a hiding back away leaves the column as it was before.
template <typename Change>
BrmResult ChangeColumn(xls_sheet_t* handle, uint32_t column, Change change) {
  cel_sheet_cache_t* sheet = Cache(handle);
  if (sheet == nullptr) return generalErrNULLPointer;
  if (column > kCacheLastColumn) return generalErrUnknownError;
  // Reads the record itself and not cel_col_info_lookup, which fills in the default width and
  // would turn a followed default into a stored number.
  const cel_col_info_t* held = ColumnRecord(sheet, column);
  // A copy, because storing it may remove or shift the record that held points to.
  cel_col_info_t record = held != nullptr ? *held : cel_col_info_t{};
  record.first = column;
  record.last = column;
  change(&record);
  const BrmResult rc = cel_col_info_store(sheet, record);
  const bool plain = record.width == 0 && record.xf == 0 && record.hidden == 0 && record.custom_width == 0;
  if (rc != NO_ERROR || !plain) return rc;
  // Storing came first so that a wider record is already split and the removal takes out this
  // column alone. Showing column 5 of a hidden run 3 to 9 that has no other attributes leaves 3 to
  // 4 and 6 to 9 hidden and no record for 5.
  xls_array_remove(&sheet->columns, ColumnLowerBound(sheet, column));
  return NO_ERROR;
}

// The top and height of a probe converted by a caller's function, for the halving search.
template <typename Convert>
uint32_t FindRow(cel_sheet_cache_t* sheet, int32_t position, Convert convert) {
  // The conversion must not decrease as the twips grow, or the halving would discard the wrong
  // side. Each probe sums the row records above it again, so the cost grows with the number of
  // records.
  uint32_t low = 0;
  uint32_t high = kCacheLastRow;
  uint32_t probe = high / 2;
  while (true) {
    uint32_t top = 0;
    uint32_t height = 0;
    uint32_t flags = 0;
    cel_sheet_row_geometry(sheet, probe, &top, &height, &flags);
    const int64_t first = convert(top);
    const int64_t after = convert(top + height);
    // The bottom edge belongs to the next row. A hidden row has equal edges and so matches no
    // position; the search moves on past it.
    if (position >= first && position < after) return probe;
    if (low >= high) break;
    if (position >= first) {
      // The probe is below high whenever low is, so each pass narrows the range and the loop ends.
      // The bounds keep low from passing high.
      low = std::min(probe + 1, high);
    } else {
      high = probe == 0 ? low : std::max(probe - 1, low);
    }
    probe = low + (high - low) / 2;
  }
  // No probed row covered the position. It counts as not found only at or beyond the bottom of the
  // last row; otherwise the last probe is the answer.
  uint32_t top = 0;
  uint32_t height = 0;
  uint32_t flags = 0;
  cel_sheet_row_geometry(sheet, kCacheLastRow, &top, &height, &flags);
  return position >= convert(top + height) ? kRowNotFound : probe;
}

}  // namespace

// The result points into the row array, so it must not be kept across an insertion of another
// row's record.
cel_row_info_t* cel_row_info_find(cel_sheet_cache_t* sheet, uint32_t row) {
  const uint32_t at = RowLowerBound(sheet, row);
  if (at >= sheet->rows.count) return nullptr;
  cel_row_info_t* record = cel_at<cel_row_info_t>(&sheet->rows, at);
  return record->row == row ? record : nullptr;
}

BrmResult cel_formatted_rows(xls_sheet_t* handle, uint32_t first, uint32_t last,
                             std::vector<std::pair<uint32_t, uint16_t>>* out) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  out->clear();
  // The order of the records lets the walk start at the first candidate and stop at the first row
  // beyond the range. Rows whose format is XF 0 are left out even when they are marked as having
  // their own.
  for (uint32_t at = RowLowerBound(sheet, first); at < sheet->rows.count; ++at) {
    const cel_row_info_t* record = cel_at<cel_row_info_t>(&sheet->rows, at);
    if (record->row > last) break;
    if ((record->flags & kCacheRowOwnXf) != 0 && record->xf != 0) out->emplace_back(record->row, uint16_t(record->xf));
  }
  return NO_ERROR;
}

void cel_col_info_lookup(cel_sheet_cache_t* sheet, uint32_t column, cel_col_info_t* out) {
  // Gives a copy for reading. A column without a record comes back with first and last at 0 and
  // the default width filled in, so the result is not fit to be stored again. Hiding does not zero
  // the width here; callers that want the visible width do that themselves.
  const cel_col_info_t* record = ColumnRecord(sheet, column);
  *out = record != nullptr ? *record : cel_col_info_t{};
  if (!OwnWidth(*out)) out->width = DefaultWidth(sheet);
}

// The range must lie wholly within one gap or one record, as a single column does, because only
// the first record ending at or after its start is examined. A gap takes a new record, an exact
// match is overwritten, and a wider record is split.
BrmResult cel_col_info_store(cel_sheet_cache_t* sheet, const cel_col_info_t& column) {
  const uint32_t at = ColumnLowerBound(sheet, column.first);
  cel_col_info_t* record = at < sheet->columns.count ? cel_at<cel_col_info_t>(&sheet->columns, at) : nullptr;
  if (record == nullptr || record->first > column.first) return xls_array_insert(&sheet->columns, at, &column);
  if (record->first == column.first && record->last == column.last) {
    *record = column;
    return NO_ERROR;
  }
  // A wider record is split into the part before, the column's own record and the part after.
  cel_col_info_t before = *record;
  cel_col_info_t after = *record;
  // For column 0 there is nothing before, and this value means nothing; has_before is then false
  // and the part is not stored.
  before.last = column.first - 1;
  after.first = column.last + 1;
  // Both tests are made before the removal, after which record no longer points to the wide
  // record.
  const bool has_before = record->first < column.first;
  const bool has_after = record->last > column.last;
  // The parts go back in column order at the place of the old record. Storing column 5 into a
  // record 3 to 9 at index 2 gives 3 to 4 at index 2, 5 at index 3 and 6 to 9 at index 4.
  uint32_t position = at;
  xls_array_remove(&sheet->columns, at);
  BrmResult rc = has_before ? xls_array_insert(&sheet->columns, position++, &before) : NO_ERROR;
  if (rc == NO_ERROR) rc = xls_array_insert(&sheet->columns, position++, &column);
  if (rc == NO_ERROR && has_after) rc = xls_array_insert(&sheet->columns, position, &after);
  return rc;
}

// The three set_ arguments choose what is changed, and the value beside a false one is ignored. Of
// the options, 32 on its own hides the row, while the 0x40 bit marks a height as hard and is read
// only together with a height.
BrmResult cel_sheet_set_row_info(cel_sheet_cache_t* sheet, uint32_t row, bool set_height, uint32_t height,
                                 bool set_options, uint32_t options, bool set_xf, uint32_t xf) {
  if (sheet == nullptr) return generalErrNULLPointer;
  if (row > kCacheLastRow) return generalErrUnknownError;
  cel_row_info_t* record = cel_row_info_find(sheet, row);
  // A row without a record gets one even when the call changes nothing from the defaults, such as
  // showing a row that was not hidden.
  if (record == nullptr) {
    cel_row_info_t fresh{};
    fresh.row = row;
    fresh.height = sheet->default_row_height;
    if (set_height && height != kCacheDefaultHeight) {
      fresh.height = height;
      fresh.flags |= kCacheRowCustomHeight;
      if (set_options && (options & 0x40) != 0) fresh.flags |= kCacheRowHardHeight;
    }
    if (set_options && options == 32) fresh.flags |= kCacheRowHidden;
    if (set_xf) {
      fresh.xf = xf;
      if (xf != 0) fresh.flags |= kCacheRowOwnXf;
    }
    return xls_array_insert(&sheet->rows, RowLowerBound(sheet, row), &fresh);
  }
  // kCacheDefaultHeight is a request and not a height: it gives the row back to the sheet's
  // default and drops both height marks, whatever the options say.
  if (set_height && height == kCacheDefaultHeight) {
    record->height = sheet->default_row_height;
    record->flags &= static_cast<uint8_t>(~(kCacheRowCustomHeight | kCacheRowHardHeight));
  } else if (set_height) {
    record->height = height;
    record->flags |= kCacheRowCustomHeight;
    if (set_options) {
      record->flags = static_cast<uint8_t>((options & 0x40) != 0 ? record->flags | kCacheRowHardHeight
                                                                 : record->flags & ~kCacheRowHardHeight);
    }
  }
  if (set_options) {
    // Any options other than exactly 32 show the row again. Setting a height passes 0 or 64, so it
    // also unhides the row.
    record->flags = static_cast<uint8_t>(options == 32 ? record->flags | kCacheRowHidden : record->flags & ~kCacheRowHidden);
  }
  if (set_xf) {
    record->xf = xf;
    // An existing record is marked even for XF 0, whereas a fresh one is marked only for another
    // XF.
    record->flags |= kCacheRowOwnXf;
  }
  return NO_ERROR;
}

// The range only grows here; emptying a cell at its edge does not pull it back through this call.
void cel_update_sheet_dimensions(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row) {
  sheet->first_column = std::min(sheet->first_column, column);
  sheet->first_row = std::min(sheet->first_row, row);
  sheet->last_column = std::max(sheet->last_column, column);
  sheet->last_row = std::max(sheet->last_row, row);
}

void cel_sheet_row_geometry(cel_sheet_cache_t* sheet, uint32_t row, uint32_t* top, uint32_t* height,
                            uint32_t* flags) {
  // Summed in 64 bits, because large heights over many rows can exceed 32 bits before the cap
  // below is applied.
  uint64_t sum = 0;
  uint32_t rows_with_records = 0;
  const uint32_t end = RowLowerBound(sheet, row);
  for (uint32_t k = 0; k < end; ++k) {
    const cel_row_info_t* record = cel_at<cel_row_info_t>(&sheet->rows, k);
    ++rows_with_records;
    if ((record->flags & kCacheRowHidden) == 0) sum += record->height;
  }
  // Rows without a record have the default height. For row 10 with a default of 300 and two
  // records above it, one of 600 and one hidden, the top is 600 + 8 * 300 = 3000. The cap keeps
  // the top within the signed values that callers use.
  sum += uint64_t{row - rows_with_records} * sheet->default_row_height;
  *top = static_cast<uint32_t>(std::min<uint64_t>(sum, INT32_MAX));
  *height = sheet->default_row_height;
  *flags = 0;
  const cel_row_info_t* own = end < sheet->rows.count ? cel_at<cel_row_info_t>(&sheet->rows, end) : nullptr;
  // Without a record of its own the row keeps the default height and no flags, as set above.
  if (own == nullptr || own->row != row) return;
  *height = (own->flags & kCacheRowHidden) != 0 ? 0 : own->height;
  if ((own->flags & kCacheRowHidden) != 0) *flags |= kHiddenFlag;
  if ((own->flags & kCacheRowHardHeight) != 0) *flags |= kHardFlag;
}

uint32_t cel_sheet_get_row_height(xls_sheet_t* handle, uint32_t row, int32_t* top) {
  cel_sheet_cache_t* sheet = Cache(handle);
  // The failure value comes back in place of a height, and top is then left untouched, so callers
  // must test for kRowNotFound first.
  if (sheet == nullptr || row > kCacheLastRow) return kRowNotFound;
  uint32_t at = 0;
  uint32_t height = 0;
  uint32_t flags = 0;
  cel_sheet_row_geometry(sheet, row, &at, &height, &flags);
  if (top != nullptr) *top = static_cast<int32_t>(at);
  return height;
}

uint32_t cel_sheet_row_shown_height(xls_sheet_t* handle, uint32_t row) {
  cel_sheet_cache_t* sheet = Cache(handle);
  if (sheet == nullptr) return 0;
  // Ignores hiding, unlike cel_sheet_get_row_height, which gives 0 for a hidden row.
  const cel_row_info_t* record = cel_row_info_find(sheet, row);
  return record != nullptr ? record->height : sheet->default_row_height;
}

BrmResult cel_sheet_set_row_height(xls_sheet_t* sheet, uint32_t row, uint32_t height, bool hard) {
  // The options are passed even for a soft height, so that an earlier hard mark is cleared.
  return cel_sheet_set_row_info(Cache(sheet), row, true, height, true, hard ? 64 : 0, false, 0);
}

uint32_t cel_sheet_default_row_height(xls_sheet_t* sheet) {
  return sheet != nullptr ? Cache(sheet)->default_row_height : 0;
}

BrmResult cel_set_sheet_default_row_height(xls_sheet_t* sheet, uint32_t height) {
  if (sheet == nullptr) return generalErrNULLPointer;
  Cache(sheet)->default_row_height = height;
  return NO_ERROR;
}

BrmResult cel_sheet_row_uses_default_height(xls_sheet_t* handle, uint32_t row, bool* uses_default) {
  if (handle == nullptr || uses_default == nullptr) return generalErrNULLPointer;
  // Decided by the marks and not by comparing heights: a row explicitly given the same height as
  // the default still counts as having its own.
  const cel_row_info_t* record = cel_row_info_find(Cache(handle), row);
  *uses_default = record == nullptr || (record->flags & (kCacheRowCustomHeight | kCacheRowHardHeight)) == 0;
  return NO_ERROR;
}

BrmResult cel_sheet_col_uses_default_width(xls_sheet_t* handle, uint32_t column, bool* uses_default) {
  cel_sheet_cache_t* sheet = Cache(handle);
  if (sheet == nullptr || uses_default == nullptr) return generalErrNULLPointer;
  const cel_col_info_t* record = ColumnRecord(sheet, column);
  *uses_default = record == nullptr || !OwnWidth(*record);
  return NO_ERROR;
}

bool cel_sheet_row_height_is_hard(xls_sheet_t* handle, uint32_t row) {
  if (handle == nullptr) return false;
  const cel_row_info_t* record = cel_row_info_find(Cache(handle), row);
  return record != nullptr && (record->flags & kCacheRowHardHeight) != 0;
}

uint32_t cel_sheet_find_row(xls_sheet_t* handle, int32_t y) {
  if (handle == nullptr || y < 0) return handle == nullptr ? kRowNotFound : 0;
  return FindRow(Cache(handle), y, [](uint32_t twips) { return int64_t{twips}; });
}

uint32_t cel_sheet_find_row_by_pixel(xls_sheet_t* handle, int32_t pixel, xls_to_pixels_fn to_pixels, void* user_data) {
  if (handle == nullptr || to_pixels == nullptr) return kRowNotFound;
  if (pixel < 0) return 0;
  // Row edges are converted to pixels, not the pixel to twips, so the hit test uses the same
  // rounding as the caller's conversion of those edges.
  return FindRow(Cache(handle), pixel, [&](uint32_t twips) {
    // The top is capped at INT32_MAX, but top plus height can pass it, so the value is limited
    // again before the signed cast.
    return int64_t{to_pixels(user_data, static_cast<int32_t>(std::min<uint32_t>(twips, INT32_MAX)))};
  });
}

BrmResult cel_sheet_hide_row(xls_sheet_t* sheet, uint32_t row, bool hide) {
  // The height is not passed, so it and the hard mark survive, and showing the row again brings
  // the old height back.
  return cel_sheet_set_row_info(Cache(sheet), row, false, 0, true, hide ? 32 : 0, false, 0);
}

bool cel_sheet_is_row_hidden(xls_sheet_t* handle, uint32_t row) {
  if (handle == nullptr) return false;
  const cel_row_info_t* record = cel_row_info_find(Cache(handle), row);
  return record != nullptr && (record->flags & kCacheRowHidden) != 0;
}

uint32_t cel_sheet_get_col_width(xls_sheet_t* handle, uint32_t column, uint32_t* left, uint32_t* right) {
  cel_sheet_cache_t* sheet = Cache(handle);
  if (sheet == nullptr) return 0;
  double sum = 0;
  uint32_t covered = 0;
  for (uint32_t k = 0; k < sheet->columns.count; ++k) {
    const cel_col_info_t* record = cel_at<cel_col_info_t>(&sheet->columns, k);
    if (record->first >= column) break;
    // Counts only the part of the record left of the column: for column 6 and a record 3 to 9 that
    // is 3 to 5, three columns. The subtraction cannot wrap, since a record starting before the
    // column means the column is at least 1.
    const uint32_t last = std::min(record->last, column - 1);
    const uint32_t columns = last - record->first + 1;
    sum += columns * AddedWidth(sheet, *record);
    covered += columns;
  }
  // Columns in the gaps between records, and those after the last one counted, take the default
  // width.
  sum += (column - covered) * DefaultWidth(sheet);
  cel_col_info_t own{};
  cel_col_info_lookup(sheet, column, &own);
  const double width = own.hidden != 0 ? 0 : own.width;
  const auto whole_left = static_cast<uint32_t>(sum);
  const auto whole_width = static_cast<uint32_t>(width);
  if (left != nullptr) {
    *left = whole_left;
    // The right edge is truncated from the full sum and not from the two whole numbers. A left of
    // 10.6 and a width of 5.6 give left 10, width 5 and right 16, in step with the next column's
    // left edge. It is written only when left is asked for too.
    if (right != nullptr) *right = static_cast<uint32_t>(sum + width);
  }
  return whole_width;
}

uint32_t cel_sheet_get_col_stored_width(xls_sheet_t* handle, uint32_t column) {
  cel_sheet_cache_t* sheet = Cache(handle);
  if (sheet == nullptr) return 0;
  cel_col_info_t own{};
  // The width is given even while the column is hidden, where cel_sheet_get_col_width gives 0.
  cel_col_info_lookup(sheet, column, &own);
  return static_cast<uint32_t>(own.width);
}

BrmResult cel_sheet_set_col_width(xls_sheet_t* handle, uint32_t column, uint32_t width) {
  const cel_sheet_cache_t* sheet = Cache(handle);
  if (sheet == nullptr) return generalErrNULLPointer;
  // The limit scales with the sheet's unit: a width_unit of 10 allows at most 2550, and a larger
  // width is cut to that without an error.
  const double largest = static_cast<double>(kLargestWidthInCharacters) * sheet->width_unit;
  // The default width as a column shows it gives the column back to the default: undoing a width
  // given to a column that followed it leaves no width of its own behind.
  const bool to_default = width == static_cast<uint32_t>(DefaultWidth(sheet));
  return ChangeColumn(handle, column, [&](cel_col_info_t* record) {
    record->width = to_default ? 0 : std::min(static_cast<double>(width), largest);
    record->custom_width = to_default ? 0 : 1;
  });
}

BrmResult cel_sheet_hide_col(xls_sheet_t* handle, uint32_t column, bool hide) {
  return ChangeColumn(handle, column, [&](cel_col_info_t* record) { record->hidden = hide ? 1 : 0; });
}

bool cel_sheet_is_col_hidden(xls_sheet_t* handle, uint32_t column) {
  if (handle == nullptr) return false;
  cel_col_info_t record{};
  cel_col_info_lookup(Cache(handle), column, &record);
  return record.hidden != 0;
}

BrmResult cel_sheet_set_col_xf(xls_sheet_t* handle, uint32_t column, uint16_t xf) {
  return ChangeColumn(handle, column, [&](cel_col_info_t* record) { record->xf = xf; });
}

BrmResult cel_sheet_set_row_xf(xls_sheet_t* sheet, uint32_t row, uint16_t xf) {
  return cel_sheet_set_row_info(Cache(sheet), row, false, 0, false, 0, true, xf);
}

BrmResult cel_fit_row_to_contents(xls_sheet_t* handle, bool force, bool all_wrap, uint32_t row, uint32_t first_column,
                                  uint32_t last_column, xls_measure_row_fn measure, void* user_data) {
  if (handle == nullptr || measure == nullptr) return generalErrNULLPointer;
  // A hard height is kept, so fitting leaves such a row alone and reports success.
  if (cel_sheet_row_height_is_hard(handle, row)) return NO_ERROR;
  // With all_wrap set, one cell in the range that does not wrap is enough to leave the row as it
  // is. Without it the loop does not run and no cell is read.
  for (uint32_t column = first_column; all_wrap && column <= last_column && column <= kCacheLastColumn; ++column) {
    xls_read_cell_info info{};
    info.flags = kReadXf;
    const BrmResult rc = xls_read_cell(handle, column, row, &info, nullptr);
    if (rc != NO_ERROR) return rc;
    if ((info.alignment & kXfWrap) == 0) return NO_ERROR;
  }
  uint32_t needed = 0;
  const BrmResult rc = measure(user_data, handle, row, first_column, last_column, &needed);
  if (rc != NO_ERROR) return rc;
  const uint32_t default_height = Cache(handle)->default_row_height;
  // Unless forced, fitting does not take a row below the sheet's default height.
  if (!force && needed < default_height) needed = default_height;
  // An unchanged height is not written, so a row that already fits the default does not become one
  // with a custom height.
  if (needed == 0 || needed == cel_sheet_get_row_height(handle, row, nullptr)) return NO_ERROR;
  // Stored as a soft height, so that a later fit may change it again; a hard one would stop at the
  // check above.
  return cel_sheet_set_row_height(handle, row, std::min<uint32_t>(needed, 0x7FFF), false);
}

void cel_sheet_dimensions(xls_sheet_t* handle, xls_orange* out) {
  *out = xls_orange{};
  cel_sheet_cache_t* sheet = Cache(handle);
  if (sheet == nullptr) return;
  // As for a binary sheet, the selection counts as used: the view scrolls to it.
  const cel_selection_t& s = sheet->selection;
  uint32_t last_column = std::min(sheet->last_column, kCacheLastColumn);
  uint32_t last_row = std::min(sheet->last_row, kCacheLastRow);
  last_column = std::max({last_column, s.first_column, s.last_column});
  last_row = std::max({last_row, s.first_row, s.last_row});
  // The selection was merged in after the first limits, so the result is limited again before it
  // is narrowed to 16 bits.
  out->last_row = static_cast<uint16_t>(std::min(last_row, kCacheLastRow));
  out->last_column = static_cast<uint16_t>(std::min(last_column, kCacheLastColumn));
}

void cel_sheet_used_area(xls_sheet_t* handle, cell_rect_t* area) {
  *area = cell_rect_t{-1, -1, -1, -1};
  cel_sheet_cache_t* sheet = Cache(handle);
  // Without cells the area stays at -1 on all sides, and the stored bounds are not consulted.
  if (sheet == nullptr || cel_cell_cache_count(&sheet->cells) == 0) return;
  *area = cell_rect_t{static_cast<int32_t>(std::min(sheet->first_row, kCacheLastRow)),
                      static_cast<int32_t>(std::min(sheet->first_column, kCacheLastColumn)),
                      static_cast<int32_t>(std::min(sheet->last_row, kCacheLastRow)),
                      static_cast<int32_t>(std::min(sheet->last_column, kCacheLastColumn))};
}

void cel_update_sheet_dimensions(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  if (sheet != nullptr) cel_update_sheet_dimensions(Cache(sheet), column, row);
}

void cel_sheet_max_dimensions(xls_sheet_t* handle, uint32_t* last_column, uint32_t* last_row) {
  const cel_sheet_cache_t* sheet = Cache(handle);
  const cel_wb_cache_driver_t* driver = sheet != nullptr ? sheet->driver.workbook : nullptr;
  // A limit of 0, or a sheet without a workbook driver, means the cache's own limit. The driver
  // can narrow the sheet but not widen it: max_columns of 256 gives a last column of 255, as long
  // as the cache reaches that far.
  const uint32_t columns = driver != nullptr && driver->max_columns != 0 ? driver->max_columns : kCacheLastColumn + 1;
  const uint32_t rows = driver != nullptr && driver->max_rows != 0 ? driver->max_rows : kCacheLastRow + 1;
  if (last_column != nullptr) *last_column = std::min(columns - 1, kCacheLastColumn);
  if (last_row != nullptr) *last_row = std::min(rows - 1, kCacheLastRow);
}
