/*
 * Lists, reads, sets, deletes and reorders cell comments, choosing the path by the kind of sheet.
 * XML sheets go to the cached model; binary sheets pass a check, make their workbook current and
 * then work on the record stream. Readers share ReadNotes, which finds the end of the cell table
 * and starts there. Edits pass CheckEdit first and hand xls_shift_stream_positions to the record
 * functions, so that offsets held by the model follow bytes that move. Replacing a comment is a
 * deletion followed by an insertion, with the author carried across.
 */
#include "cellarium-engine/model/XlsSheetComments.h"

#include <vector>

#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/model/Drawing.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx-model/CommentsMerged.h"

namespace {

constexpr BrmResult kNotWorksheet = 0x0737171A;
// Highest zero-based row and column of a binary sheet, so both values are themselves valid: 65,536
// rows by 256 columns.
constexpr uint32_t kLastRow = 65535;
constexpr uint32_t kLastColumn = 255;

// The index offset is where the search for the end of the cell table begins; without one there is
// nowhere to look for comments.
bool IsWorksheet(const xls_sheet_t* sheet) { return sheet->type == 0 && sheet->index_offset != 0; }

// Guards the binary path only. The public functions send XML sheets to the cached model before
// they get here, so generalErrNotImplemented is a backstop.
BrmResult CheckSheet(xls_sheet_t* sheet) {
  if (sheet == nullptr || sheet->workbook == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return generalErrNotImplemented;
  return NO_ERROR;
}

// Comments follow the cell table.
BrmResult NotesStart(xls_sheet_t* sheet, uint32_t* start) {
  return find_cell_table_end(sheet->workbook->stream, sheet->index_offset, start);
}

// An edit is refused while the workbook holds cells a save could only copy unchanged.
BrmResult CheckEdit(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  // This check has to come first, because the ones after it read through sheet and its workbook.
  BrmResult rc = CheckSheet(sheet);
  if (rc != NO_ERROR) return rc;
  if (xls_has_unsupported_cells(sheet->workbook)) return kCellErrUnsupportedCells;
  if (!IsWorksheet(sheet)) return kNotWorksheet;
  return column > kLastColumn || row > kLastRow ? generalErrInvalidParameter : NO_ERROR;
}

// Needs a sheet that passed CheckEdit, since nothing is tested here. The callback and wb travel
// together: the callback gets the workbook whose stored offsets it adjusts.
BrmResult DeleteNote(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  xls_file* wb = sheet->workbook;
  return xls_NOTE_delete_note(&wb->pool, wb->stream, wb->record2, sheet->index_offset, column, row,
                              xls_shift_stream_positions, wb);
}

BrmResult SetAuthor(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* author) {
  xls_file* wb = sheet->workbook;
  return xls_NOTE_set_author(&wb->pool, wb->stream, wb->record2, sheet->index_offset, column, row, author,
                             xls_shift_stream_positions, wb);
}

// The author of the cell's comment (empty when it names none or there is no comment).
BrmResult NoteAuthor(xls_sheet_t* sheet, uint32_t column, uint32_t row, std::vector<uint16_t>* author) {
  xls_note_t* note = nullptr;
  const BrmResult rc = cel_xls_get_note_text(sheet, column, row, &note);
  // Cleared even when the read failed, so the vector holds at least the terminator and nothing
  // stale.
  author->clear();
  for (const uint16_t* c = note != nullptr ? note->author : nullptr; c != nullptr && *c != 0; ++c) {
    author->push_back(*c);
  }
  // The terminator is part of the size: a three-letter author gives 4 and no author gives 1, which
  // is why xls_set_cell_comment tests for more than 1.
  author->push_back(0);
  xls_note_free(note);
  return rc;
}

// The comment's shape joins the sheet's drawing, its text and NOTE follow the shape, and the
// workbook's drawing group counts the shape.
BrmResult AddComment(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* text, uint32_t length) {
  xls_file* wb = sheet->workbook;
  uint16_t last_id = 0;
  BrmResult rc = cel_xls_get_next_biff_obj_id(&wb->pool, wb->record2, wb->stream, sheet->index_offset, &last_id);
  if (rc != NO_ERROR) return rc;
  // The new comment takes last_id + 1, which would wrap to 0 in 16 bits after 0xFFFF.
  if (last_id == 0xFFFF) return generalErrInvalidParameter;
  // One position runs through the whole insertion: it starts behind the cell table, the drawing
  // step may move it, and the text is inserted where that step left it.
  uint32_t position = 0;
  if ((rc = NotesStart(sheet, &position)) != NO_ERROR) return rc;
  uint32_t shape_id = 0, drawing = 0;
  bool created = false;
  // Row comes before column here, unlike in cel_xls_insert_note_text below. The casts lose
  // nothing, because CheckEdit has already limited both values.
  rc = cel_xls_update_or_insert_sheet_drawing_group(&wb->pool, wb->stream, wb->record2, static_cast<uint16_t>(row),
                                                    static_cast<uint16_t>(column), &shape_id, &created, &position,
                                                    &drawing, xls_shift_stream_positions, wb);
  if (rc != NO_ERROR) return rc;
  uint32_t drawing_id = 0;
  if ((rc = cel_xls_get_drawing_group_id_from_offset(wb->stream, 0, drawing, &drawing_id)) != NO_ERROR) return rc;
  rc = cel_xls_insert_note_text(wb->stream, wb->record2, column, row, static_cast<uint16_t>(last_id + 1), text,
                                length, &position, xls_shift_stream_positions, wb);
  if (rc != NO_ERROR) return rc;
  // Keeps the lowest position, with 0 meaning none yet: a stored 9000 becomes 8500 for a comment
  // at 8500 but stays for one at 9500.
  if (sheet->note_offset == 0 || sheet->note_offset > position) sheet->note_offset = position;
  // Comes last because it needs the shape id, the created flag and the drawing id that the earlier
  // steps produced.
  return cel_xls_insert_or_update_document_drawing_group(&wb->pool, wb->stream, shape_id, created, drawing_id,
                                                         xls_shift_stream_positions, wb);
}

// Runs a reader of the sheet's comments from where they start; a sheet without a cell table has none.
template <typename Read>
BrmResult ReadNotes(xls_sheet_t* sheet, const void* out, Read read) {
  BrmResult rc = CheckSheet(sheet);
  if (rc != NO_ERROR) return rc;
  // The pointer is passed in only for this test; the reader itself captures it.
  if (out == nullptr) return generalErrNULLPointer;
  // Succeeds without running the reader, so callers must set their result to empty before calling.
  if (!IsWorksheet(sheet)) return NO_ERROR;
  current_wb_scope scope(sheet->workbook);
  uint32_t start = 0;
  if ((rc = NotesStart(sheet, &start)) != NO_ERROR) return rc;
  return read(sheet->workbook, start);
}

}  // namespace

BrmResult xls_get_notes(xls_sheet_t* sheet, xls_array* out, bool* caller_frees) {
  // Tested ahead of ReadNotes because both outputs are written before it runs.
  if (out == nullptr || caller_frees == nullptr || sheet == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(sheet)) return cel_sheet_get_comments(sheet, out, caller_frees);
  *out = xls_array{};
  *caller_frees = true;
  return ReadNotes(sheet, out, [&](xls_file* wb, uint32_t start) {
    // The list points at the allocator inside the workbook, so it has to be freed while the
    // workbook still exists.
    out->memory = &wb->pool.mem;
    out->element_size = sizeof(xls_note_entry_t);
    out->step = 10;
    return cel_xls_NOTE_collect(&wb->pool, wb->stream, wb->record2, start, out);
  });
}

// A null result with NO_ERROR means the cell has no comment, or the sheet is not a worksheet; a
// null out on a binary sheet is refused by ReadNotes.
BrmResult cel_xls_get_note_text(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_note_t** out) {
  if (xls_is_xlx(sheet)) return cel_sheet_get_comment(sheet, column, row, out);
  if (out != nullptr) *out = nullptr;
  return ReadNotes(sheet, out, [&](xls_file* wb, uint32_t start) {
    return cel_xls_NOTE_get_text(&wb->pool, wb->stream, wb->record2, start, column, row, out);
  });
}

BrmResult cel_xls_cell_has_note(xls_sheet_t* sheet, uint32_t column, uint32_t row, bool* has_note) {
  if (xls_is_xlx(sheet)) return cel_sheet_has_comment(sheet, column, row, has_note);
  if (has_note != nullptr) *has_note = false;
  return ReadNotes(sheet, has_note, [&](xls_file* wb, uint32_t start) {
    return cel_xls_NOTE_exists(&wb->pool, wb->stream, wb->record2, start, column, row, has_note);
  });
}

// On a binary sheet the order is: validate, save the old author, delete the old comment, make sure
// the cell exists, insert the new comment, restore the author. The deletion comes first because
// AddComment always inserts and never looks for a comment already there.
BrmResult xls_set_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* text,
                               uint32_t length) {
  if (xls_is_xlx(sheet)) return cel_set_cell_comment(sheet, column, row, text, length);
  BrmResult rc = CheckEdit(sheet, column, row);
  if (rc != NO_ERROR) return rc;
  // A null text with length 0 is accepted and makes an empty comment.
  if (text == nullptr && length != 0) return generalErrNULLPointer;
  if (length > 0xFFFF) return generalErrInvalidParameter;
  current_wb_scope scope(sheet->workbook);
  bool had = false;
  if ((rc = cel_xls_cell_has_note(sheet, column, row, &had)) != NO_ERROR) return rc;
  // A replacement keeps the author of the comment it replaces.
  std::vector<uint16_t> author;
  // Runs before the deletion, so a failure to read the author leaves the old comment in place.
  if (had && (rc = NoteAuthor(sheet, column, row, &author)) != NO_ERROR) return rc;
  if (had && DeleteNote(sheet, column, row) != NO_ERROR && (rc = DeleteNote(sheet, column, row)) != NO_ERROR) {
    return rc;
  }
  // A comment belongs to a cell: an empty one is made where there is none.
  xls_write_cell_info info{};
  if ((rc = xls_write_cell(sheet, column, row, &info, nullptr)) != NO_ERROR) return rc;
  rc = AddComment(sheet, column, row, text, length);
  if (rc == NO_ERROR && author.size() > 1) rc = SetAuthor(sheet, column, row, author.data());
  // The result of this cleanup is dropped on purpose: the caller gets the error that stopped the
  // insertion.
  if (rc != NO_ERROR) DeleteNote(sheet, column, row);
  return rc;
}

