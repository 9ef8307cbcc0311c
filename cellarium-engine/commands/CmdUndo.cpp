// Undo and redo over the edit journal. Undo takes back the newest command in effect, with the cut2
// and copy2 lines in front of it, gives back the clipboard marks in effect before them, and appends
// an undo line; redo applies again what the last undo took back, its clipboard marks included, and
// appends a redo_undo line. The journal's stages tell which commands are in effect.
#include <cstring>
#include <vector>

#include "cellarium-engine/commands/PasteRange.h"
#include "cellarium-engine/commands/SheetCommands.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr BrmResult kNothingToUndo = 0x0737171B;
constexpr BrmResult kCannotUndo = 0x0737171C;
constexpr BrmResult kNothingToRedo = 0x0737171D;

bool IsClipboardMark(uint32_t kind) { return kind == lc_cut || kind == lc_copy; }

bool CannotBeUndone(uint32_t kind) {
  return (kind >= lc_insert_sheet && kind <= lc_delete_cells) || kind == lc_insert_chart || kind == lc_edit_chart;
}

// Commands read from the journal, released together.
struct Group {
  xls_log* log;
  std::vector<log_cmd> commands;
  std::vector<uint32_t> starts;
  explicit Group(xls_log* l) : log(l) {}
  ~Group() {
    for (log_cmd& c : commands) xls_log_free_cmd(log, &c);
  }
  void Add(const log_cmd& c, uint32_t start) {
    commands.push_back(c);
    starts.push_back(start);
  }
  bool OnlyMarks() const {
    for (const log_cmd& c : commands) {
      if (!IsClipboardMark(c.kind)) return false;
    }
    return true;
  }
};

BrmResult WriteMarker(xls_cmd* cmd, uint32_t kind, size_t count) {
  log_cmd marker;
  std::memset(&marker, 0, sizeof marker);
  marker.kind = kind;
  marker.undo.count = uint32_t(count);
  return xls_write_log(cmd->log, xls_get_eof_pos(cmd->log), &marker);
}

// The group of undo, newest first; kCannotUndo when its command cannot be taken back.
BrmResult CollectUndo(xls_cmd* cmd, Group* group) {
  for (uint32_t at = cmd->position;;) {
    uint32_t found = at;
    BrmResult rc = xls_backward_find_first_command_at_higher_stage(cmd->log, at, &found);
    if (rc != NO_ERROR) return rc;
    if (found >= at) return generalErrUnknownError;
    log_cmd c;
    if ((rc = xls_read_log(cmd->log, found, &c, nullptr)) != NO_ERROR) return rc;
    const uint32_t kind = c.kind;
    if (kind == lc_open_file || CannotBeUndone(kind)) {
      xls_log_free_cmd(cmd->log, &c);
      return kind == lc_open_file ? NO_ERROR : kCannotUndo;
    }
    group->Add(c, found);
    if (!IsClipboardMark(kind)) return NO_ERROR;
    at = found;
  }
}

// The next command redo would apply from a position and the position behind it; *found is the end
// of the journal when there is none.
BrmResult NextToRedo(xls_cmd* cmd, uint32_t from, uint32_t* found) {
  uint32_t second = 0;
  BrmResult rc = xls_forward_find_rightmost_command_at_same_stage(cmd->log, from, found, &second);
  if (rc != NO_ERROR) return rc;
  if (*found >= xls_get_eof_pos(cmd->log)) *found = second;
  return NO_ERROR;
}

