// Cell comments and merged ranges of a sheet of a cached workbook: the twins of the workbook store's
// comment and merged-range operations, over the lists the package reader fills and the package
// writer turns back into parts.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/NoteRecords.h"
#include "cellarium-engine/cells/SheetView.h"
#include "cellarium-engine/util/XlsSimpleArray.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"

// Sets the cell's comment to the text (length characters), replacing one it had; a cell that does
// not exist is created empty, so that every comment sits on a cell.
BrmResult cel_set_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* text,
                               uint32_t length);
// Removes the cell's comment and its text; a cell without one is left alone.
BrmResult cel_delete_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row);
// Gives the cell's comment a copy of the author (null or empty: none); generalErrInvalidParameter
// when the cell has no comment.
BrmResult cel_set_cell_comment_author(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* author);
// Whether the sheet's notes may change, asked of the package before comments are set, deleted or
// moved: its code when their drawing could not take the change without losing other shapes.
BrmResult cel_sheet_notes_editable(cel_sheet_cache_t* sheet);
// Whether a comment with a text sits at the position.
BrmResult cel_sheet_has_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, bool* has_comment);
// The comment at the position as a new note (xls_note_free), or null when there is none.
BrmResult cel_sheet_get_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_note_t** out);
// The positions of the sheet's comments as xls_note_entry_t elements, the caller's to free, as the
// workbook store hands them out.
BrmResult cel_sheet_get_comments(xls_sheet_t* sheet, xls_array* out, bool* caller_frees);
// After the rows of a range were sorted, order[j] is the old row that now stands at first row + j:
// every comment inside the range moves with its row. 0x073700FF for a reversed range or an order
// entry outside the range's rows; the sheet's notes_editable code, with nothing moved, when a comment
// would change its row on a sheet whose notes cannot change.
BrmResult cel_reorder_comments(xls_sheet_t* sheet, const xls_orange* range, const uint32_t* order);
// What cel_reorder_comments would answer, moving nothing.
BrmResult cel_comments_reorderable(xls_sheet_t* sheet, const xls_orange* range, const uint32_t* order);
// The comment list itself (cel_comment_t), for the package writer.
xls_array* cel_cache_comments(xls_sheet_t* sheet);

// The sheet's merged ranges (cell_rect_t) appended to out.
BrmResult cel_sheet_merged_cells(xls_sheet_t* sheet, xls_simple_array* out);
// The merged-range list itself (cell_rect_t), for the package writer.
xls_array* cel_cache_merged_cells(xls_sheet_t* sheet);