// Coordinates outside the binary grid are refused by CheckEdit, before any search for a comment.
BrmResult xls_delete_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  if (xls_is_xlx(sheet)) return cel_delete_cell_comment(sheet, column, row);
  BrmResult rc = CheckEdit(sheet, column, row);
  if (rc != NO_ERROR) return rc;
  current_wb_scope scope(sheet->workbook);
  return DeleteNote(sheet, column, row);
}

BrmResult xls_set_cell_comment_author(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* author) {
  if (xls_is_xlx(sheet)) return cel_set_cell_comment_author(sheet, column, row, author);
  BrmResult rc = CheckEdit(sheet, column, row);
  if (rc != NO_ERROR) return rc;
  current_wb_scope scope(sheet->workbook);
  return SetAuthor(sheet, column, row, author);
}

BrmResult xls_notes_reorderable(xls_sheet_t* sheet, const xls_orange* range, const uint16_t* order) {
  if (sheet == nullptr || range == nullptr || order == nullptr) return generalErrNULLPointer;
  if (range->last_row < range->first_row || range->last_column < range->first_column) return generalErrUnknownError;
  // A binary sheet has passed all that is tested here, and its order entries are not looked at;
  // xls_reorder_notes checks those itself.
  if (!xls_is_xlx(sheet)) return NO_ERROR;
  // The cached model takes 32-bit rows, so the entries are widened into a copy. Rows 4 to 6 read
  // three entries, and order must hold that many.
  const std::vector<uint32_t> rows(order, order + (uint32_t(range->last_row) - range->first_row + 1));
  return cel_comments_reorderable(sheet, range, rows.data());
}

