#include "cellarium-engine/model/XlsReader.h"

#include "cellarium-engine/biff/WorkbookRefs.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsExternalBooks.h"

namespace {

xls_expr_named_t* NamedByIndex(void* context, uint16_t index) {
  auto* wb = static_cast<xls_file*>(context);
  if (index == 0 || index > wb->name_info.count) return nullptr;
  return &wb->names[index - 1].named;
}

BrmResult ReadRef(void* context, uint16_t entry, xls_sheet_t** first, xls_sheet_t** last) {
  auto* wb = static_cast<xls_file*>(context);
  if (entry >= wb->extern_info.count) return generalErrUnknownError;
  const xls_extern_sheet_t& e = wb->extern_sheets[entry];
  if (e.supbook != wb->internal_supbook) {
    return xls_external_entry(wb, entry) ? kBiffErrExternalWorkbook : generalErrUnknownError;
  }
  *first = e.first;
  *last = e.last;
  return NO_ERROR;
}

BrmResult RefIndex(void* context, xls_sheet_t* first, xls_sheet_t* last, uint16_t* entry) {
  auto* wb = static_cast<xls_file*>(context);
  for (uint32_t i = 0; i < wb->extern_info.count && i <= 0xFFFF; ++i) {
    const xls_extern_sheet_t& e = wb->extern_sheets[i];
    if (e.supbook == wb->internal_supbook && e.first == first && e.last == last) {
      *entry = static_cast<uint16_t>(i);
      return NO_ERROR;
    }
  }
  return generalErrItemNotFound;
}

// The shared or array formula kept at the anchor (the cell whose record it followed), else the one
// whose first cell it is, else the first whose range holds it: ranges can overlap, and a cell's anchor
// names the one it belongs to by the cell that carries it, which most writers make its first cell.
xls_shared_expr* SharedAt(void* context, const xls_apos_sheet* cell) {
  auto* wb = static_cast<xls_file*>(context);
  xls_sheet_t* sheet = cell->sheet;
  if (xls_sheet_index(wb, sheet) < 0) return nullptr;
  const xls_apos& at = cell->pos;
  xls_shared_expr* first = nullptr;
  xls_shared_expr* holding = nullptr;
  for (uint32_t i = 0; i < sheet->shared_info.count; ++i) {
    const xls_shared_formula_t& f = sheet->shared_formulas[i];
    if (f.removed || f.shared == nullptr) continue;
    const bool array = (f.shared->flags & XLS_SHARED_IS_ARRAY) != 0;
    const xls_apos& anchor = array ? f.shared->array_anchor : f.shared->shared_anchor;
    if (at.row == anchor.row && at.column == anchor.column) return f.shared;
    if (first == nullptr && at.row == f.first_row && at.column == f.first_column) first = f.shared;
    if (holding == nullptr && at.row >= f.first_row && at.row <= f.last_row && at.column >= f.first_column &&
        at.column <= f.last_column) {
      holding = f.shared;
    }
  }
  return first != nullptr ? first : holding;
}

}  // namespace

xls_formula_links xls_file_formula_links(xls_file* wb) {
  return xls_formula_links{wb, NamedByIndex, ReadRef, RefIndex, SharedAt};
}

BrmResult xls_file_add_sheet_ref(xls_file* wb, xls_sheet_t* first, xls_sheet_t* last) {
  if (wb == nullptr || first == nullptr || last == nullptr) return generalErrNULLPointer;
  // A package's formulas name their sheets; there is no sheet table to register them in.
  if (xls_is_xlx(wb)) return NO_ERROR;
  uint16_t entry = 0;
  if (RefIndex(wb, first, last, &entry) == NO_ERROR) return NO_ERROR;
  if (wb->extern_info.count >= 0xFFFF) return generalErrUnknownError;
  if (wb->internal_supbook == 0xFFFF) {
    // The save writes the internal SUPBOOK this ordinal stands for, after the file's own.
    if (wb->supbook_count == 0xFFFF) return generalErrUnknownError;
    wb->internal_supbook = wb->supbook_count++;
  }
  if (wb->extern_info.element_size == 0) wb->extern_info.element_size = sizeof(xls_extern_sheet_t);
  xls_extern_sheet_t added{};
  added.supbook = wb->internal_supbook;
  added.first = first;
  added.last = last;
  return xls_array_push(&wb->extern_info, reinterpret_cast<void**>(&wb->extern_sheets), &added);
}
