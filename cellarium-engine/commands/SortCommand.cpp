// The sort command: the order of the visible rows by their keys, recording it with the range's old
// contents, moving the cells and taking the sort back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/CellCapture.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/commands/Sort.h"
#include "cellarium-engine/model/XlsSheetComments.h"

namespace {

// Turns sort keys into a row order, and later carries that order out or takes it back. Building
// reads the keys of the visible rows, sorts them and records new_order, whose n-th entry is the
// row offset the n-th visible row takes its contents from, along with the old cells. Applying and
// undoing both parse those recorded cells into a clipboard and write from there, never from the
// sheet being changed. Both work out the visible rows afresh, so as many rows must be visible as
// when the order was recorded. Comments move separately, after the cells.
constexpr BrmResult kSortCircular = 0x07371723;
constexpr int32_t kInsertionSortLimit = 10;

// The rows of a sort with the key values they copied.
struct Rows {
  // Sorting swaps whole entries, so each copied value stays in exactly one of them and is released
  // once, on whichever path xls_do_sort returns.
  std::vector<sort_value_info> rows;
  ~Rows() {
    for (sort_value_info& row : rows) {
      for (xls_basic_value_t& value : row.value) xls_free_basic_value(&value);
    }
  }
};

// A key cell's value: a formula's result, an array's first element; empty for a missing cell.
BrmResult KeyValue(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_basic_value_t* out) {
  *out = xls_basic_value_t{};
  auto_value_t held{};
  BrmResult rc = xls_get_cell_value(sheet, column, row, &held);
  // A missing cell is no error: the value stays empty and later gets the rank of empty cells.
  if (rc != NO_ERROR || !held.cell) {
    auto_value_release(&held);
    return rc;
  }
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(&held.cell->value, &basic) == NO_ERROR && basic) {
    if (basic->type == XLS_VALUE_ARRAY && basic->array->rows > 0 && basic->array->columns > 0) basic = &basic->array->elements[0];
    // An array whose first element is again an array leaves the key empty. The copy has to be made
    // before the release below, because basic points into the held cell.
    if (basic->type != XLS_VALUE_ARRAY) rc = xls_copy_basic_value(out, basic);
  }
  auto_value_release(&held);
  return rc;
}

// The first key always counts, even with offset -1, and xls_do_sort then rejects it. Counting
// stops at the first -1, so a third key behind an unused second one is ignored.
int KeyCount(const xls_sort_info& info) {
  int count = 1;
  while (count < 3 && info.keys[count].offset != -1) ++count;
  return count;
}

// Offsets come out in ascending order, and the captured indexes inherit that order.
std::vector<uint16_t> VisibleOffsets(xls_sheet_t* sheet, const xls_orange& range) {
  std::vector<uint16_t> offsets;
  for (uint32_t row = range.first_row; row <= range.last_row; ++row) {
    if (!xls_is_row_hidden(sheet, row)) offsets.push_back(uint16_t(row - range.first_row));
  }
  return offsets;
}

// The border attributes of an XF: the used bit, the line styles and the colours.
void TakeBorders(biff_xf* xf, const biff_xf& from) {
  // Only the border bit is replaced; the other used bits stay those of the moved cell.
  xf->used = uint8_t((xf->used & ~kXfUsedBorder) | (from.used & kXfUsedBorder));
  xf->borders = from.borders;
  xf->border_colours = from.border_colours;
}

// The used bit alone is enough, so a format that states its borders without drawing a line counts
// too.
bool HasBorders(const biff_xf& xf) { return xf.borders != 0 || (xf.used & kXfUsedBorder) != 0; }

// The XF of a moved cell: the source's, with the borders of the place it lands on.
BrmResult MovedXf(xls_file* wb, uint16_t source, const xls_clipboard_cell* old, uint16_t* out) {
  *out = source;
  // With the same XF in both places the borders already agree, and no record needs looking up.
  if (old && old->xf == source) return NO_ERROR;
  biff_xf xf{}, place{};
  BrmResult rc = xls_get_xf_record(wb, source, &xf);
  if (rc == NO_ERROR && old) rc = xls_get_xf_record(wb, old->xf, &place);
  if (rc != NO_ERROR) return rc;
  // Where no cell was captured at the destination, place stays zeroed and the moved cell loses its
  // borders. Without borders to lose, its XF can stay as it is.
  if (!old && !HasBorders(xf)) return NO_ERROR;
  TakeBorders(&xf, place);
  return xls_find_or_create_xf_index(wb, &xf, out);
}

