// Cell comments of a worksheet: each is a text-box shape in the sheet's drawing (MSODRAWING), its
// object (OBJ), its text (TXO with CONTINUE records) and a NOTE record that binds the object to the
// cell. The NOTE records lie behind every drawing record, ordered by row and column. Listing,
// reading, adding and removing comments, moving them when rows or columns come or go, and the
// largest object id in use. Walks start at the end of the cell table, step over embedded chart
// substreams and stop at WINDOW2 or EOF.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/util/XlsArray.h"

// A comment read for the caller, who frees it with xls_note_free.
struct xls_note_t {
  uint16_t row;
  uint16_t column;
  uint16_t object_id;
  uint16_t* text;    // NUL-terminated, from the C allocator
  uint16_t* author;  // NUL-terminated, from the C allocator; empty when the NOTE names none
};

// An element of a comment list: the cell, then zeros.
struct xls_note_entry_t {
  uint32_t column;
  uint32_t row;
  uint8_t reserved[16];
};

constexpr uint16_t kNoteTextChunk = 8222 / 2;  // characters of one text CONTINUE record

void xls_note_free(xls_note_t* note);

// Appends every NOTE's column and row to out (elements xls_note_entry_t).
BrmResult cel_xls_NOTE_collect(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t start, xls_array* out);
BrmResult cel_xls_NOTE_exists(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t start, uint32_t column,
                              uint32_t row, bool* exists);
// The cell's comment, or null with 0 when it has none.
BrmResult cel_xls_NOTE_get_text(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t start, uint32_t column,
                                uint32_t row, xls_note_t** out);
// The text of the comment object with that id: empty for a text of length 0, null with 0 when the
// comment's records do not have the expected shape.
BrmResult get_note_object_text(const xls_pool* pool, brm_io* io, uint32_t start, uint16_t object_id, uint16_t** out);
// The largest OBJ id from the end of the cell table to EOF, 0 when there is none.
BrmResult cel_xls_get_next_biff_obj_id(const xls_pool* pool, uint8_t* buffer, brm_io* io, uint32_t index_position,
                                       uint16_t* id);
// Inserts the comment's OBJ, client text box, TXO and text records at *position (right after its
// shape) and its NOTE at its place further on; *position moves past the text records.
BrmResult cel_xls_insert_note_text(brm_io* io, uint8_t* buffer, uint32_t column, uint32_t row, uint16_t object_id,
                                   const uint16_t* text, uint32_t length, uint32_t* position,
                                   xls_shift_callback shift, void* context);
// Gives the cell's NOTE the author (NUL-terminated; null or empty: none), its other fields kept. A cell
// without a NOTE, or an author longer than a record holds (4,106 characters): generalErrInvalidParameter.
BrmResult xls_NOTE_set_author(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position,
                              uint32_t column, uint32_t row, const uint16_t* author, xls_shift_callback shift,
                              void* context);
// Removes the comment of the cell with its drawing parts; a comment whose drawing parts are not found
// stays, with 0.
BrmResult xls_NOTE_delete_note(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position,
                               uint32_t column, uint32_t row, xls_shift_callback shift, void* context);
// Removes the drawing parts (shape, OBJ, client text box, TXO and text) of the comment object with
// that id, found between start and the NOTE's position; net gets the stream's size change.
BrmResult remove_note_drawing(const xls_pool* pool, brm_io* io, uint32_t start, uint32_t note_position,
                              uint16_t object_id, int32_t* net, bool* found, xls_shift_callback shift,
                              void* context);
// Moves the comments at or after first by count rows (rows true) or columns; with a negative count
// the comments of the deleted run go.
BrmResult xls_NOTE_insdel_colrow(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position,
                                 bool rows, uint32_t first, int32_t count, xls_shift_callback shift, void* context);
// After the rows of a range were sorted: order[i], for i from 0 to last row - first row, is the old row
// now at first row + i. Every comment inside the range moves to first row + i where order[i] is its
// old row (the first such i), or to the first row when the order does not hold it.
BrmResult xls_NOTE_reorder_rows(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position,
                                const cell_rect_t& range, const uint16_t* order);
// 0x07371716 when inserting count rows or columns at first would push a comment off the sheet.
BrmResult xls_NOTE_check_insert(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position, bool rows,
                                uint32_t first, uint32_t count);
