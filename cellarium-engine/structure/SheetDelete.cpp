// Deleting a sheet: references to it become deleted-sheet references, ranges of sheets that start or
// end at it are narrowed, its names are marked deleted, and its records leave the stream.
#include <algorithm>
#include <vector>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsSheets.h"
#include "cellarium-engine/structure/StructureEdit.h"

namespace {

constexpr uint32_t kNameLocalSheet = kBiffHeaderSize + 8;  // NAME: 1-based sheet of a local name

bool VisibleWorksheet(const xls_sheet_t* sheet) { return sheet->type == 0 && sheet->visibility == 0; }

BrmResult Check(xls_file* wb, xls_sheet_t* sheet) {
  if (xls_sheet_index(wb, sheet) < 0) return generalErrInvalidParameter;
  if (xls_has_unsupported_cells(wb)) return kCellErrUnsupportedCells;
  if (wb->sheet_info.count == 1) return kStructErrOnlySheet;
  uint32_t visible = 0;
  for (uint32_t k = 0; k < wb->sheet_info.count; ++k) visible += VisibleWorksheet(wb->sheets[k]) ? 1 : 0;
  return visible == 1 ? kStructErrOnlyVisible : NO_ERROR;
}

// EXTERNSHEET entries of this workbook that start or end at the sheet.
void NarrowExternSheets(xls_file* wb, uint32_t index) {
  xls_sheet_t* sheet = wb->sheets[index];
  xls_sheet_t* next = index + 1 < wb->sheet_info.count ? wb->sheets[index + 1] : nullptr;
  xls_sheet_t* previous = index > 0 ? wb->sheets[index - 1] : nullptr;
  for (uint32_t i = 0; i < wb->extern_info.count; ++i) {
    xls_extern_sheet_t& e = wb->extern_sheets[i];
    if (e.supbook != wb->internal_supbook || (e.first != sheet && e.last != sheet)) continue;
    if (e.first == e.last) {
      e.first = e.last = XLS_SHEET_DELETED;
      continue;
    }
    if (e.first == sheet) e.first = next;
    if (e.last == sheet) e.last = previous;
    if (e.first == nullptr || e.last == nullptr) e.first = e.last = XLS_SHEET_DELETED;
  }
}

// Names the engine keeps only as records name their sheet by its position: those of later sheets
// move one place down. (A name local to the deleted sheet keeps a position no sheet has.)
BrmResult RenumberNameRecords(xls_file* wb, uint32_t index) {
  for (uint32_t i = 0; i < wb->name_info.count; ++i) {
    const xls_defined_name_t& name = wb->names[i];
    if (name.decoded || name.record_offset == 0) continue;
    uint16_t local = 0;
    BrmResult rc = io_read_le16(wb->stream, name.record_offset + kNameLocalSheet, &local);
    if (rc == NO_ERROR && local > index + 1) rc = io_write_le16(wb->stream, name.record_offset + kNameLocalSheet, local - 1);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

// The deleted sheet's successor as active sheet: the first visible worksheet from its place on, else
// the last one before it, else the first sheet.
xls_sheet_t* NextActive(xls_file* wb, uint32_t index) {
  for (uint32_t k = index; k < wb->sheet_info.count; ++k) {
    if (VisibleWorksheet(wb->sheets[k])) return wb->sheets[k];
  }
  for (uint32_t k = wb->sheet_info.count; k-- > 0;) {
    if (VisibleWorksheet(wb->sheets[k])) return wb->sheets[k];
  }
  return wb->sheets[0];
}

}  // namespace

BrmResult xls_sheet_delete(xls_file* wb, xls_sheet_t* sheet, const xls_locale* locale) {
  if (wb == nullptr || sheet == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(wb)) return cel_sheet_delete(reinterpret_cast<cel_xlx_file_t*>(wb), sheet, locale);
  current_wb_scope scope(wb);
  BrmResult rc = Check(wb, sheet);
  if (rc != NO_ERROR) return rc;
  const uint32_t index = static_cast<uint32_t>(xls_sheet_index(wb, sheet));
  xls_sheet_t* active = xls_binary_get_active_sheet(wb);
  if (dep_global_t* dep = xls_dep_global(wb)) {
    if ((rc = dep_delete_sheet(dep, sheet)) != NO_ERROR) return rc;
  }
  NarrowExternSheets(wb, index);
  if ((rc = RenumberNameRecords(wb, index)) != NO_ERROR) return rc;
  const std::vector<xls_sheet_t*> old(wb->sheets, wb->sheets + wb->sheet_info.count);
  std::copy(wb->sheets + index + 1, wb->sheets + wb->sheet_info.count, wb->sheets + index);
  --wb->sheet_info.count;
  xls_structure_edit edit{};
  edit.kind = XLS_EDIT_DELETE_SHEET;
  edit.sheet = sheet;
  edit.old_sheets = old.data();
  edit.old_sheet_count = static_cast<uint32_t>(old.size());
  rc = xls_sheet_update_references(&edit, locale);
  if (rc == NO_ERROR && sheet->bof_offset != 0 && sheet->boundsheet_offset != 0) {
    rc = xls_delete_worksheet(&wb->pool, wb->stream, sheet->boundsheet_offset, xls_shift_stream_positions, wb);
  }
  xls_sheet_release(wb, sheet);
  if (active == sheet || active == nullptr) active = NextActive(wb, index);
  wb->cached_active_sheet = nullptr;
  const BrmResult activated = xls_binary_set_active_sheet(wb, active);
  return rc != NO_ERROR ? rc : activated;
}
