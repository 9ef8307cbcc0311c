// How a sheet is shown and guarded: frozen panes (freeze_unfreeze), hidden rows and columns
// (hide_unhide) and sheet protection (protection).
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/RowsColumns.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/SheetCommands.h"

namespace {

constexpr uint8_t kFreezeRows = 0x01;
constexpr uint8_t kHide = 0x01;
constexpr uint8_t kHideRows = 0x02;

// The split of the frozen pane in one direction, -1 when that direction is not frozen.
int32_t FrozenSplit(xls_sheet_t* sheet, bool rows) {
  biff_window2 window{};
  biff_pane pane{};
  xls_sheet_get_WINDOW2(sheet, &window);
  xls_sheet_get_pane(sheet, &pane);
  const uint16_t split = rows ? pane.y : pane.x;
  // A pane whose window lacks the frozen option counts as not frozen even when it has a split, and
  // so does a split of 0; both give -1, the value that apply takes as unfreeze.
  return (window.options & kWindow2Frozen) != 0 && split > 0 ? split : -1;
}

// The pane that holds the active cell: the one below and right of the splits there are.
uint16_t ActivePane(const biff_pane& pane) {
  if (pane.x > 0 && pane.y > 0) return kPaneLowerRight;
  if (pane.y > 0) return kPaneLowerLeft;
  return pane.x > 0 ? kPaneUpperRight : kPaneUpperLeft;
}

// Builds the record for both public forms. The range checks come before xls_cmd_begin, so a
// refused split leaves no command started. The value -1 is allowed for either number: as a split
// it unfreezes, as a first hidden line it means none.
BrmResult RecordFreeze(xls_cmd* cmd, bool rows, bool with_hidden, int32_t first_hidden, int32_t split) {
  if (!cmd) return generalErrNULLPointer;
  const int32_t last = rows ? kLogLastRow : kLogLastColumn;
  if (split < -1 || split > last || first_hidden < -1 || first_hidden > last) return generalErrInvalidParameter;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_freeze_unfreeze, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  auto& f = command.freeze;
  // The name is borrowed from the sheet, so the record must not outlive it and nothing here frees
  // it.
  f.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  f.flags = rows ? kFreezeRows : 0;
  f.to = split;
  // The old split has to be read before xls_cmd_record, which applies the command and overwrites
  // the pane.
  f.to_old = FrozenSplit(sheet, rows);
  f.from = f.from_old = -1;
  if (with_hidden) {
    int32_t hidden_column = -1, hidden_row = -1;
    xls_get_frozen_hidden_area(sheet, &hidden_column, &hidden_row);
    f.from_old = rows ? hidden_row : hidden_column;
    f.from = first_hidden;
  }
  return xls_cmd_record(cmd, &command, nullptr);
}

}  // namespace

// Changes one direction and carries the other over, which is why pane, window options and hidden
// area are all read first and written back whole. Freezing rows at 3 on a sheet frozen at column 2
// sets pane.y and pane.top_row to 3, keeps pane.x at 2 and makes the lower right pane active.
BrmResult xls_cmd_apply_freeze(xls_cmd* cmd, const log_cmd& c) {
  const auto& f = c.freeze;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, f.sheet);
  if (!sheet) return generalErrUnknownError;
  const bool rows = (f.flags & kFreezeRows) != 0;
  biff_window2 window{};
  biff_pane pane{};
  int32_t hidden[2] = {-1, -1};  // column, row
  xls_sheet_get_WINDOW2(sheet, &window);
  xls_sheet_get_pane(sheet, &pane);
  xls_get_frozen_hidden_area(sheet, &hidden[0], &hidden[1]);
  const uint16_t split = f.to == -1 ? 0 : uint16_t(f.to);
  (rows ? window.top_row : window.left_column) = 0;
  (rows ? pane.top_row : pane.left_column) = split;
  (rows ? pane.y : pane.x) = split;
  // Unfreezing drops the hidden start of this direction whatever the record holds in from.
  hidden[rows ? 1 : 0] = f.to == -1 ? -1 : f.from;
  if (f.to != -1) {
    // Both directions share the one frozen option. Unfreezing rows while pane.x is still 2 must
    // keep it, or the columns would come loose too; it goes only when the other split is 0.
    window.options |= kWindow2Frozen;
  } else if ((rows ? pane.x : pane.y) == 0) {
    window.options = uint16_t(window.options & ~kWindow2Frozen);
  }
  // Depends on both splits, so it must follow the assignment of the new one.
  pane.active_pane = ActivePane(pane);
  xls_sheet_set_pane(sheet, &pane);
  xls_sheet_set_WINDOW2(sheet, &window);
  xls_set_frozen_hidden_area(sheet, hidden[0], hidden[1]);
  return NO_ERROR;
}

// Undo is the same apply with the old values put in place of the new ones. A to_old of -1 thus
// unfreezes the direction again. The copy shares its sheet name with c and does not free it.
BrmResult xls_cmd_undo_freeze(xls_cmd* cmd, const log_cmd& c) {
  log_cmd back = c;
  back.freeze.to = c.freeze.to_old;
  back.freeze.from = c.freeze.from_old;
  return xls_cmd_apply_freeze(cmd, back);
}

BrmResult xls_do_freeze_unfreeze(xls_cmd* cmd, bool rows, int32_t column_split, int32_t row_split) {
  return RecordFreeze(cmd, rows, false, -1, rows ? row_split : column_split);
}