BrmResult MoveCells(xls_cmd* cmd, xls_sheet_t* sheet, const log_cmd& c, const std::vector<uint16_t>& visible,
                    xls_clipboard* clipboard) {
  const auto& s = c.sort;
  const xls_orange& r = s.range;
  const uint32_t width = uint32_t(r.last_column) - r.first_column + 1;
  // Every visible cell is emptied before any is written. Nothing is lost, as all sources are read
  // from the clipboard.
  for (uint16_t offset : visible) {
    for (uint32_t column = r.first_column; column <= r.last_column; ++column) {
      BrmResult rc = xls_clear_cell(sheet, column, r.first_row + offset, cmd->locale, false, false);
      if (rc != NO_ERROR) return rc;
    }
  }
  xls_file* wb = xls_wb_from_sheet(sheet);
  for (size_t n = 0; n < visible.size(); ++n) {
    // With offsets 0, 2 and 3 visible and new_order 3, 0, 2, the first pass has from 3 and to 0.
    // At width 2, column 1 then reads index 7 as its source and index 1 as the place's old cell.
    const uint32_t from = uint32_t(s.new_order.items[n]), to = visible[n];
    for (uint32_t col = 0; col < width; ++col) {
      // Both searches start at 0 because the source rows come in sorted order, not in index order.
      const int32_t source_at = find_index(clipboard, 0, int32_t(from * width + col));
      const int32_t old_at = find_index(clipboard, 0, int32_t(to * width + col));
      const xls_clipboard_cell* source = source_at < 0 ? nullptr : &clipboard->cells[size_t(source_at)];
      const xls_clipboard_cell* old = old_at < 0 ? nullptr : &clipboard->cells[size_t(old_at)];
      const uint32_t column = r.first_column + col, row = r.first_row + to;
      BrmResult rc = NO_ERROR;
      xls_write_cell_info write{};
      if (source) {
        write.flags = kWriteValue | kWriteXf;
        rc = MovedXf(wb, source->xf, old, &write.xf);
        if (rc == NO_ERROR) rc = xls_value_copy(&write.value, &source->value);
        // This works on the copy to be written. A formula going from row offset 3 to 0 gets a
        // shift of 3, which makes up for the rows it moved up.
        if (rc == NO_ERROR) move_cell_expression_references(sheet, &write, column, row, r, int32_t(from) - int32_t(to));
        if (rc == NO_ERROR) rc = xls_write_cell(sheet, column, row, &write, cmd->locale);
      } else if (old) {
        biff_xf place{};
        rc = xls_get_xf_record(wb, old->xf, &place);
        // No contents arrive here, but the place had borders: an empty value is written with the
        // default cell format plus those borders.
        if (rc == NO_ERROR && HasBorders(place)) {
          biff_xf plain{};
          rc = xls_get_xf_record(wb, kXfDefaultCell, &plain);
          TakeBorders(&plain, place);
          write.flags = kWriteValue | kWriteXf;
          if (rc == NO_ERROR) rc = xls_find_or_create_xf_index(wb, &plain, &write.xf);
          if (rc == NO_ERROR) rc = xls_write_cell(sheet, column, row, &write, cmd->locale);
        } else if (rc == NO_ERROR) {
          rc = xls_clear_cell(sheet, column, row, cmd->locale, true, true);
        }
      }
      // Runs for every outcome, failures included; the clipboard keeps its own value for putting
      // the range back.
      xls_free_value(&write.value);
      if (rc != NO_ERROR) return rc;
    }
  }
  return NO_ERROR;
}

// The captured cells of the visible rows, indexed over the whole range.
BrmResult CaptureVisible(xls_cmd* cmd, xls_sheet_t* sheet, const xls_orange& r, const std::vector<uint16_t>& visible,
                         std::vector<log_fbar_xf_cell>* out) {
  const uint32_t width = uint32_t(r.last_column) - r.first_column + 1;
  for (uint16_t offset : visible) {
    const uint16_t row = uint16_t(r.first_row + offset);
    log_fbar_xf_cells cells{};
    BrmResult rc = xls_cmd_capture_values(sheet, xls_orange{row, r.first_column, row, r.last_column}, cmd->locale, &cells);
    if (rc != NO_ERROR) return rc;
    for (uint32_t k = 0; k < cells.count; ++k) {
      log_fbar_xf_cell cell = cells.cells[k];
      // Each row is captured on its own with indexes from 0, so the row's start is added: offset 2
      // at width 3 turns index 1 into 7.
      cell.index += int32_t(offset * width);
      out->push_back(cell);
      // The text now belongs to the entry in out, and clearing the pointer keeps the call below
      // from freeing it. Entries added before a later row fails are still the caller's to free.
      cells.cells[k].fbar = nullptr;
    }
    xls_cmd_free_cells(&cells);
  }
  return NO_ERROR;
}

