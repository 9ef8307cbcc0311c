// The running find and replace of the program's find bar: a search steps from match to match over
// the active sheet or the workbook in two passes (from the start to the end, then from the beginning
// back to the start), replaces the current match through the cell-edit command, or replaces every
// match of the first pass.
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelFindState.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/CellFind.h"

namespace {

constexpr uint32_t kThisSheet = 1;
constexpr uint32_t kWorkbook = 2;
constexpr uint32_t kCellLimit = 4;
constexpr int32_t kMatch = 0, kSheetPassDone = 1, kWorkbookPassDone = 2, kPaused = 3, kFinished = 4;

constexpr cel_find_position kNoPosition{-1, 0, 0};

bool HasPosition(const cel_find_position& p) { return p.sheet >= 0; }

// The next cell in cell order on the same sheet; false past the sheet's last cell.
bool Next(cel_find_position* p) {
  if (p->column < kCelLastColumn) {
    ++p->column;
    return true;
  }
  if (p->row == kCelLastRow) return false;
  p->column = 0;
  ++p->row;
  return true;
}

// The cell before in cell order on the same sheet; false before the sheet's first cell.
bool Previous(cel_find_position* p) {
  if (p->column > 0) {
    --p->column;
    return true;
  }
  if (p->row == 0) return false;
  p->column = kCelLastColumn;
  --p->row;
  return true;
}

cel_find_position LastCell(int32_t sheet) { return cel_find_position{sheet, uint16_t(kCelLastRow), uint8_t(kCelLastColumn)}; }

void FreeSearch(cel_find_replace_state* s) {
  std::free(s->search);
  std::free(s->replace);
  *s = cel_find_replace_state{};
  s->start = s->current = kNoPosition;
}

// The cell before the start, where the second pass ends. Before a sheet's first cell, a workbook
// search ends on the previous sheet's last cell; a this-sheet search has no second pass.
bool BeforeStart(const cel_find_replace_state& s, cel_find_position* to) {
  *to = s.start;
  if (Previous(to)) return true;
  if ((s.flags & kThisSheet) != 0 || to->sheet == 0) return false;
  *to = LastCell(to->sheet - 1);
  return true;
}

// One pass's range, or none (a pass end).
struct Pass {
  cel_find_position from;
  cel_find_position to;
};

// Works out the range of the next scan from the state; false for a pass end.
bool SetUpPass(cel_file* file, xls_sheet_t* active, Pass* pass) {
  cel_find_replace_state& s = file->find_replace;
  const int32_t last_sheet = int32_t(xls_sheet_count(file->workbook)) - 1;
  if (s.state == kWorkbookPassDone || s.state == kSheetPassDone) {
    if (!BeforeStart(s, &pass->to)) return false;
    pass->from = cel_find_position{s.state == kWorkbookPassDone ? 0 : pass->to.sheet, 0, 0};
    return true;
  }
  if (HasPosition(s.current)) {
    pass->from = s.current;
  } else {
    uint32_t column = 0, row = 0;
    xls_sheet_get_sel(active, &column, &row, nullptr, nullptr);
    pass->from = cel_find_position{xls_sheet_index(active), uint16_t(row), uint8_t(column)};
  }
  if (s.first_search == 0 && !Next(&pass->from)) {
    if ((s.flags & kThisSheet) != 0 || pass->from.sheet >= last_sheet) return false;
    pass->from = cel_find_position{pass->from.sheet + 1, 0, 0};
  }
  if (s.wrapped != 0) return BeforeStart(s, &pass->to);
  pass->to = LastCell((s.flags & kThisSheet) != 0 ? xls_sheet_index(active) : last_sheet);
  return true;
}

// The state after a scan that reached its end.
int32_t StateAtEnd(cel_find_replace_state* s) {
  const bool first_wrap = s->wrapped == 0;
  s->wrapped = 1;
  if ((s->flags & kThisSheet) != 0 && first_wrap) return kSheetPassDone;
  if ((s->flags & kWorkbook) != 0) return first_wrap ? kWorkbookPassDone : kFinished;
  return first_wrap ? kPaused : kFinished;
}

// A step that found nothing to scan: the first pass is over (with neither mode flag the state
// stays), or once the search has wrapped, the whole search: a search that began at a sheet's first
// cell has no second pass and finishes here.
void PassEnd(cel_find_replace_state* s, int32_t* state_out) {
  s->first_search = 0;
  if (s->wrapped != 0) {
    s->state = kFinished;
    if (state_out != nullptr) *state_out = kFinished;
  } else if ((s->flags & kWorkbook) != 0) {
    s->state = kWorkbookPassDone;
  } else if ((s->flags & kThisSheet) != 0) {
    s->state = kSheetPassDone;
  }
}

// The scan of one pass: status and where it stopped.
BrmResult Scan(cel_file* file, const Pass& pass, cel_cache_search_stop_t* stop, cel_find_position* at) {
  const cel_find_replace_state& s = file->find_replace;
  cel_find_replace_params_t params{};
  params.start_sheet = uint32_t(pass.from.sheet);
  params.start_row = pass.from.row;
  params.start_column = pass.from.column;
  params.end_sheet = uint32_t(pass.to.sheet);
  params.end_row = pass.to.row;
  params.end_column = pass.to.column;
  params.cell_limit = (s.flags & kCellLimit) != 0 ? s.cell_limit : 0;
  params.wanted = 1;
  params.options = s.options;
  xls_array matches{};
  cel_find_match_list_init(file->workbook, &matches);
  xls_apos_sheet last{nullptr, xls_apos{pass.to.row, pass.to.column}};
  const BrmResult rc = cel_find_with_flags(file->workbook, file->locale, s.search, &params, &last, stop, &matches);
  xls_array_free(&matches);
  if (rc != NO_ERROR) return rc;
  *at = cel_find_position{last.sheet != nullptr ? xls_sheet_index(last.sheet) : pass.to.sheet, last.pos.row,
                          last.pos.column};
  return NO_ERROR;
}

// The match's record: its listed sheet and the bounds of the single cell, worked out on its sheet.
BrmResult ReportMatch(cel_file* file, const cel_find_position& match, cel_cell_info* info) {
  if (info == nullptr || file->table == nullptr) return NO_ERROR;
  const int32_t listed = cel_workbook_to_listed(file, uint32_t(match.sheet));
  return cel_fill_cell_info(file, listed, match.column, match.row, info, false);
}

bool Listed(cel_file* file, int32_t sheet) {
  uint32_t index = 0;
  return cel_listed_to_workbook(file, cel_workbook_to_listed(file, uint32_t(sheet)), &index) == NO_ERROR;
}

// One find step. matched tells a step that found a cell; state out and info are written as the
// step's outcome allows.
BrmResult FindStep(cel_file* file, int32_t* state_out, cel_cell_info* info, bool* matched) {
  cel_find_replace_state& s = file->find_replace;
  *matched = false;
  for (;;) {
    if (s.search == nullptr) return generalErrNULLPointer;
    if (s.state == kFinished) {
      if (state_out != nullptr) *state_out = kFinished;
      return NO_ERROR;
    }
    xls_sheet_t* active = xls_get_active_sheet(file->workbook);
    Pass pass{};
    if (active == nullptr || !SetUpPass(file, active, &pass)) {
      PassEnd(&s, state_out);
      return NO_ERROR;
    }
    s.first_search = 0;
    if (!HasPosition(s.start)) s.start = pass.from;
    cel_cache_search_stop_t stop = cel_search_end;
    cel_find_position at{};
    const BrmResult rc = Scan(file, pass, &stop, &at);
    if (rc != NO_ERROR) return rc;
    s.current = at;
    // Sheets the interface does not number (macro sheets) are searched through, never reported.
    if (stop == cel_search_found && !Listed(file, at.sheet)) continue;
    s.state = stop == cel_search_found ? kMatch : stop == cel_search_limit ? kPaused : StateAtEnd(&s);
    const bool restart = stop == cel_search_end && (s.flags & (kThisSheet | kWorkbook)) == 0 && s.state == kPaused;
    if (restart) {
      // With neither mode flag the same call goes on into the second pass from the first sheet.
      s.current = cel_find_position{0, 0, 0};
      s.first_search = 1;
      continue;
    }
    if (state_out != nullptr) *state_out = s.state;
    if (s.state != kMatch) return NO_ERROR;
    *matched = true;
    return ReportMatch(file, at, info);
  }
}

// Scan parameters naming one cell.
cel_find_replace_params_t OneCell(const cel_find_position& cell, uint32_t options) {
  cel_find_replace_params_t params{};
  params.start_sheet = params.end_sheet = uint32_t(cell.sheet);
  params.start_row = params.end_row = cell.row;
  params.start_column = params.end_column = cell.column;
  params.options = options;
  return params;
}

// Replaces the cell's text on its own sheet through the cell-edit command; the cell stays selected
// there and the active sheet is put back. False when the cell was skipped (locked, or any failure).
bool ReplaceCell(cel_file* file, const cel_find_position& cell) {
  const cel_find_replace_state& s = file->find_replace;
  cel_sheet_switch active(file);
  xls_sheet_t* sheet = xls_sheet_handle(file->workbook, cell.sheet);
  if (active.to(sheet) != NO_ERROR) return false;
  if (xls_is_sheet_protected(sheet) && xls_cell_locked(sheet, cell.column, cell.row)) return false;
  const cel_find_replace_params_t params = OneCell(cell, s.options);
  uint16_t* text = nullptr;
  static const uint16_t kEmpty[] = {0};
  if (cel_find_get_merged_replace_string(file->workbook, file->locale, s.search, s.replace != nullptr ? s.replace : kEmpty,
                                         &params, &text) != NO_ERROR) {
    return false;
  }
  BrmResult rc = xls_sheet_set_sel(sheet, cell.column, cell.row, cell.column, cell.row);
  if (rc == NO_ERROR) rc = xls_do_edit_cell(file->cmd, text, ucs2_len(text), nullptr);
  std::free(text);
  return rc == NO_ERROR;
}

// The current position, or the active cell before the first scan.
cel_find_position CurrentOrActive(cel_file* file) {
  const cel_find_replace_state& s = file->find_replace;
  if (HasPosition(s.current)) return s.current;
  xls_sheet_t* active = xls_get_active_sheet(file->workbook);
  uint32_t column = 0, row = 0;
  xls_sheet_get_sel(active, &column, &row, nullptr, nullptr);
  return cel_find_position{xls_sheet_index(active), uint16_t(row), uint8_t(column)};
}

bool StillMatches(cel_file* file, const cel_find_position& cell) {
  const cel_find_replace_state& s = file->find_replace;
  const cel_find_replace_params_t params = OneCell(cell, s.options);
  bool matches = false;
  return cel_find_cell_matches(file->workbook, file->locale, s.search, &params, &matches) == NO_ERROR && matches;
}

}  // namespace