// The group of redo, oldest first; *scan ends behind its last command.
BrmResult CollectRedo(xls_cmd* cmd, Group* group, uint32_t* scan) {
  const uint32_t eof = xls_get_eof_pos(cmd->log);
  for (;;) {
    uint32_t found = eof;
    BrmResult rc = NextToRedo(cmd, *scan, &found);
    if (rc != NO_ERROR) return rc;
    if (found >= eof) break;
    log_cmd c;
    if ((rc = xls_read_log(cmd->log, found, &c, nullptr)) != NO_ERROR) return rc;
    if (c.kind == lc_open_file) {
      xls_log_free_cmd(cmd->log, &c);
      break;
    }
    group->Add(c, found);
    if ((rc = xls_cmd_end_of_command(cmd->log, found, scan)) != NO_ERROR) return rc;
    if (!IsClipboardMark(c.kind)) break;
  }
  // The clipboard marks that directly follow belong to the group.
  while (*scan < eof) {
    log_cmd c;
    if (xls_read_log(cmd->log, *scan, &c, nullptr) != NO_ERROR) break;
    if (!IsClipboardMark(c.kind)) {
      xls_log_free_cmd(cmd->log, &c);
      break;
    }
    group->Add(c, *scan);
    BrmResult rc = xls_cmd_end_of_command(cmd->log, *scan, scan);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

using Name = std::vector<uint16_t>;

Name NameOf(const uint16_t* text) { return Name(text, text + ucs2_len(text) + 1); }

bool Named(const uint16_t* text, const Name& name) { return ucs2_cmp(text, name.data()) == 0; }

// The clipboard marks in effect at a journal position, as the commands in effect before it left them.
struct Marks {
  bool cut = false, copy = false;
  Name sheet;  // as the sheet is named at the position
  xls_orange range{};
};

// What a command between a mark and the position does to it.
struct LaterStep {
  uint32_t kind;
  Name from, to;      // a rename's names; a deleted sheet's name in from; a paste's sheet in to
  xls_orange range{};  // a paste's range
};

// A paste_copy as the marks see it: the sheet and range it wrote; none when it wrote nothing.
bool PasteStep(const log_paste_operands& p, LaterStep* step) {
  step->kind = lc_paste_copy;
  step->to = NameOf(p.to_sheet);
  return xls_calc_paste_range(false, &p, &step->range) == NO_ERROR;
}

// Whether a paste took the mark away: it wrote over the copied or cut cells.
bool PasteClearsMark(const LaterStep& paste, const Marks& marks) {
  const bool marked = marks.copy || marks.cut;
  return marked && Named(paste.to.data(), marks.sheet) && xls_range_overlap(paste.range, marks.range);
}

// Follows the mark's sheet through the renames and deletions after it, oldest first.
void FollowSheet(const std::vector<LaterStep>& later, Marks* marks) {
  for (auto step = later.rbegin(); step != later.rend() && (marks->cut || marks->copy); ++step) {
    if (step->kind == lc_rename_sheet && Named(step->from.data(), marks->sheet)) {
      marks->sheet = step->to;
    } else if (step->kind == lc_delete_sheet && Named(step->from.data(), marks->sheet)) {
      *marks = Marks{};
    } else if (step->kind == lc_paste_copy && PasteClearsMark(*step, *marks)) {
      *marks = Marks{};
    }
  }
}

// The newest cut2 or copy2 in effect before the position, unless a command since took it away
// (an edit, a clear, a format, a sort, a structure change, a protection change, a paste that used
// it up, the deletion of its sheet).
BrmResult MarksAt(xls_cmd* cmd, uint32_t position, Marks* out) {
  *out = Marks{};
  std::vector<LaterStep> later;
  for (uint32_t at = position;;) {
    uint32_t found = at;
    BrmResult rc = xls_backward_find_first_command_at_higher_stage(cmd->log, at, &found);
    if (rc != NO_ERROR) return rc;
    if (found >= at) return NO_ERROR;
    log_cmd c;
    if ((rc = xls_read_log(cmd->log, found, &c, nullptr)) != NO_ERROR) return rc;
    bool done = true;
    switch (c.kind) {
      case lc_cut:
      case lc_copy:
        out->cut = c.kind == lc_cut;
        out->copy = c.kind == lc_copy;
        out->sheet = NameOf(c.clip.sheet);
        out->range = c.clip.range;
        FollowSheet(later, out);
        break;
      case lc_open_file:
      case lc_edit_cell:
      case lc_clear_cells:
      case lc_format_cells:
      case lc_format_cols_rows:
      case lc_protection:
      case lc_insert_cells:
      case lc_delete_cells:
      case lc_sort:
      case lc_paste_cut: break;
      case lc_rename_sheet:
        later.push_back(LaterStep{c.kind, NameOf(c.rename_sheet.from), NameOf(c.rename_sheet.to)});
        done = false;
        break;
      case lc_delete_sheet:
        later.push_back(LaterStep{c.kind, NameOf(c.delete_sheet.sheet), Name{}});
        done = false;
        break;
      case lc_paste_copy: {
        LaterStep step{};
        if (PasteStep(c.paste, &step)) later.push_back(step);
        done = false;
        break;
      }
      default: done = false;
    }
    xls_log_free_cmd(cmd->log, &c);
    if (done) return NO_ERROR;
    at = found;
  }
}

// Gives the command object the marks, their sheet found by name (none when it is gone).
void SetMarks(xls_cmd* cmd, const Marks& marks) {
  xls_sheet_t* sheet = marks.cut || marks.copy ? xls_cmd_find_sheet(cmd, marks.sheet.data()) : nullptr;
  cmd->cut_pending = sheet && marks.cut ? 1 : 0;
  cmd->copy_pending = sheet && marks.copy ? 1 : 0;
  if (!sheet) return;
  cmd->clip_sheet = sheet;
  cmd->clip_range = marks.range;
}

// Takes back one command of the group at its journal position. A paste_copy took a mark only when
// the mark in effect before it is a copy of its source; one from outside the workbook took none.
BrmResult Reverse(xls_cmd* cmd, const log_cmd& c, uint32_t start) {
  if (c.kind != lc_paste_copy) return xls_cmd_reverse(cmd, c);
  Marks before;
  const BrmResult rc = MarksAt(cmd, start, &before);
  const bool from_mark =
      before.copy && Named(c.paste.from_sheet, before.sheet) && xls_range_same(before.range, c.paste.from_range);
  return rc != NO_ERROR ? rc : xls_cmd_undo_paste(cmd, c, from_mark);
}

}  // namespace

BrmResult xls_cmd_reverse(xls_cmd* cmd, const log_cmd& c) {
  switch (c.kind) {
    case lc_cut: cmd->cut_pending = 0; return NO_ERROR;
    case lc_copy: cmd->copy_pending = 0; return NO_ERROR;
    case lc_edit_cell: return xls_cmd_undo_edit_cell(cmd, c);
    case lc_clear_cells: return xls_cmd_undo_clear_cells(cmd, c);
    case lc_format_cells: return xls_cmd_undo_format_cells(cmd, c);
    case lc_format_cols_rows: return xls_cmd_undo_format_cols_rows(cmd, c);
    case lc_freeze_unfreeze: return xls_cmd_undo_freeze(cmd, c);
    case lc_hide_unhide: return xls_cmd_undo_hide_unhide(cmd, c);
    case lc_protection: return xls_cmd_undo_protection(cmd, c);
    case lc_paste_copy:
    case lc_paste_cut: return xls_cmd_undo_paste(cmd, c, true);
    case lc_sort: return xls_cmd_undo_sort(cmd, c);
    case lc_insert_comment: return xls_cmd_undo_insert_comment(cmd, c);
    case lc_delete_comment: return xls_cmd_undo_delete_comment(cmd, c);
    case lc_rename_sheet: {
      log_cmd back = c;
      back.rename_sheet = {c.rename_sheet.to, c.rename_sheet.from};
      return xls_cmd_apply_rename_sheet(cmd, back);
    }
    case lc_change_cell_size: return xls_cmd_undo_change_cell_size(cmd, c);
    case lc_fit_col: {
      log_cmd back = c;
      back.fit_col.to = c.fit_col.from;
      return xls_cmd_apply_fit_col(cmd, back);
    }
    default: return c.kind < lc_kind_count ? generalErrNotImplemented : NO_ERROR;
  }
}

BrmResult xls_undo(xls_cmd* cmd) {
  if (!cmd) return generalErrNULLPointer;
  if (!cmd->log) return generalErrInvalidParameter;
  Group group(cmd->log);
  BrmResult rc = CollectUndo(cmd, &group);
  if (rc != NO_ERROR) return rc;
  if (group.commands.empty() || group.OnlyMarks()) return kNothingToUndo;
  for (size_t k = 0; k < group.commands.size(); ++k) {
    if ((rc = Reverse(cmd, group.commands[k], group.starts[k])) != NO_ERROR) return rc;
  }
  // The clipboard marks go back to those in effect before the group, as the document does.
  Marks before;
  if ((rc = MarksAt(cmd, group.starts.back(), &before)) != NO_ERROR) return rc;
  SetMarks(cmd, before);
  cmd->position = group.starts.back();
  return WriteMarker(cmd, lc_undo, group.commands.size());
}

BrmResult xls_redo_undo(xls_cmd* cmd) {
  if (!cmd) return generalErrNULLPointer;
  if (!cmd->log) return generalErrInvalidParameter;
  Group group(cmd->log);
  uint32_t scan = cmd->position;
  BrmResult rc = CollectRedo(cmd, &group, &scan);
  if (rc != NO_ERROR) return rc;
  if (group.commands.empty() || group.OnlyMarks()) return kNothingToRedo;
  cmd->position = scan;
  // The cut2 and copy2 lines are applied too: the marks they set are those the undo took away, and
  // those a replay of the journal sets, so a resumed document has the marks the live one had.
  for (const log_cmd& c : group.commands) {
    if ((rc = xls_cmd_reapply(cmd, &c)) != NO_ERROR) return rc;
  }
  return WriteMarker(cmd, lc_redo_undo, group.commands.size());
}

int xls_cmd_nothing_to_undo(xls_cmd* cmd) {
  if (!cmd || !cmd->log) return 1;
  for (uint32_t at = cmd->position;;) {
    uint32_t found = at;
    if (xls_backward_find_first_command_at_higher_stage(cmd->log, at, &found) != NO_ERROR) return 0;
    if (found >= at) return 1;
    log_cmd c;
    if (xls_read_log(cmd->log, found, &c, nullptr) != NO_ERROR) return 0;
    const uint32_t kind = c.kind;
    xls_log_free_cmd(cmd->log, &c);
    if (kind == lc_open_file) return 1;  // undo stops there
    if (!IsClipboardMark(kind)) return CannotBeUndone(kind) ? 1 : 0;
    at = found;
  }
}

int xls_cmd_nothing_to_redo(xls_cmd* cmd) {
  if (!cmd || !cmd->log) return 1;
  const uint32_t eof = xls_get_eof_pos(cmd->log);
  for (uint32_t scan = cmd->position;;) {
    uint32_t found = eof;
    if (NextToRedo(cmd, scan, &found) != NO_ERROR) return 0;
    if (found >= eof) return 1;
    log_cmd c;
    if (xls_read_log(cmd->log, found, &c, nullptr) != NO_ERROR) return 0;
    const uint32_t kind = c.kind;
    xls_log_free_cmd(cmd->log, &c);
    if (kind == lc_open_file) return 1;
    if (!IsClipboardMark(kind)) return 0;
    if (xls_cmd_end_of_command(cmd->log, found, &scan) != NO_ERROR) return 0;
  }
}
