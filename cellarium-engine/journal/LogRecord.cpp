/*
 * Supports the journal's grammar with the work on operands: growing lists, parsing range texts,
 * checking a finished record and releasing memory. Ownership runs one way: a text handed to an
 * append or parse function belongs to that function, which stores it or frees it even when it
 * fails. log_check_cmd then tests the record by kind, and its helpers compare list lengths and
 * indexes with the ranges they belong to. The free functions leave what they release empty, so a
 * record can pass through them twice.
 */
#include "cellarium-engine/journal/LogRecord.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/TextReference.h"

namespace {

// Upper bound for the values that must fit in 16 unsigned bits, such as formats, xf indexes and
// sizes.
constexpr int32_t kLastIndex16 = 0xFFFF;
constexpr int32_t kChartTypes = 19;
// The chart groups an edit can name: those the chart model keeps.
constexpr int32_t kChartGroups = 8;

// Grows a list by one item through the journal's memory functions.
template <typename T>
bool Append(log_parser_state* s, T** items, uint32_t* count, const T& item) {
  // Keeps the byte size of the list within 32 bits. Testing for equality is enough, as the count
  // grows by one at a time.
  if (*count == UINT32_MAX / sizeof(T)) return false;
  // Doubling capacities: a list of n items is copied O(log n) times.
  const uint32_t n = *count;
  // The capacity is not stored but follows from the count: 4 for the first item, then doubled when
  // the count reaches 4, 8, 16 and so on. With 5 to 7 items the block already has room for 8. A
  // list must therefore start zeroed and grow only here; changing its count elsewhere would make
  // the next append write past the block.
  if (n == 0 || (n >= 4 && (n & (n - 1)) == 0)) {
    const size_t capacity = n == 0 ? 4 : size_t{n} * 2;
    void* grown = s->log->mem.realloc(s->log->mem.context, *items, capacity * sizeof(T));
    // The old items and count are still in place here, so the caller can release them.
    if (!grown) return false;
    *items = static_cast<T*>(grown);
  }
  (*items)[n] = item;
  *count = n + 1;
  return true;
}

// Length in units without the terminator; a null text counts as empty.
uint32_t Length(const uint16_t* text) {
  uint32_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

// The whole text is one reference of the kind, a cell or an area without "#REF!".
bool WholeReference(const uint16_t* text, xls_reference_kind kind, xls_reference* ref) {
  // The parser may stop early, so the consumed units are compared with the full length; "A1 x" is
  // refused although it begins with a reference. Both callers pass ref to xls_free_reference
  // whatever the result.
  int32_t consumed = 0;
  bool is_reference = false;
  const BrmResult rc = xls_parse_reference(nullptr, text, -1, &consumed, &is_reference, ref);
  return rc == NO_ERROR && is_reference && uint32_t(consumed) == Length(text) && ref->kind == kind &&
         ((ref->first.flags | ref->second.flags) & XLS_REF_CELL_ERROR) == 0;
}

// The corners as written; a single cell is both.
xls_orange Corners(const xls_reference& ref) {
  const xls_reference_cell second = ref.range & 1 ? ref.second : ref.first;
  return xls_orange{ref.first.row, ref.first.column, second.row, second.column};
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Number of cells, for ordered corners only: rows 0 to 1 and columns 0 to 2 give 2 * 3 = 6.
// Swapped corners would wrap; AbsArea is for those.
uint32_t Area(const xls_orange& r) {
  return (uint32_t{r.last_row} - r.first_row + 1) * (uint32_t{r.last_column} - r.first_column + 1);
}

// Number of cells for corners in either order, needed because a qualified range keeps them as
// written. "B7:A1" gives 7 * 2 = 14.
uint32_t AbsArea(const xls_orange& r) {
  const uint32_t rows = r.last_row >= r.first_row ? r.last_row - r.first_row : r.first_row - r.last_row;
  const uint32_t cols = r.last_column >= r.first_column ? r.last_column - r.first_column : r.first_column - r.last_column;
  return (rows + 1) * (cols + 1);
}

// Indexes ascending, each below the limit.
bool CaptureFits(const log_fbar_xf_cells& cells, uint64_t limit, bool with_xf) {
  // Starting at -1 makes the one comparison below refuse negative indexes as well as duplicates
  // and wrong order.
  int64_t previous = -1;
  for (uint32_t k = 0; k < cells.count; ++k) {
    const log_fbar_xf_cell& c = cells.cells[k];
    if (c.index <= previous || uint64_t(c.index) >= limit) return false;
    if (with_xf && !InRange(c.xf, 0, kLastIndex16)) return false;
    previous = c.index;
  }
  return true;
}

// An empty list passes; where a certain length is required, the caller checks the count itself.
bool ItemsIn(const log_int_list& list, int32_t low, int32_t high) {
  for (uint32_t k = 0; k < list.count; ++k) {
    if (!InRange(list.items[k], low, high)) return false;
  }
  return true;
}

// The last valid index along one axis: of rows when the argument is true, of columns otherwise.
int32_t LastOf(bool rows) { return rows ? kLogLastRow : kLogLastColumn; }

bool CellAt(int32_t column, int32_t row) {
  return InRange(column, 0, kLogLastColumn) && InRange(row, 0, kLogLastRow);
}

// Exactly one of column and row is -1; the other names where count rows or columns start.
bool RowsOrColumns(int32_t column, int32_t row, int32_t count) {
  if (count < 1) return false;
  // Added in 64 bits, as a count near INT32_MAX would overflow 32. A start on the last row still
  // allows a count of 1. If both column and row are -1, neither branch applies and the record is
  // refused.
  if (column == -1 && InRange(row, 0, kLogLastRow)) return int64_t{row} + count <= kLogLastRow + 1;
  if (row == -1 && InRange(column, 0, kLogLastColumn)) return int64_t{column} + count <= kLogLastColumn + 1;
  return false;
}

bool CheckPaste(const log_paste_operands& p) {
  // The indexes of the source cells are bounded by the source range, those of the target cells
  // only by the size of a whole sheet.
  if (!CaptureFits(p.from_cells, Area(p.from_range), true)) return false;
  if (!CaptureFits(p.to_cells, uint64_t{kLogLastRow + 1} * (kLogLastColumn + 1), true)) return false;
  for (uint32_t k = 0; k < p.saved.count; ++k) {
    if (!CellAt(p.saved.cells[k].column, p.saved.cells[k].row)) return false;
  }
  return ItemsIn(p.from_formats, 0, kLastIndex16) && ItemsIn(p.to_formats, 0, kLastIndex16);
}

bool CheckFormatColsRows(const log_cmd& cmd) {
  const auto& f = cmd.format_cols_rows;
  if (f.dim != 0 && f.dim != 1) return false;
  const bool columns = f.dim == 1;
  // start and end run along the formatted axis, across_first and across_last along the other one,
  // so the two lines use opposite limits. Both pairs are proved ordered before they are subtracted
  // below.
  if (!InRange(f.start, 0, LastOf(!columns)) || !InRange(f.end, f.start, LastOf(!columns))) return false;
  if (!InRange(f.across_first, 0, LastOf(columns)) || !InRange(f.across_last, f.across_first, LastOf(columns))) {
    return false;
  }
  const uint64_t span = uint64_t(f.end - f.start) + 1;
  const uint64_t across = uint64_t(f.across_last - f.across_first) + 1;
  // One old format per column or row and one xf per cell. Columns 2 to 4 across rows 0 to 9 need 3
  // formats and 3 * 10 = 30 xfs. Only the xfs may be -1.
  return f.old_formats.count == span && f.old_xfs.count == span * across &&
         ItemsIn(f.old_formats, 0, kLastIndex16) && ItemsIn(f.old_xfs, -1, kLastIndex16);
}

bool CheckSort(const log_cmd& cmd) {
  const auto& s = cmd.sort;
  const int32_t rows = s.range.last_row - s.range.first_row + 1;
  // The count may be smaller than the number of rows in the range, but new_order must have exactly
  // that many entries.
  if (s.count < 0 || s.count > rows || s.new_order.count != uint32_t(s.count)) return false;
  std::vector<bool> seen(static_cast<size_t>(rows), false);
  for (uint32_t k = 0; k < s.new_order.count; ++k) {
    const int32_t offset = s.new_order.items[k];
    // Each offset is relative to the range and may occur once. For 4 rows and a count of 3,
    // (2,0,3) passes, while (2,0,2) fails at its third entry.
    if (!InRange(offset, 0, rows - 1) || seen[static_cast<size_t>(offset)]) return false;
    seen[static_cast<size_t>(offset)] = true;
  }
  return CaptureFits(s.cells, Area(s.range), true);
}

bool CheckChart(const log_cmd& cmd) {
  const auto& c = cmd.chart;
  if (!InRange(c.type, 0, kChartTypes - 1) || c.series_titles.count > 0xFFFF) return false;
  // A group of -1 means that the line names none; the writer then leaves the field out.
  if (!InRange(c.group, -1, kChartGroups - 1)) return false;
  // Only an edit refers to an existing chart, so chart_idx is not looked at for an insert.
  return cmd.kind == lc_insert_chart || c.chart_idx >= 0;
}

}  // namespace

// On failure the items read so far are released and the list is empty, so the caller has nothing
// left to clean up in it.
bool log_append_int(log_parser_state* s, log_int_list* list, int32_t value) {
  if (Append(s, &list->items, &list->count, value)) return true;
  log_free_ints(s, list);
  return false;
}

// Takes ownership of the text: it ends up in the list, or is freed together with the list.
bool log_append_text(log_parser_state* s, log_text_list* list, uint16_t* text) {
  if (Append(s, &list->items, &list->count, text)) return true;
  log_free_text(s, text);
  log_free_texts(s, list);
  return false;
}

// Takes over cell.fbar in the same way, even when the append fails.
bool log_append_cell(log_parser_state* s, log_fbar_xf_cells* list, const log_fbar_xf_cell& cell) {
  if (Append(s, &list->cells, &list->count, cell)) return true;
  log_free_text(s, cell.fbar);
  log_free_cells(s, list);
  return false;
}

// Takes over both texts of the cell, sheet and fbar.
bool log_append_saved(log_parser_state* s, log_fbar_apos_sheet_cells_t* list, const log_fbar_apos_sheet_cell& cell) {
  if (Append(s, &list->cells, &list->count, cell)) return true;
  log_free_text(s, cell.sheet);
  log_free_text(s, cell.fbar);
  log_free_saved(s, list);
  return false;
}

bool log_parse_range(log_parser_state* s, uint16_t* text, xls_orange* out) {
  xls_reference ref;
  const bool whole = WholeReference(text, xls_reference_no_sheet, &ref);
  xls_free_reference(&ref);
  // Freed before the result is tested, so that a refused range does not leak its text.
  log_free_text(s, text);
  if (!whole) return false;
  const xls_orange corners = Corners(ref);
  *out = xls_orange{std::min(corners.first_row, corners.last_row), std::min(corners.first_column, corners.last_column),
                    std::max(corners.first_row, corners.last_row), std::max(corners.first_column, corners.last_column)};
  return true;
}

// On success out->sheet is a new block the caller owns. On failure it is null, whether the text
// was refused or the allocation failed.
bool log_parse_qualified_range(log_parser_state* s, uint16_t* text, log_sheet_range* out) {
  *out = log_sheet_range{};
  xls_reference ref;
  bool whole = WholeReference(text, xls_reference_one_sheet, &ref) && ref.first_sheet.name_length > 0;
  log_free_text(s, text);
  if (whole) {
    // The extra unit copies the terminator along with the name. The copy has to be made before
    // xls_free_reference releases the parsed reference.
    const size_t units = size_t(ref.first_sheet.name_length) + 1;
    out->sheet = static_cast<uint16_t*>(log_alloc(s, units * sizeof(uint16_t)));
    whole = out->sheet != nullptr;
    if (whole) std::memcpy(out->sheet, ref.first_sheet.name, units * sizeof(uint16_t));
  }
  if (whole) out->range = Corners(ref);
  xls_free_reference(&ref);
  return whole;
}

// Judges a record by its kind and changes nothing; on false the caller still owns what the record
// holds.
bool log_check_cmd(const log_cmd& c) {
  switch (c.kind) {
    case lc_undo:
    case lc_redo_undo:
      // The upper bound lets the count be written back as a signed 32-bit integer, the largest
      // form the lexer accepts.
      return c.undo.count >= 1 && c.undo.count <= INT32_MAX;
    case lc_clear_cells:
      return CaptureFits(c.clear_cells.cells, Area(c.clear_cells.range), false);
    case lc_edit_cell:
      return CellAt(c.edit_cell.column, c.edit_cell.row) && InRange(c.edit_cell.format, 0, kLastIndex16);
    case lc_insert_cells:
      return RowsOrColumns(c.cells.column, c.cells.row, c.cells.count);
    // One saved size is required per deleted column or row. The limit for the values only demands
    // an index that is not negative, as int32_t cannot reach it.
    case lc_delete_cells:
      return RowsOrColumns(c.cells.column, c.cells.row, c.cells.count) && c.cells.count_len >= 0 &&
             c.cells.size_array.count == uint32_t(c.cells.count) && ItemsIn(c.cells.size_array, 0, kLastIndex16) &&
             CaptureFits(c.cells.values, uint64_t{INT32_MAX} + 1, true);
    case lc_fit_col:
      return InRange(c.fit_col.column, 0, kLogLastColumn) && InRange(c.fit_col.from, 0, kLastIndex16) &&
             InRange(c.fit_col.to, 0, kLastIndex16);
    case lc_change_cell_size: {
      const auto& z = c.change_cell_size;
      // A which of 0 means the index is a row; otherwise it is a column.
      return InRange(z.index, 0, LastOf(z.which == 0)) && InRange(z.from, 0, kLastIndex16) &&
             InRange(z.to, 0, kLastIndex16) && InRange(z.is_hard_size, 0, 1);
    }
    // The length written on the line must match the text as decoded, so an escape pair counts as
    // one unit.
    case lc_insert_comment:
      return CellAt(c.comment.column, c.comment.row) && c.comment.len >= 0 &&
             uint32_t(c.comment.len) == Length(c.comment.text);
    case lc_delete_comment:
      return CellAt(c.comment.column, c.comment.row);
    case lc_paste_copy:
    case lc_paste_cut:
      return CheckPaste(c.paste);
    // The target keeps its corners as written, hence AbsArea. An xf of -1 is allowed here.
    case lc_format_cells:
      return c.format_cells.xfs.count == AbsArea(c.format_cells.target.range) &&
             ItemsIn(c.format_cells.xfs, -1, kLastIndex16);
    case lc_format_cols_rows:
      return CheckFormatColsRows(c);
    case lc_hide_unhide: {
      const auto& h = c.hide_unhide;
      // Bit 1 of flags selects rows. One saved flag is needed for each row or column: from 3 to 5
      // takes three, each 0 or 1.
      const int32_t last = LastOf((h.flags & 2) != 0);
      return InRange(h.from, 0, last) && InRange(h.to, h.from, last) && h.saved.count == uint32_t(h.to - h.from) + 1 &&
             ItemsIn(h.saved, 0, 1);
    }
    case lc_freeze_unfreeze: {
      // Bit 0 of flags selects rows here, unlike hide_unhide. The four positions may be -1, and
      // from equal to -1 makes the writer choose the short form.
      const auto& f = c.freeze;
      const int32_t last = LastOf((f.flags & 1) != 0);
      return InRange(f.from, -1, last) && InRange(f.to, -1, last) && InRange(f.from_old, -1, last) &&
             InRange(f.to_old, -1, last);
    }
    case lc_protection:
      return InRange(c.protection.protect, 0, 1);
    case lc_sort:
      return CheckSort(c);
    case lc_insert_chart:
    case lc_edit_chart:
      return CheckChart(c);
    default:
      return true;
  }
}

void log_free_text(log_parser_state* s, uint16_t* text) { log_free(s, text); }

void log_free_ints(log_parser_state* s, log_int_list* list) {
  log_free(s, list->items);
  *list = log_int_list{};
}

// The texts go before the array that holds their pointers.
void log_free_texts(log_parser_state* s, log_text_list* list) {
  for (uint32_t k = 0; k < list->count; ++k) log_free(s, list->items[k]);
  log_free(s, list->items);
  *list = log_text_list{};
}

void log_free_cells(log_parser_state* s, log_fbar_xf_cells* list) {
  for (uint32_t k = 0; k < list->count; ++k) log_free(s, list->cells[k].fbar);
  log_free(s, list->cells);
  *list = log_fbar_xf_cells{};
}

void log_free_saved(log_parser_state* s, log_fbar_apos_sheet_cells_t* list) {
  for (uint32_t k = 0; k < list->count; ++k) {
    log_free(s, list->cells[k].sheet);
    log_free(s, list->cells[k].fbar);
  }
  log_free(s, list->cells);
  *list = log_fbar_apos_sheet_cells_t{};
}

// Only the two texts are owned; the colours and switches lie in the struct itself.
void log_free_changes(log_parser_state* s, xls_cmd_format_changes* changes) {
  log_free(s, changes->number_format);
  log_free(s, changes->font);
  *changes = xls_cmd_format_changes{};
}

void log_free_paste(log_parser_state* s, log_paste_operands* p) {
  log_free(s, p->from_sheet);
  log_free(s, p->to_sheet);
  log_free_cells(s, &p->from_cells);
  log_free_cells(s, &p->to_cells);
  log_free_ints(s, &p->from_formats);
  log_free_ints(s, &p->to_formats);
  log_free_saved(s, &p->saved);
  *p = log_paste_operands{};
}

void log_free_chart(log_parser_state* s, log_chart_operands* c) {
  for (uint16_t* text : {c->sheet_holder, c->sheet, c->chart_title, c->x_axis_title, c->y_axis_title}) log_free(s, text);
  log_free_texts(s, &c->series_titles);
  *c = log_chart_operands{};
}