void SwapRows(sort_value_info* rows, int32_t a, int32_t b) { std::swap(rows[a], rows[b]); }

bool Precedes(const sort_value_info& a, const sort_value_info& b, const xls_sort_info* info) {
  int different = 0;
  return sort_value_info_precedes(&a, &b, info, &different) != 0;
}

// The row order the comments of a sort (undo: of its undoing) follow; hidden rows keep their place.
BrmResult SortedCommentOrder(xls_sheet_t* sheet, const log_cmd& c, bool undo, std::vector<uint16_t>* order) {
  const xls_orange range = xls_cmd_normalised(c.sort.range);
  const std::vector<uint16_t> visible = VisibleOffsets(sheet, range);
  // With a different number of visible rows, the recorded order can no longer be matched to them
  // one by one.
  if (visible.size() != c.sort.new_order.count) return generalErrUnknownError;
  // The n-th visible row takes the comments of the row its contents came from, and undo sends them back.
  order->resize(size_t(range.last_row) - range.first_row + 1);
  // Starting from each row in its own place is what leaves hidden rows untouched, as the loop
  // below sets only visible ones.
  for (size_t k = 0; k < order->size(); ++k) (*order)[k] = uint16_t(range.first_row + k);
  for (size_t n = 0; n < visible.size(); ++n) {
    const int32_t source = c.sort.new_order.items[n];
    // With first row 10, offsets 0, 2, 3 visible and new_order 3, 0, 2, applying gives entries 0,
    // 2, 3 the rows 13, 10, 12. Undoing gives them 12, 13, 10, the inverse. The check keeps a
    // recorded offset outside the range from writing past the vector.
    if (source < 0 || size_t(source) >= order->size()) return generalErrUnknownError;
    if (undo) {
      (*order)[size_t(source)] = uint16_t(range.first_row + visible[n]);
    } else {
      (*order)[visible[n]] = uint16_t(range.first_row + source);
    }
  }
  return NO_ERROR;
}

}  // namespace

int32_t set_sort_value_type(uint32_t type, bool ascending) {
  switch (type) {
    case XLS_VALUE_INTEGER:
    case XLS_VALUE_NUMBER: return 1;
    case XLS_VALUE_TEXT: return 2;
    case XLS_VALUE_BOOLEAN: return 3;
    case XLS_VALUE_ERROR: return 4;
    // Ranks compare in reverse for a descending key, so empty cells need the highest rank
    // ascending and the lowest descending to end up last both times.
    default: return ascending ? 5 : 0;
  }
}

int sort_value_info_precedes(const sort_value_info* row, const sort_value_info* other, const xls_sort_info* info,
                             int* different) {
  if (different) *different = 1;
  for (int k = 0; k < KeyCount(*info); ++k) {
    const bool ascending = info->keys[k].ascending != 0;
    // Different ranks decide without looking at the values: a number (1) goes before a text (2)
    // ascending and after it descending.
    if (row->rank[k] != other->rank[k]) return ascending == (row->rank[k] < other->rank[k]) ? 1 : 0;
    const int order = xls_sort_compare_values(row->rank[k], &row->value[k], &other->value[k]);
    if (order != 0) return (order == 2) == ascending ? 1 : 0;
  }
  if (different) *different = 0;
  // Rows with equal keys keep their old order, whatever the direction. A row never precedes
  // itself, so no two different rows tie and both sorting methods give the same result.
  return row->offset < other->offset ? 1 : 0;
}

// Each row sinks until the one above it no longer has to follow it; zero or one row leaves the
// loop unentered.
void insertion_sort(sort_value_info* rows, const xls_sort_info* info, int32_t count) {
  for (int32_t k = 1; k < count; ++k) {
    for (int32_t j = k; j > 0 && Precedes(rows[j], rows[j - 1], info); --j) SwapRows(rows, j, j - 1);
  }
}

