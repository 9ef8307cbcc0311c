/*
 * Keeps a cached sheet's comments and merged ranges in two lists of its record, and edits, reads
 * and reorders them there. Edits to a single comment pass CheckEdit first, and setting, deleting
 * or moving comments also asks the package's notes_editable callback before the list changes.
 * Comments are found by a linear scan on column and row; readers skip entries without a text,
 * while edits see them too. The list owns the text and author of its entries, and readers get
 * copies. Sorting moves comments by rewriting their rows, with a dry run that shares the same
 * checks.
 */
#include "cellarium-engine/xlsx-model/CommentsMerged.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"

namespace {

constexpr BrmResult kNotWorksheet = 0x0737171A;
constexpr BrmResult kBadOrder = 0x073700FF;
// The highest zero-based row and column of a BIFF8 sheet, which has 65536 rows and 256 columns.
// Positions within them fit the 16-bit fields of a note.
constexpr uint32_t kLastRow = 65535;
constexpr uint32_t kLastColumn = 255;

// The pointer leads into the list's storage; fetch it again after an insert or a removal.
cel_comment_t* CommentAt(cel_sheet_cache_t* sheet, uint32_t k) { return cel_at<cel_comment_t>(&sheet->comments, k); }

// The first comment at the position with a text, or -1.
int64_t Find(cel_sheet_cache_t* sheet, uint32_t column, uint32_t row, bool with_text) {
  for (uint32_t k = 0; k < sheet->comments.count; ++k) {
    const cel_comment_t* c = CommentAt(sheet, k);
    // The signed 64-bit result holds every 32-bit index and still leaves -1 for no match.
    if (c->column == column && c->row == row && (!with_text || c->text != nullptr)) return k;
  }
  return -1;
}

// The common gate of the single-comment edits. Unsupported cells anywhere in the model block the
// edit, not only those on this sheet, and only sheets of type 0 take comments.
BrmResult CheckEdit(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  if (sheet == nullptr) return generalErrNULLPointer;
  cel_wb_cache_t* model = cel_sheet_model(cel_sheet_cast(sheet));
  if (model == nullptr) return generalErrNULLPointer;
  if (model->unsupported.count != 0) return kCellErrUnsupportedCells;
  if (cel_sheet_cast(sheet)->type != 0) return kNotWorksheet;
  return column > kLastColumn || row > kLastRow ? generalErrInvalidParameter : NO_ERROR;
}


uint16_t* CopyText(const uint16_t* text, uint32_t length) {
  // The length is widened before 1 is added, so the largest 32-bit length can't wrap to a
  // zero-sized block.
  auto* copy = static_cast<uint16_t*>(std::malloc((size_t{length} + 1) * sizeof(uint16_t)));
  if (copy == nullptr) return nullptr;
  // A null text is allowed with length 0 and gives an allocated empty text; the test keeps the
  // null away from memcpy.
  if (length != 0) std::memcpy(copy, text, length * sizeof(uint16_t));
  copy[length] = 0;
  return copy;
}

uint32_t Length(const uint16_t* text) {
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A cell already there is left untouched. Otherwise a write with zeroed info creates it.
BrmResult EnsureCell(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  BrmResult rc = NO_ERROR;
  bool found = false;
  cel_cell_cache_find_pos(&cel_sheet_cast(sheet)->cells, column, row, &rc, &found);
  if (rc != NO_ERROR || found) return rc;
  xls_write_cell_info info{};
  return xls_write_cell(sheet, column, row, &info, nullptr);
}

}  // namespace

BrmResult cel_set_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* text,
                               uint32_t length) {
  BrmResult rc = CheckEdit(sheet, column, row);
  if (rc != NO_ERROR) return rc;
  if (text == nullptr && length != 0) return generalErrNULLPointer;
  if (length > 0xFFFF) return generalErrInvalidParameter;
  // Asked before the text is copied or a cell created, so a refusal leaves the sheet as it was.
  if ((rc = cel_sheet_notes_editable(cel_sheet_cast(sheet))) != NO_ERROR) return rc;
  cel_comment_t comment{column, row, CopyText(text, length), column, row, 1, nullptr};
  if (comment.text == nullptr) return generalErrMemoryError;
  // The cell comes first: a failure there leaves the old comment as it was.
  if ((rc = EnsureCell(sheet, column, row)) != NO_ERROR) {
    std::free(comment.text);
    return rc;
  }
  cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
  // Entries without a text count here as well, so such an entry is filled in and the position
  // doesn't get a second one.
  const int64_t old = Find(cache, column, row, false);
  if (old >= 0) {
    // The replacement keeps the package position and the author of the comment it replaces.
    cel_comment_t* c = CommentAt(cache, static_cast<uint32_t>(old));
    std::free(c->text);
    // Ownership of the new text moves to the list entry, so the local comment must not free it
    // from here on.
    c->text = comment.text;
    c->changed = 1;
    return NO_ERROR;
  }
  // The list takes over the text pointer only when the insert succeeds; after a failure it is
  // still ours to free.
  rc = xls_array_insert(&cache->comments, cache->comments.count, &comment);
  if (rc != NO_ERROR) std::free(comment.text);
  return rc;
}

