// The document's state as the edit menu and the properties dialog ask for it: changed, write
// protected, locked by unsupported content, the cells that lock it, and the document properties.
#include "cellarium-engine/interface/CelDocumentState.h"

#include <cstdlib>
#include <new>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/commands/XlsCmd.h"
#include "cellarium-engine/interface/CelFindState.h"
#include "cellarium-engine/interface/CelSheetAccess.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheetObjects.h"
#include "package/docprops/DocProps.h"

namespace {

// Copies one property out as UTF-16 with the bounded copy with size.
cel_result CopyProperty(cel_file* file, const VString doc_props_t::*property, uint16_t* buffer, uint32_t capacity,
                        int32_t* length) {
  cel_call_scope call(file);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  static const uint16_t kEmpty[] = {0};
  // A document without properties answers with empty text and NO_ERROR, so the caller needs no
  // special case.
  if (file->properties == nullptr) {
    cel_copy_text_size(kEmpty, 0, buffer, capacity, length);
    return NO_ERROR;
  }
  // The conversion works on a copy, so the stored property keeps its encoding. The units belong to
  // this local string and must be copied out before it goes away.
  VString wide;
  BrmResult rc = wide.Copy(file->properties->*property);
  if (rc == NO_ERROR) rc = wide.Convert(VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) return rc;
  const unsigned short* units = wide.GetWideStringPointer();
  cel_copy_text_size(units != nullptr ? units : kEmpty, units != nullptr ? wide.GetNumChars() : 0, buffer, capacity,
                     length);
  return NO_ERROR;
}

// The member pointer selects the date, so both date getters share these checks; without properties
// the date is 0.
cel_result CopyDate(cel_file* file, uint32_t doc_props_t::*date, uint32_t* out) {
  cel_call_scope call(file);
  if (file == nullptr || out == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  *out = file->properties != nullptr ? file->properties->*date : 0;
  return NO_ERROR;
}

// Callers pass these numbers through cel_file_is_edit_type_possible, so they must keep their
// values. EditPossible also relies on kEditDeleteRows being the highest.
enum cel_edit_type : uint32_t {
  kEditUndo = 0,
  kEditRedo = 1,
  kEditFormat = 2,
  kEditPaste = 3,
  kEditActiveCell = 4,
  kEditInsertColumns = 5,
  kEditInsertRows = 6,
  kEditDeleteColumns = 7,
  kEditDeleteRows = 8,
};

// Answers from the command state, the sheet's protection and the selection without changing the
// document. A kind above 8 counts as possible, and that is decided before the sheet type is looked
// at, so it holds on every sheet.
bool EditPossible(cel_file* file, xls_sheet_t* sheet, uint32_t kind) {
  if (kind > kEditDeleteRows) return true;
  // On a sheet of another type all the known kinds are refused, undo and redo included.
  if (xls_sheet_type(sheet) != 0) return false;
  cell_rect_t rect{};
  cel_selection_rect(file, &rect);
  switch (kind) {
    case kEditUndo:
      // The command object reports the absence of something to undo, so zero means that undo is
      // possible; redo and paste read the same way.
      return xls_cmd_nothing_to_undo(file->cmd) == 0;
    case kEditRedo:
      return xls_cmd_nothing_to_redo(file->cmd) == 0;
    case kEditFormat:
      return xls_is_action_permitted(sheet, cel_format_action(rect));
    case kEditPaste:
      // Both must hold: there are marks to paste, and the whole selection is free of locked cells.
      return xls_cmd_nothing_to_paste(file->cmd) == 0 && !cel_range_has_locked_cell(sheet, rect);
    case kEditActiveCell:
      // Only the top-left cell of the selection is tested: with rows 3 to 7 and columns 1 to 2
      // selected, that is row 3, column 1.
      return !cel_range_has_locked_cell(sheet, cell_rect_t{rect.first_row, rect.first_column, rect.first_row,
                                                           rect.first_column});
    case kEditInsertColumns:
      return xls_is_action_permitted(sheet, kProtectInsertColumns);
    case kEditInsertRows:
      return xls_is_action_permitted(sheet, kProtectInsertRows);
    case kEditDeleteColumns:
      return xls_is_action_permitted(sheet, kProtectDeleteColumns);
    // The check at the top leaves only kEditDeleteRows for this case. A new kind needs its own
    // case and a higher limit there.
    default:
      return xls_is_action_permitted(sheet, kProtectDeleteRows);
  }
}

}  // namespace

// Fails only when memory runs out. The pointer is overwritten without freeing an earlier object,
// so a second read needs cel_file_release_document_state first.
BrmResult cel_file_read_properties(cel_file* file) {
  file->properties = new (std::nothrow) doc_props_t();
  if (file->properties == nullptr) return generalErrMemoryError;
  // Damaged or missing properties never keep a document closed; the dialog shows what was read
  // before the damage, and nothing of what was not.
  xls_get_summary_information(file->workbook, file->properties);
  return NO_ERROR;
}

// Frees what the file object holds for these queries. The arrays handed out by
// cel_list_of_unsupported_formulas and cel_get_comment_marks_rects are among it, so callers must
// not use them afterwards.
void cel_file_release_document_state(cel_file* file) {
  delete file->properties;
  file->properties = nullptr;
  delete[] file->unsupported;
  file->unsupported = nullptr;
  // The count has to fall with the array: cel_list_of_unsupported_formulas allocates only when the
  // count differs, and a stale one would make it fill a null array.
  file->unsupported_count = 0;
  cel_find_release(file);
  // The marks come from realloc, so they go back through free, not delete[].
  std::free(file->marks);
  file->marks = nullptr;
  file->marks_count = 0;
}

extern "C" {

cel_result cel_file_is_file_changed(cel_file* file, uint32_t* changed) {
  cel_call_scope call(file);
  // A missing workbook gives the null pointer code here, not kCelNoDocument as in most of the
  // neighbouring calls.
  if (file == nullptr || changed == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  *changed = file->cmd != nullptr && xls_was_doc_changed(file->cmd) != 0 ? 1 : 0;
  return NO_ERROR;
}

cel_result cel_file_is_write_protected(cel_file* file, uint8_t* write_protected) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  // The output is optional; with null the call only tells whether a document is open.
  if (write_protected != nullptr) *write_protected = xls_file_is_write_protected(file->workbook) ? 1 : 0;
  return NO_ERROR;
}

// Reports the same lock that makes cut, paste and the comment edits return kCelLockedContent.
cel_result cel_locked_by_unsupported_feature(cel_file* file, int32_t* locked) {
  cel_call_scope call(file);
  if (file == nullptr || locked == nullptr || file->workbook == nullptr) return generalErrNULLPointer;
  *locked = cel_edits_locked(file) ? 1 : 0;
  return NO_ERROR;
}

cel_result cel_file_is_edit_type_possible(cel_file* file, uint32_t kind, uint8_t* possible) {
  cel_call_scope call(file, true);
  if (file == nullptr || possible == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  xls_sheet_t* sheet = xls_get_active_sheet(file->workbook);
  if (sheet == nullptr) return generalErrInvalidParameter;
  *possible = EditPossible(file, sheet, kind) ? 1 : 0;
  return NO_ERROR;
}

// The cells belong to the file and must not be freed by the caller. They stay valid until a later
// call finds a different number of cells or the document state is released.
cel_result cel_list_of_unsupported_formulas(cel_file* file, int32_t* count, cel_cell_info** cells) {
  cel_call_scope call(file, true);
  if (file == nullptr) return generalErrNULLPointer;
  if (file->workbook == nullptr) return kCelNoDocument;
  uint32_t found = 0;
  const xls_apos_sheet* list = xls_unsupported_cells(file->workbook, &found);
  // The list can grow while the document is open: an array of another length is made anew, so the
  // fill never runs past it.
  if (found != file->unsupported_count) {
    delete[] file->unsupported;
    // Cleared before the allocation, so a failure leaves a null array with a count of 0 and the
    // next call can try again.
    file->unsupported = nullptr;
    file->unsupported_count = 0;
    if (found > 0) {
      file->unsupported = new (std::nothrow) cel_cell_info[found];
      if (file->unsupported == nullptr) return generalErrMemoryError;
      file->unsupported_count = found;
    }
  }
  // Every entry is filled again even when the length is unchanged, since the list may name other
  // cells and their bounds may have moved.
  for (uint32_t k = 0; k < found; ++k) {
    const int32_t index = xls_sheet_index(list[k].sheet);
    // A sheet without an index in the workbook gets the number of listed sheets as its number:
    // with three listed, 3.
    const int32_t listed = index < 0 ? static_cast<int32_t>(file->listed_sheets.count)
                                     : cel_workbook_to_listed(file, static_cast<uint32_t>(index));
    cel_cell_info& info = file->unsupported[k];
    // The position is stored first with zero bounds, so the entry is complete even if the next
    // call adds nothing.
    info = cel_cell_info{listed, 0, 0, 0, 0, list[k].pos.column, list[k].pos.row};
    // A cell on a sheet the interface does not number keeps empty bounds.
    cel_fill_cell_info(file, listed, list[k].pos.column, list[k].pos.row, &info);
  }
  if (count != nullptr) *count = static_cast<int32_t>(found);
  if (cells != nullptr) *cells = found > 0 ? file->unsupported : nullptr;
  return NO_ERROR;
}

// The name is the title property, not the file's name, so an untitled document gives empty text.
cel_result cel_get_document_name(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  return CopyProperty(file, &doc_props_t::title, buffer, capacity, length);
}

cel_result cel_get_document_author(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  return CopyProperty(file, &doc_props_t::author, buffer, capacity, length);
}

cel_result cel_get_document_description(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  return CopyProperty(file, &doc_props_t::description, buffer, capacity, length);
}

// A result of 0 with NO_ERROR can mean that the document has no properties at all.
cel_result cel_get_document_creation_date(cel_file* file, uint32_t* date) {
  return CopyDate(file, &doc_props_t::created, date);
}

cel_result cel_get_document_last_saved_date(cel_file* file, uint32_t* date) {
  return CopyDate(file, &doc_props_t::last_saved, date);
}

}  // extern "C"
