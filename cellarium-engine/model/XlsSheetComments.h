// Cell comments of a binary workbook's worksheets: listing them, reading one, setting, replacing and
// deleting one. The record work is the comment records' (biff/NoteRecords.h) and the drawing
// writer's; these put the pieces together and keep the model's stream positions right. Office Open
// XML sheets are served by the cached model (xlsx-model/CommentsMerged.h).
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/NoteRecords.h"
#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/model/XlsModel.h"

// The sheet's comments as xls_note_entry_t elements (24 bytes, step 10, the workbook's memory);
// *caller_frees is set: the list is the caller's (xls_array_free).
BrmResult xls_get_notes(xls_sheet_t* sheet, xls_array* out, bool* caller_frees);
// The comment of a cell with its text and author (xls_note_free), or null when it has none.
BrmResult cel_xls_get_note_text(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_note_t** out);
BrmResult cel_xls_cell_has_note(xls_sheet_t* sheet, uint32_t column, uint32_t row, bool* has_note);
// Sets the cell's comment to the text (length characters), replacing one it had, whose author it
// keeps; a cell that does not exist is created empty. A failure removes what the call added.
BrmResult xls_set_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* text,
                               uint32_t length);
// Removes the cell's comment; a cell without one is left alone.
BrmResult xls_delete_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row);
// Gives the cell's comment an author (copied; null or empty: none), as an undo puts a comment back.
// A cell without a comment: generalErrInvalidParameter (binary sheets: also an author longer than
// 4,106 characters).
BrmResult xls_set_cell_comment_author(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* author);
// Moves the comments of the range's rows after a sort: order[i] (last row - first row + 1 entries) is
// the old row now at first row + i. A range with a corner out of order, or an entry outside its
// rows, gives generalErrUnknownError before anything changes.
// An XML sheet whose notes cannot change refuses, with nothing moved, when a comment would change its
// row (the sheet's code).
BrmResult xls_reorder_notes(xls_sheet_t* sheet, const xls_orange* range, const uint16_t* order);
// What xls_reorder_notes would answer about a sheet's notes, moving nothing (binary sheets: always
// NO_ERROR for a range in order).
BrmResult xls_notes_reorderable(xls_sheet_t* sheet, const xls_orange* range, const uint16_t* order);