BrmResult cel_delete_cell_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row) {
  const BrmResult rc = CheckEdit(sheet, column, row);
  if (rc != NO_ERROR) return rc;
  cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
  const int64_t at = Find(cache, column, row, false);
  // Returns before the package is asked, so deleting nothing succeeds even on a sheet whose notes
  // can't change.
  if (at < 0) return NO_ERROR;
  const BrmResult editable = cel_sheet_notes_editable(cache);
  if (editable != NO_ERROR) return editable;
  // The texts go first, while the entry can still be reached; after the removal their pointers
  // would be lost.
  cel_comment_free_texts(CommentAt(cache, static_cast<uint32_t>(at)));
  xls_array_remove(&cache->comments, static_cast<uint32_t>(at));
  return NO_ERROR;
}

BrmResult cel_set_cell_comment_author(xls_sheet_t* sheet, uint32_t column, uint32_t row, const uint16_t* author) {
  const BrmResult rc = CheckEdit(sheet, column, row);
  if (rc != NO_ERROR) return rc;
  cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
  const int64_t at = Find(cache, column, row, false);
  if (at < 0) return generalErrInvalidParameter;
  uint16_t* copy = nullptr;
  // The copy is made before the old author is freed: a failed allocation keeps the old one, and
  // the caller may pass the entry's current author.
  if (author != nullptr && author[0] != 0 && (copy = CopyText(author, Length(author))) == nullptr) {
    return generalErrMemoryError;
  }
  cel_comment_t* c = CommentAt(cache, static_cast<uint32_t>(at));
  std::free(c->author);
  c->author = copy;
  return NO_ERROR;
}

BrmResult cel_sheet_notes_editable(cel_sheet_cache_t* sheet) {
  if (sheet == nullptr) return generalErrNULLPointer;
  // A driver without the callback sets no restriction.
  return sheet->driver.notes_editable != nullptr ? sheet->driver.notes_editable(sheet->ident) : NO_ERROR;
}

BrmResult cel_sheet_has_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, bool* has_comment) {
  if (sheet == nullptr || has_comment == nullptr) return generalErrNULLPointer;
  *has_comment = Find(cel_sheet_cast(sheet), column, row, true) >= 0;
  return NO_ERROR;
}

BrmResult cel_sheet_get_comment(xls_sheet_t* sheet, uint32_t column, uint32_t row, xls_note_t** out) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
  const int64_t at = Find(cache, column, row, true);
  if (at < 0) return NO_ERROR;
  const cel_comment_t* c = CommentAt(cache, static_cast<uint32_t>(at));
  // Zeroed memory makes the release of a half-filled note possible when one of the copies below
  // fails.
  auto* note = static_cast<xls_note_t*>(std::calloc(1, sizeof(xls_note_t)));
  if (note == nullptr) return generalErrMemoryError;
  note->row = static_cast<uint16_t>(c->row);
  note->column = static_cast<uint16_t>(c->column);
  note->text = CopyText(c->text, Length(c->text));
  // A comment without an author gets an empty text, so the author of a returned note is never
  // null.
  note->author = c->author != nullptr ? CopyText(c->author, Length(c->author)) : CopyText(nullptr, 0);
  if (note->text == nullptr || note->author == nullptr) {
    xls_note_free(note);
    return generalErrMemoryError;
  }
  *out = note;
  return NO_ERROR;
}

