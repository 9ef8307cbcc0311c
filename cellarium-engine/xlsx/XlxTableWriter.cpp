// A table part of a sheet whose rows or columns were inserted or deleted since it was read, or whose
// columns' formulas name a sheet that changed since (else it is carried over byte for byte): the
// table's range, its auto-filter and its sort state move as the sheet's other ranges do, columns
// deleted inside the table take their table columns with them, and the formulas of the columns kept
// move with their cells and follow the sheets they name (one holding a structured reference stays as
// read: the model does not parse those). Everything else is carried as read; a table whose range the
// edits deleted whole is not written (the plan drops it with its references).
#include <cstring>

#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxMovedFormulas.h"
#include "cellarium-engine/xlsx/XlxMovedRanges.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// The table's range as read (corners ordered) and moved (terminated; empty when the edits deleted
// it); false when it is no single range.
bool TableRanges(const DXMLTokenizerItem& root, const xls_array* moves, cell_rect_t* read, string_builder_t* moved,
                 BrmResult* rc) {
  const char* ref = cel_xlx_attribute(&root, "ref");
  if (ref == nullptr || !cel_xlx_read_list_range(ref, static_cast<uint32_t>(std::strlen(ref)), read)) return false;
  *rc = cel_xlx_move_range_list(moves, ref, static_cast<uint32_t>(std::strlen(ref)), moved);
  if (*rc == NO_ERROR && moved->length != 0) *rc = sb_add(moved, '\0');
  return true;
}

// The root's children: the auto-filter and sort state through the sheet's list code, the table
// columns through the table's, the rest as read.
BrmResult WriteTableChildren(cel_xlx_writer_t* w, DXMLTokenizer* tokenizer, DXMLTokenizerItem* item,
                             const cel_xlx_main_prefix& prefix, cel_sheet_cache_t* sheet, const cell_rect_t& range) {
  const xls_array* moves = &sheet->moves;
  const int32_t depth = item->depth;
  for (;;) {
    BrmResult rc = cel_xlx_next_item(tokenizer, item);
    if (rc != NO_ERROR) return rc;
    if (item->type == xmlItemEndTag && item->depth <= depth) return cel_xlx_write_item(item, &w->builder, nullptr);
    const char* name = cel_xlx_is_tag(*item) ? cel_xlx_main_name(*item, prefix) : nullptr;
    if (name != nullptr && (std::strcmp(name, "autoFilter") == 0 || std::strcmp(name, "sortState") == 0)) {
      rc = cel_xlx_copy_moved_element(tokenizer, item, name, prefix, moves, nullptr, w, &w->builder);
    } else if (name != nullptr && std::strcmp(name, "tableColumns") == 0) {
      rc = cel_xlx_copy_table_columns(tokenizer, item, range, prefix, moves, cel_sheet_handle_of(sheet), w,
                                      &w->builder);
    } else {
      rc = cel_xlx_copy_element(tokenizer, item, w, &w->builder, nullptr);
    }
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(w, &w->builder);
    if (rc != NO_ERROR) return rc;
  }
}

// The root of a table part, or generalErrItemNotFound when the part has none.
BrmResult FindTableRoot(cel_zfile_ident_t* old, DXMLTokenizerItem* item, string_builder_t* before) {
  for (;;) {
    const BrmResult rc = cel_xlx_next_item(old->tokenizer, item);
    if (rc != NO_ERROR || (cel_xlx_is_tag(*item) && xml_is_local(*item, "table"))) return rc;
    if (before != nullptr) {
      const BrmResult copied = cel_xlx_copy_element(old->tokenizer, item, nullptr, before, nullptr);
      if (copied != NO_ERROR) return copied;
    }
  }
}