BrmResult xls_do_freeze_unfreeze_range(xls_cmd* cmd, bool rows, int32_t first_hidden, int32_t split) {
  return RecordFreeze(cmd, rows, true, first_hidden, split);
}

// Stops at the first line the store refuses; the lines before it keep their new state.
BrmResult xls_cmd_apply_hide_unhide(xls_cmd* cmd, const log_cmd& c) {
  const auto& h = c.hide_unhide;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, h.sheet);
  if (!sheet) return generalErrUnknownError;
  const bool rows = (h.flags & kHideRows) != 0, hide = (h.flags & kHide) != 0;
  for (int32_t k = h.from; k <= h.to; ++k) {
    BrmResult rc = rows ? xls_hide_row(sheet, uint32_t(k), hide) : xls_hide_col(sheet, uint32_t(k), hide);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// Restores each line's own saved state instead of reversing the flag, since the range may have
// been mixed. If rows 4 to 6 were hidden while row 5 already was, saved holds 0, 1, 0, and undo
// shows rows 4 and 6 but leaves 5 hidden.
BrmResult xls_cmd_undo_hide_unhide(xls_cmd* cmd, const log_cmd& c) {
  const auto& h = c.hide_unhide;
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, h.sheet);
  if (!sheet) return generalErrUnknownError;
  const bool rows = (h.flags & kHideRows) != 0;
  for (int32_t k = h.from; k <= h.to; ++k) {
    const uint32_t item = uint32_t(k - h.from);
    // Keeps the read inside the saved list when a record carries fewer states than its range has
    // lines.
    if (item >= h.saved.count) return generalErrUnknownError;
    const bool hidden = h.saved.items[item] != 0;
    BrmResult rc = rows ? xls_hide_row(sheet, uint32_t(k), hidden) : xls_hide_col(sheet, uint32_t(k), hidden);
    if (rc != NO_ERROR) return rc;
  }
  // The builder does not order the two ends, so a range such as 6 to 4 can arrive here. It has no
  // lines to restore and would make a rectangle with its corners reversed.
  if (h.to < h.from) return NO_ERROR;
  const xls_orange lines = rows ? xls_orange{uint16_t(h.from), 0, uint16_t(h.to), uint16_t(kLogLastColumn)}
                                : xls_orange{0, uint16_t(h.from), uint16_t(kLogLastRow), uint16_t(h.to)};
  return xls_cmd_show(cmd, sheet, lines);
}

BrmResult xls_do_hide_unhide(xls_cmd* cmd, int32_t first_row, int32_t last_row, int32_t first_column,
                             int32_t last_column, bool hide) {
  if (!cmd) return generalErrNULLPointer;
  // Rows win when both row values are given, and the column values are then ignored. Otherwise the
  // columns are used, and a -1 left in either of them is refused by the range check below.
  const bool rows = first_row != -1 && last_row != -1;
  const int32_t from = rows ? first_row : first_column, to = rows ? last_row : last_column;
  const int32_t last = rows ? kLogLastRow : kLogLastColumn;
  if (from < 0 || to < 0 || from > last || to > last) return generalErrInvalidParameter;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_hide_unhide, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  auto& h = command.hide_unhide;
  h.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  h.flags = uint8_t((hide ? kHide : 0) | (rows ? kHideRows : 0));
  h.from = from;
  h.to = to;
  std::vector<int32_t> saved;
  // The states must be collected before the record is applied, one for each line in rising order,
  // because undo finds them by their offset from the first line.
  for (int32_t k = from; k <= to; ++k) {
    saved.push_back((rows ? xls_is_row_hidden(sheet, uint32_t(k)) : xls_is_col_hidden(sheet, uint32_t(k))) ? 1 : 0);
  }
  // The list points into the local vector, which therefore has to stay alive and unchanged until
  // xls_cmd_record returns.
  h.saved = log_int_list{saved.data(), uint32_t(saved.size())};
  return xls_cmd_record(cmd, &command, nullptr);
}

BrmResult xls_cmd_apply_protection(xls_cmd* cmd, const log_cmd& c) {
  xls_sheet_t* sheet = xls_cmd_find_sheet(cmd, c.protection.sheet);
  if (!sheet) return generalErrUnknownError;
  xls_sheet_setprotect(sheet, uint16_t(c.protection.protect != 0 ? 1 : 0));
  // A pending cut or copy is forgotten when protection is set either way.
  xls_cmd_clear_marks(cmd);
  return NO_ERROR;
}

// Undo runs through apply with the flag turned round, so it clears the clipboard marks as well.
BrmResult xls_cmd_undo_protection(xls_cmd* cmd, const log_cmd& c) {
  log_cmd back = c;
  back.protection.protect = c.protection.protect != 0 ? 0 : 1;
  return xls_cmd_apply_protection(cmd, back);
}

BrmResult xls_do_protection(xls_cmd* cmd, bool protect) {
  if (!cmd) return generalErrNULLPointer;
  log_cmd command;
  xls_orange selection{};
  xls_sheet_t* sheet = xls_cmd_begin(cmd, lc_protection, &command, &selection);
  if (!sheet) return generalErrUnknownError;
  command.protection.sheet = const_cast<uint16_t*>(xls_sheet_name(sheet));
  command.protection.protect = protect ? 1 : 0;
  return xls_cmd_record(cmd, &command, nullptr);
}