BrmResult cel_sheet_get_comments(xls_sheet_t* sheet, xls_array* out, bool* caller_frees) {
  if (sheet == nullptr || out == nullptr || caller_frees == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
  *out = xls_array{};
  // The entries lie on the sheet's pool allocator, so the caller has to free the list while the
  // sheet still exists.
  out->memory = &cache->pool.mem;
  out->element_size = sizeof(xls_note_entry_t);
  out->step = 10;
  *caller_frees = true;
  for (uint32_t k = 0; k < cache->comments.count; ++k) {
    const cel_comment_t* c = CommentAt(cache, k);
    if (c->text == nullptr) continue;
    // Only the position is filled in and the rest stays zeroed; cel_sheet_get_comment gives the
    // text.
    const xls_note_entry_t entry{c->column, c->row, {}};
    const BrmResult rc = xls_array_insert(out, out->count, &entry);
    if (rc != NO_ERROR) {
      xls_array_free(out);
      return rc;
    }
  }
  return NO_ERROR;
}

namespace {

bool Inside(const cel_comment_t* c, const xls_orange* range) {
  return c->row >= range->first_row && c->row <= range->last_row && c->column >= range->first_column &&
         c->column <= range->last_column;
}

// The sort's reordering, checked whole before anything moves: a sheet whose notes the package cannot
// take refuses only when some comment would change its row. Moves the comments when apply is set.
BrmResult Reorder(xls_sheet_t* sheet, const xls_orange* range, const uint32_t* order, bool apply) {
  if (sheet == nullptr || range == nullptr || order == nullptr) return generalErrNULLPointer;
  if (range->last_row < range->first_row || range->last_column < range->first_column) return kBadOrder;
  const uint32_t rows = uint32_t{range->last_row} - range->first_row + 1;
  // Where each old row of the range now stands (0 when the order does not hold it).
  std::vector<uint32_t> now(rows, 0);
  for (uint32_t j = 0; j < rows; ++j) {
    if (order[j] < range->first_row || order[j] > range->last_row) return kBadOrder;
    // Turns the order round, from new place to old row into old row to new place. For rows 5 to 7
    // and the order 7, 5, 6, now becomes 1, 2, 0: a comment on row 5 goes to 6, one on 6 to 7 and
    // one on 7 to 5. If a row is listed twice, its later place counts.
    now[order[j] - range->first_row] = j;
  }
  cel_sheet_cache_t* cache = cel_sheet_cast(sheet);
  bool moves = false;
  // One comment that changes its row is enough to need the package's consent, so the search stops
  // there.
  for (uint32_t k = 0; k < cache->comments.count && !moves; ++k) {
    const cel_comment_t* c = CommentAt(cache, k);
    moves = Inside(c, range) && c->row != range->first_row + now[c->row - range->first_row];
  }
  if (!moves) return NO_ERROR;
  const BrmResult rc = cel_sheet_notes_editable(cache);
  if (rc != NO_ERROR || !apply) return rc;
  for (uint32_t k = 0; k < cache->comments.count; ++k) {
    cel_comment_t* c = CommentAt(cache, k);
    // Each comment's new row comes from its own old row alone, so rewriting in place is
    // independent of the list order. The entries themselves keep their places in the list.
    if (Inside(c, range)) c->row = range->first_row + now[c->row - range->first_row];
  }
  return NO_ERROR;
}

}  // namespace

BrmResult cel_comments_reorderable(xls_sheet_t* sheet, const xls_orange* range, const uint32_t* order) {
  return Reorder(sheet, range, order, false);
}

BrmResult cel_reorder_comments(xls_sheet_t* sheet, const xls_orange* range, const uint32_t* order) {
  return Reorder(sheet, range, order, true);
}

// Hands out the live list, not a copy: it stays the sheet's and must not be freed by the caller.
xls_array* cel_cache_comments(xls_sheet_t* sheet) { return sheet == nullptr ? nullptr : &cel_sheet_cast(sheet)->comments; }

BrmResult cel_sheet_merged_cells(xls_sheet_t* sheet, xls_simple_array* out) {
  if (sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  // A zeroed array is set up as the binary side's reader sets it up: callers rely on that.
  if (out->element_size == 0) {
    out->element_size = sizeof(cell_rect_t);
    out->step = 10;
  }
  // An array set up for other elements is refused, since rectangles inserted into it would be read
  // with the wrong size.
  if (out->element_size != sizeof(cell_rect_t)) return generalErrInvalidParameter;
  const xls_array& merged = cel_sheet_cast(sheet)->merged;
  for (uint32_t k = 0; k < merged.count; ++k) {
    const BrmResult rc = xls_simple_array_insert(out, out->count, xls_array_slot(&merged, k));
    // Ranges appended before the failure stay in out, and the caller still has to free them.
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

xls_array* cel_cache_merged_cells(xls_sheet_t* sheet) { return sheet == nullptr ? nullptr : &cel_sheet_cast(sheet)->merged; }