// Whether the sheet's own rows and columns stayed and no column's formula of the table names a sheet
// that changed since: then the part is carried over as it is. The columns are written aside to find
// out.
BrmResult FormulasStay(cel_zfile_ident_t* old, const char* part, cel_sheet_cache_t* sheet, bool* stay) {
  *stay = sheet->moves.count == 0;
  if (!*stay) return NO_ERROR;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, part);
  DXMLTokenizerItem item{};
  if (rc == NO_ERROR) rc = FindTableRoot(old, &item, nullptr);
  cell_rect_t range{};
  string_builder_t aside{};
  cel_xlx_main_prefix prefix{};
  bool moved = false;
  const int32_t depth = item.depth;
  if (rc == NO_ERROR && item.type == xmlItemStartTag && TableRanges(item, &sheet->moves, &range, &aside, &rc) &&
      rc == NO_ERROR) {
    rc = cel_xlx_write_main_root(&item, false, &prefix, &aside, nullptr);
    while (rc == NO_ERROR && !moved) {
      rc = cel_xlx_next_item(old->tokenizer, &item);
      if (rc != NO_ERROR || (item.type == xmlItemEndTag && item.depth <= depth)) break;
      const char* name = cel_xlx_is_tag(item) ? cel_xlx_main_name(item, prefix) : nullptr;
      if (name != nullptr && std::strcmp(name, "tableColumns") == 0) {
        rc = cel_xlx_copy_table_columns(old->tokenizer, &item, range, prefix, &sheet->moves, cel_sheet_handle_of(sheet),
                                        nullptr, &aside, &moved);
      } else {
        rc = cel_xlx_copy_element(old->tokenizer, &item, nullptr, &aside, nullptr);
      }
    }
  }
  sb_free(&aside);
  *stay = !moved;
  // A part that does not read as a table is carried over as it is.
  return rc == generalErrMemoryError ? rc : NO_ERROR;
}

}  // namespace

BrmResult cel_xlx_table_deleted_whole(cel_zfile_ident_t* old, const char* part, const xls_array* moves, bool* deleted) {
  if (old == nullptr || part == nullptr || moves == nullptr || deleted == nullptr) return generalErrNULLPointer;
  *deleted = false;
  if (moves->count == 0 || !cel_xlx_has_part(old, part)) return NO_ERROR;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, part);
  DXMLTokenizerItem item{};
  if (rc == NO_ERROR) rc = FindTableRoot(old, &item, nullptr);
  // A part that does not read as a table is carried over as it is.
  if (rc == generalErrMemoryError) return rc;
  if (rc != NO_ERROR) return NO_ERROR;
  cell_rect_t read{};
  string_builder_t moved{};
  *deleted = TableRanges(item, moves, &read, &moved, &rc) && rc == NO_ERROR && moved.length == 0;
  sb_free(&moved);
  return rc;
}

BrmResult cel_xlx_write_table_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_owner_sheet);
  if (sheet == nullptr || !cel_xlx_table_formulas_move(sheet) || old == nullptr || !cel_xlx_has_part(old, part)) {
    return cel_xlx_copy_part(w, old, part, wb);
  }
  bool stay = false;
  BrmResult rc = FormulasStay(old, part, sheet, &stay);
  if (rc != NO_ERROR || stay) return rc != NO_ERROR ? rc : cel_xlx_copy_part(w, old, part, wb);
  cel_xlx_part_context context{};
  rc = cel_xlx_reset_on_part(old, &context, part);
  DXMLTokenizerItem item{};
  // What stands before the root (the declaration) as read; the builder holds it until the root is
  // known to move, and is emptied for a part carried whole.
  if (rc == NO_ERROR) rc = FindTableRoot(old, &item, &w->builder);
  cell_rect_t range{};
  string_builder_t moved{};
  const bool movable = rc == NO_ERROR && item.type == xmlItemStartTag &&
                       TableRanges(item, &sheet->moves, &range, &moved, &rc) && rc == NO_ERROR && moved.length != 0;
  if (rc == generalErrItemNotFound || (rc == NO_ERROR && !movable)) {
    sb_free(&moved);
    w->builder.length = 0;
    return cel_xlx_copy_part(w, old, part, wb);
  }
  cel_xlx_main_prefix prefix{};
  const cel_xlx_replacement also[] = {{"ref", moved.data}, {nullptr, nullptr}};
  if (rc == NO_ERROR) rc = cel_xlx_write_main_root(&item, false, &prefix, &w->builder, also);
  if (rc == NO_ERROR) rc = WriteTableChildren(w, old->tokenizer, &item, prefix, sheet, range);
  sb_free(&moved);
  // What follows the root (comments, blanks) as read.
  while (rc == NO_ERROR) {
    rc = cel_xlx_next_item(old->tokenizer, &item);
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc == NO_ERROR) rc = cel_xlx_copy_element(old->tokenizer, &item, w, &w->builder, nullptr);
  }
  return rc;
}