BrmResult xls_reorder_notes(xls_sheet_t* sheet, const xls_orange* range, const uint16_t* order) {
  if (sheet == nullptr || range == nullptr || order == nullptr) return generalErrNULLPointer;
  if (range->last_row < range->first_row || range->last_column < range->first_column) return generalErrUnknownError;
  if (xls_is_xlx(sheet)) {
    const std::vector<uint32_t> rows(order, order + (uint32_t(range->last_row) - range->first_row + 1));
    return cel_reorder_comments(sheet, range, rows.data());
  }
  BrmResult rc = CheckSheet(sheet);
  if (rc != NO_ERROR) return rc;
  // The whole order is checked before the stream is touched. For rows 4 to 6, {6, 4, 5} passes
  // while {4, 5, 7} is refused at its last entry.
  for (uint32_t i = 0; i <= uint32_t(range->last_row) - range->first_row; ++i) {
    if (order[i] < range->first_row || order[i] > range->last_row) return generalErrUnknownError;
  }
  // Stands after the order check, so a bad order is reported even for a sheet that can have no
  // comments.
  if (!IsWorksheet(sheet)) return NO_ERROR;
  xls_file* wb = sheet->workbook;
  current_wb_scope scope(wb);
  // Filled by position, row before column for each corner.
  const cell_rect_t rect{range->first_row, range->first_column, range->last_row, range->last_column};
  return xls_NOTE_reorder_rows(&wb->pool, wb->stream, wb->record2, sheet->index_offset, rect, order);
}