// The middle row as pivot; recursion goes into the smaller part only, so that the stack stays
// shallow for the largest ranges.
void quick_sort(sort_value_info* rows, const xls_sort_info* info, int32_t first, int32_t last) {
  while (first < last) {
    // A copy, because the swaps below may move the pivot row. It shares any text or array with
    // that row and must not release it.
    const sort_value_info pivot = rows[first + (last - first) / 2];
    int32_t i = first, j = last;
    while (i <= j) {
      while (Precedes(rows[i], pivot, info)) ++i;
      while (Precedes(pivot, rows[j], info)) --j;
      if (i <= j) SwapRows(rows, i++, j--);
    }
    // The parts left are first to j and i to last. The one recursed into holds at most half the
    // rows, so 65,536 rows nest about 16 deep; the larger part is handled by the loop.
    if (j - first < last - i) {
      quick_sort(rows, info, first, j);
      first = i;
    } else {
      quick_sort(rows, info, i, last);
      last = j;
    }
  }
}

void move_cell_expression_references(xls_sheet_t* sheet, xls_write_cell_info* cell, uint32_t, uint32_t,
                                     const xls_orange&, int32_t row_shift) {
  xls_value_t* value = &cell->value;
  if (row_shift == 0 || value->kind != XLS_KIND_FORMULA || !xls_is_parsed_expr(&value->formula.expr)) return;
  xls_packed_expr_t* expr = &value->formula.expr;
  auto shift = [&](xls_cell_ref_t* ref, xls_sheet_t* named) {
    // A reference without a sheet name, or naming the sorted sheet, is left relative and so
    // follows the formula to its new row. Absolute rows need no correction.
    if (named && named != sheet && ref->row_relative) ref->row += row_shift;
  };
  for (uint32_t i = 0; i < expr->count; ++i) {
    xls_expr_t& node = expr->nodes[i];
    if (node.op == EXPR_OP_CELLREF) shift(&node.cellref, node.cellref.sheet);
    if (node.op == EXPR_OP_CONSTANT && node.constant.kind == XLS_KIND_RANGE && node.constant.range) {
      xls_range_ref_t* area = node.constant.range;
      shift(&area->first, area->first.sheet);
      // A second corner without a sheet belongs to the first corner's sheet, so both ends of the
      // area shift together.
      shift(&area->second, area->second.sheet ? area->second.sheet : area->first.sheet);
    }
  }
}

BrmResult xls_sorted_comments_movable(xls_sheet_t* sheet, const log_cmd& c, bool undo) {
  std::vector<uint16_t> order;
  const BrmResult rc = SortedCommentOrder(sheet, c, undo, &order);
  if (rc != NO_ERROR) return rc;
  const xls_orange range = xls_cmd_normalised(c.sort.range);
  // Asks with the same row order that the actual move builds, so the answer holds as long as no
  // row is hidden or shown in between.
  return xls_notes_reorderable(sheet, &range, order.data());
}

BrmResult xls_reorder_sorted_comments(xls_sheet_t* sheet, const log_cmd& c, bool undo) {
  std::vector<uint16_t> order;
  const BrmResult rc = SortedCommentOrder(sheet, c, undo, &order);
  if (rc != NO_ERROR) return rc;
  const xls_orange range = xls_cmd_normalised(c.sort.range);
  return xls_reorder_notes(sheet, &range, order.data());
}

BrmResult xls_cmd_apply_sort(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.sort.sheet);
  if (!sheet) return generalErrUnknownError;
  const std::vector<uint16_t> visible = VisibleOffsets(sheet, c.sort.range);
  if (visible.size() != c.sort.new_order.count) return generalErrUnknownError;
  // A sort whose comments cannot move is refused before any cell moves.
  BrmResult rc = xls_sorted_comments_movable(sheet, c, false);
  if (rc != NO_ERROR) return rc;
  xls_clipboard clipboard;
  xls_init_clipboard(&clipboard, cmd->locale);
  // A failure here returns at once: no cell has moved yet, and the clipboard has already emptied
  // itself.
  rc = xls_fbar_xf_to_clipboard(&clipboard, sheet, c.sort.range, &c.sort.cells);
  if (rc != NO_ERROR) return rc;
  rc = MoveCells(cmd, sheet, c, visible, &clipboard);
  // Comments go last, so a failure among the cells leaves no moved comments to send back.
  if (rc == NO_ERROR) rc = xls_reorder_sorted_comments(sheet, c, false);
  // The range is written back from the clipboard, and the caller gets the error that stopped the
  // sort, with a circular reference reported under the sort's own code.
  if (rc != NO_ERROR) {
    paste_from_sort_clipboard(&clipboard);
    xls_discard_clipboard(&clipboard);
    return rc == kCellErrCircular ? kSortCircular : rc;
  }
  xls_discard_clipboard(&clipboard);
  xls_cmd_clear_marks(cmd);
  return NO_ERROR;
}