void cel_find_release(cel_file* file) {
  FreeSearch(&file->find_replace);
  std::free(file->find.text);
  std::free(file->find.found);
  const DRGBValue highlight = file->find.highlight;
  file->find = cel_find_record{};
  file->find.highlight = highlight;
}

extern "C" {

cel_result cel_find_set_find_replace_parameters(cel_file* file, const uint16_t* search, const uint16_t* replace,
                                                uint32_t options) {
  cel_call_scope call(file);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  cel_find_replace_state& s = file->find_replace;
  std::free(s.search);
  std::free(s.replace);
  s.search = search != nullptr ? ucs2_dup(search) : nullptr;
  s.replace = replace != nullptr ? ucs2_dup(replace) : nullptr;
  s.options = options;
  if ((search != nullptr && s.search == nullptr) || (replace != nullptr && s.replace == nullptr)) {
    return generalErrMemoryError;
  }
  return NO_ERROR;
}

cel_result cel_find_initialize_find_replace(cel_file* file, int32_t sheet, int32_t row, int32_t column, uint32_t flags,
                                            uint32_t cell_limit) {
  cel_call_scope call(file);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  uint32_t index = 0;
  if (cel_listed_to_workbook(file, sheet, &index) != NO_ERROR) return generalErrInvalidParameter;
  // A position outside the sheet would be cut to 16 and 8 bits and start somewhere else.
  if (!cel_valid_row(row) || !cel_valid_column(column)) return generalErrInvalidParameter;
  cel_find_replace_state& s = file->find_replace;
  s.flags = flags;
  s.cell_limit = cell_limit;
  s.start = s.current = cel_find_position{int32_t(index), uint16_t(row), uint8_t(column)};
  s.first_search = 1;
  s.replaced = 0;
  return NO_ERROR;
}

cel_result cel_find_end_find_replace(cel_file* file) {
  cel_call_scope call(file);
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  FreeSearch(&file->find_replace);
  return NO_ERROR;
}

cel_result cel_find_find_next(cel_file* file, int32_t* state, cel_cell_info* info) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  bool matched = false;
  return FindStep(file, state, info, &matched);
}

