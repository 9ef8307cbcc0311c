// Cell comments through the C interface: setting and deleting one as a command, a comment's text
// read in pieces, and where the comment marks go. A comment on a merged range belongs to the range's top-left cell, so every reference is
// widened to its merged range first.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetComments.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/view/CELTable.h"
#include "cellarium-engine/view/MergedRanges.h"

namespace {

constexpr BrmResult kNoComment = 0x07371753;

bool ShowsChart(const cel_file* file) { return file->table != nullptr && file->table->is_displaying_chart(); }

// The checks the reading entry points share, then the listed sheet made active for the call.
BrmResult EnterSheet(cel_file* file, int32_t listed, cel_sheet_switch* active) {
  if (file->workbook == nullptr) return kCelNoDocument;
  if (ShowsChart(file)) return generalErrInvalidParameter;
  xls_sheet_t* sheet = cel_listed_sheet(file, listed);
  if (sheet == nullptr) return generalErrInvalidParameter;
  return active->to(sheet);
}

// The top-left cell of the merged range a reference lies in.
cell_rect_t Widened(xls_sheet_t* sheet, const cel_cell_reference& cell) {
  return cel_widen_to_merged(sheet, cell_rect_t{cell.row, cell.column, cell.row, cell.column});
}

// The steps setting and deleting share, after the per-call state: the active sheet, the protection
// of objects (before the reference is looked at), and the reference widened to its merged range.
BrmResult EnterEdit(cel_file* file, const cel_cell_reference& cell, xls_sheet_t** sheet, cell_t* top_left) {
  if (cel_edits_locked(file)) return kCelLockedContent;
  *sheet = xls_get_active_sheet(file->workbook);
  if (*sheet == nullptr) return generalErrInvalidParameter;
  if (xls_is_sheet_protected(*sheet) && !xls_is_action_permitted(*sheet, kProtectObjects)) return kCelNotPermitted;
  if (!cel_valid_column(cell.column) || !cel_valid_row(cell.row)) return generalErrInvalidParameter;
  const cell_rect_t range = Widened(*sheet, cell);
  *top_left = cell_t{range.first_row, range.first_column};
  return NO_ERROR;
}

// Runs a comment command for the top-left cell of the reference's merged range on the active sheet.
template <typename Command>
cel_result EditComment(cel_file* file, const cel_cell_reference& cell, Command command) {
  cel_call_scope call(file, true);
  xls_sheet_t* sheet = nullptr;
  cell_t top_left{};
  const BrmResult rc = EnterEdit(file, cell, &sheet, &top_left);
  if (rc != NO_ERROR) return rc;
  return command(sheet, top_left);
}

struct NoteHolder {
  xls_note_t* note = nullptr;
  ~NoteHolder() { xls_note_free(note); }
};

struct NoteList {
  xls_array list{};
  bool caller_frees = false;
  ~NoteList() {
    if (caller_frees) xls_array_free(&list);
  }
};

}  // namespace

extern "C" {

cel_result cel_set_comment(cel_file* file, const cel_cell_reference* cell, const uint16_t* text, int32_t length) {
  if (file == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  if (ShowsChart(file)) return generalErrInvalidParameter;
  if (cell == nullptr || (text == nullptr && length > 0)) return generalErrNULLPointer;
  if (length < 0) return generalErrInvalidParameter;
  std::u16string copy;
  try {
    if (length > 0) copy.assign(reinterpret_cast<const char16_t*>(text), size_t(length));
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
  return EditComment(file, *cell, [&](xls_sheet_t* sheet, cell_t top_left) {
    return xls_do_set_cell_comment(file->cmd, sheet, top_left, reinterpret_cast<const uint16_t*>(copy.c_str()),
                                   uint32_t(copy.size()));
  });
}

cel_result cel_delete_comment(cel_file* file, const cel_cell_reference* cell) {
  if (file == nullptr || cell == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  if (ShowsChart(file)) return generalErrInvalidParameter;
  return EditComment(file, *cell, [&](xls_sheet_t* sheet, cell_t top_left) {
    return xls_do_delete_cell_comment(file->cmd, sheet, top_left);
  });
}

cel_result cel_get_comment(cel_file* file, int32_t sheet, const cel_cell_reference* cell, uint16_t* buffer,
                           uint32_t capacity, uint32_t start, int32_t* length) {
  cel_call_scope call(file, true);
  if (file == nullptr || cell == nullptr) return generalErrNULLPointer;
  cel_sheet_switch active(file);
  BrmResult rc = EnterSheet(file, sheet, &active);
  if (rc != NO_ERROR) return rc;
  if (!cel_valid_column(cell->column) || !cel_valid_row(cell->row)) return generalErrInvalidParameter;
  xls_sheet_t* current = xls_get_active_sheet(file->workbook);
  const cell_rect_t range = Widened(current, *cell);
  NoteHolder held;
  rc = cel_xls_get_note_text(current, uint32_t(range.first_column), uint32_t(range.first_row), &held.note);
  if (rc != NO_ERROR) return rc;
  const uint32_t text_length = held.note != nullptr ? ucs2_len(held.note->text) : 0;
  if (text_length == 0) {
    // A buffer of no capacity has no room even for the empty text.
    if (buffer != nullptr && capacity >= 1) buffer[0] = 0;
    if (length != nullptr) *length = 1;
    return kNoComment;
  }
  const uint32_t n = text_length + 1;
  if (length != nullptr) *length = int32_t(n);
  if (buffer == nullptr) return NO_ERROR;
  if (start >= n) return generalErrInvalidParameter;
  const uint32_t copied = std::min(n - start, capacity);
  std::memcpy(buffer, held.note->text + start, size_t(copied) * sizeof(uint16_t));
  return NO_ERROR;
}

cel_result cel_get_comment_marks_rects(cel_file* file, int32_t sheet, cel_cell_info** marks, int32_t* count) {
  cel_call_scope call(file, true);
  if (file == nullptr || marks == nullptr || count == nullptr) return generalErrNULLPointer;
  cel_sheet_switch active(file);
  BrmResult rc = EnterSheet(file, sheet, &active);
  if (rc != NO_ERROR) return rc;
  xls_sheet_t* current = xls_get_active_sheet(file->workbook);
  NoteList notes;
  if ((rc = xls_get_notes(current, &notes.list, &notes.caller_frees)) != NO_ERROR) return rc;
  *marks = nullptr;
  *count = 0;
  if (notes.list.count == 0) return NO_ERROR;
  auto* resized = static_cast<cel_cell_info*>(std::realloc(file->marks, notes.list.count * sizeof(cel_cell_info)));
  if (resized == nullptr) return generalErrMemoryError;
  file->marks = resized;
  file->marks_count = notes.list.count;
  for (uint32_t i = 0; i < notes.list.count; ++i) {
    const auto* entry = static_cast<const xls_note_entry_t*>(xls_array_access(&notes.list, i));
    const cell_rect_t range = Widened(current, cel_cell_reference{int32_t(entry->column), int32_t(entry->row)});
    cel_cell_info& mark = file->marks[i];
    mark = cel_cell_info{};
    mark.sheet = sheet;
    mark.column = range.first_column;
    mark.row = range.first_row;
    if (file->table != nullptr) cel_range_bounds(file, range, &mark.x, &mark.y, &mark.width, &mark.height);
  }
  *marks = file->marks;
  *count = int32_t(file->marks_count);
  return NO_ERROR;
}

}  // extern "C"