// Cells come back from the recorded contents alone; new_order is needed only to send the comments
// back. Whether they can move is asked first, before any cell changes.
BrmResult xls_cmd_undo_sort(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.sort.sheet);
  if (!sheet) return generalErrUnknownError;
  BrmResult rc = xls_sorted_comments_movable(sheet, c, true);
  if (rc != NO_ERROR) return rc;
  xls_clipboard clipboard;
  xls_init_clipboard(&clipboard, cmd->locale);
  rc = xls_fbar_xf_to_clipboard(&clipboard, sheet, c.sort.range, &c.sort.cells);
  if (rc == NO_ERROR) rc = paste_from_sort_clipboard(&clipboard);
  xls_discard_clipboard(&clipboard);
  return rc != NO_ERROR ? rc : xls_reorder_sorted_comments(sheet, c, true);
}

BrmResult xls_do_sort(xls_cmd* cmd, const xls_sort_info* info) {
  if (!cmd || !info) return generalErrNULLPointer;
  const int32_t width = info->last_column - info->first_column + 1;
  // These limits have to hold before the bounds are narrowed to 16 bits below. A width under 1
  // catches columns given in reverse.
  if (info->first_row < 0 || info->first_column < 0 || info->last_row > kLogLastRow || info->last_column > kLogLastColumn ||
      info->last_row < info->first_row || width < 1) {
    return generalErrInvalidParameter;
  }
  for (int k = 0; k < KeyCount(*info); ++k) {
    // With three columns, the offsets 0 to 2 are valid.
    if (info->keys[k].offset < 0 || info->keys[k].offset >= width) return generalErrInvalidParameter;
  }
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_sort, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  const xls_orange r{uint16_t(info->first_row), uint16_t(info->first_column), uint16_t(info->last_row),
                     uint16_t(info->last_column)};
  const std::vector<uint16_t> visible = VisibleOffsets(sheet, r);
  if (r.first_row == r.last_row || visible.empty()) return NO_ERROR;
  Rows rows;
  for (uint16_t offset : visible) {
    sort_value_info row{};
    row.offset = offset;
    // The row is added before its keys are read, so that the destructor also releases the values
    // of a row whose later key fails.
    rows.rows.push_back(row);
    for (int k = 0; k < KeyCount(*info); ++k) {
      sort_value_info& added = rows.rows.back();
      BrmResult rc = KeyValue(sheet, r.first_column + uint32_t(info->keys[k].offset), r.first_row + offset, &added.value[k]);
      if (rc != NO_ERROR) return rc;
      added.rank[k] = set_sort_value_type(added.value[k].type, info->keys[k].ascending != 0);
    }
  }
  const int32_t count = int32_t(rows.rows.size());
  if (count > kInsertionSortLimit) {
    quick_sort(rows.rows.data(), info, 0, count - 1);
  } else {
    insertion_sort(rows.rows.data(), info, count);
  }
  std::vector<int32_t> order;
  bool moved = false;
  for (int32_t n = 0; n < count; ++n) {
    order.push_back(rows.rows[size_t(n)].offset);
    // The order is compared with the visible offsets, not with 0, 1, 2: visible rows 0, 2, 3 that
    // stay 0, 2, 3 have not moved.
    moved = moved || rows.rows[size_t(n)].offset != visible[size_t(n)];
  }
  if (!moved) return NO_ERROR;
  std::vector<log_fbar_xf_cell> captured;
  auto& s = command.sort;
  // The command only borrows the sheet name, the order and the captured cells, so the vectors have
  // to outlive the call that records it.
  s.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  s.count = count;
  s.range = r;
  s.new_order = log_int_list{order.data(), uint32_t(order.size())};
  BrmResult rc = CaptureVisible(cmd, sheet, r, visible, &captured);
  // Set only after the capture, because the vector may move its storage while it grows.
  s.cells = log_fbar_xf_cells{captured.data(), uint32_t(captured.size())};
  if (rc == NO_ERROR) rc = xls_cmd_record(cmd, &command, nullptr);
  // The texts are freed whether recording succeeded, failed or was never reached.
  for (log_fbar_xf_cell& cell : captured) std::free(cell.fbar);
  return rc;
}