cel_result cel_find_replace(cel_file* file, int32_t* state, cel_cell_info* info) {
  {
    cel_call_scope call(file, true);
    if (file == nullptr) return generalErrNULLPointer;
    if (file->workbook == nullptr) return kCelNoDocument;
    if (cel_edits_locked(file)) return kCelLockedContent;
    if (file->find_replace.search == nullptr) return generalErrNULLPointer;
    const cel_find_position cell = CurrentOrActive(file);
    if (cell.sheet >= 0 && StillMatches(file, cell)) ReplaceCell(file, cell);
  }
  return cel_find_find_next(file, state, info);
}

cel_result cel_find_do_replace_all(cel_file* file, int32_t* state, uint32_t* count) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (cel_edits_locked(file)) return kCelLockedContent;
  cel_find_replace_state& s = file->find_replace;
  while (s.state != kFinished) {
    int32_t step_state = -1;
    bool matched = false;
    const BrmResult rc = FindStep(file, &step_state, nullptr, &matched);
    if (rc != NO_ERROR) return rc;
    if (!matched) break;
    // Only an edit that took counts: a locked cell or a failed edit is skipped.
    if (ReplaceCell(file, s.current)) ++s.replaced;
  }
  if (state != nullptr) *state = s.state;
  if (count != nullptr) *count = s.replaced;
  return NO_ERROR;
}

cel_result cel_set_highlight_color(cel_file* file, const uint8_t* rgb) {
  cel_call_scope call(file);
  if (file == nullptr || rgb == nullptr) return generalErrNULLPointer;
  for (DRGBValue* colour : {&file->find.highlight, &file->selection_colour}) {
    colour->red = rgb[0];
    colour->green = rgb[1];
    colour->blue = rgb[2];
  }
  file->selection_colour_set = 1;
  return NO_ERROR;
}

}  // extern "C"
