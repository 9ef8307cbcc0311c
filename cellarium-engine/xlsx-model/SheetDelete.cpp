// Deleting a sheet of a cached workbook: refusals first, then references to the sheet become
// deleted-sheet references and ranges of sheets that end on it narrow, its local names are marked
// deleted, and a visible worksheet becomes active in its place.
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/DeletedSheets.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/SheetList.h"
#include "cellarium-engine/xlsx-model/StructureEdits.h"

namespace {

bool VisibleWorksheet(const cel_sheet_cache_t* sheet) { return sheet->type == 0 && sheet->state == 0; }

BrmResult Check(cel_xlx_file_t* xlx, const cel_wb_cache_t* model, const std::vector<xls_sheet_t*>& sheets) {
  if (model->unsupported.count != 0) return kCellErrUnsupportedCells;
  if (sheets.size() == 1) return kStructErrOnlySheet;
  uint32_t visible = 0;
  for (xls_sheet_t* s : sheets) visible += VisibleWorksheet(cel_sheet_cast(s)) ? 1 : 0;
  if (visible == 1) return kStructErrOnlyVisible;
  return cel_cache_parse_all_charts(reinterpret_cast<xls_file*>(xlx));
}

// Names local to the sheet go; those of later sheets keep their sheet, whose position drops by one.
void Names(cel_wb_cache_t* model, xls_sheet_t* sheet, uint32_t index) {
  for (uint32_t k = 0; k < model->defined_names.count; ++k) {
    cel_cache_named_t* name = cel_at<cel_cache_named_t>(&model->defined_names, k);
    if (name->named.sheet == sheet) name->named.sheet = XLS_SHEET_DELETED;
    if (name->local_sheet == index + 1) {
      name->deleted = 1;
    } else if (name->local_sheet > index + 1) {
      --name->local_sheet;
    }
  }
}

// From the deleted sheet's place on, the first visible worksheet; else the last one from position 1
// back; else the first sheet.
xls_sheet_t* NextActive(xls_file* wb, uint32_t index) {
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = index; k < count; ++k) {
    if (VisibleWorksheet(cel_wb_sheet(wb, k))) return cel_sheet_handle_of(cel_wb_sheet(wb, k));
  }
  for (uint32_t k = count; k-- > 1;) {
    if (VisibleWorksheet(cel_wb_sheet(wb, k))) return cel_sheet_handle_of(cel_wb_sheet(wb, k));
  }
  return cel_sheet_handle_of(cel_wb_sheet(wb, 0));
}

}  // namespace

BrmResult cel_sheet_delete(cel_xlx_file_t* xlx, xls_sheet_t* sheet, const xls_locale* locale) {
  if (xlx == nullptr || sheet == nullptr) return generalErrNULLPointer;
  auto* wb = reinterpret_cast<xls_file*>(xlx);
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr) return generalErrNULLPointer;
  std::vector<xls_sheet_t*> sheets;
  int64_t index = -1;
  for (uint32_t k = 0; k < cel_wb_sheet_count(wb); ++k) {
    sheets.push_back(cel_sheet_handle_of(cel_wb_sheet(wb, k)));
    if (sheets.back() == sheet) index = k;
  }
  if (index < 0) return generalErrInvalidParameter;
  BrmResult rc = Check(xlx, model, sheets);
  if (rc != NO_ERROR) return rc;
  insert_delete_info_t info{};
  info.kind = XLS_EDIT_DELETE_SHEET;
  info.sheet = sheet;
  info.old_sheets = sheets.data();
  info.old_sheet_count = static_cast<uint32_t>(sheets.size());
  if ((rc = cel_sheet_check_update(&info)) != NO_ERROR) return rc;
  // Formulas the package's parts carry as read may name the sheet: the save deletes it from them.
  const cel_sheet_cache_t* going = cel_sheet_cast(sheet);
  const uint16_t* read_name = going->driver.read_name != nullptr && going->ident != nullptr
                                  ? going->driver.read_name(going->ident)
                                  : nullptr;
  rc = cel_wb_remember_deleted_sheet(wb, sheet, read_name, sheets.data(), static_cast<uint32_t>(sheets.size()));
  if (rc != NO_ERROR) return rc;
  const auto at = static_cast<uint32_t>(index);
  if (dep_global_t* dep = xls_dep_global(wb)) {
    if ((rc = dep_delete_sheet(dep, sheet)) != NO_ERROR) return rc;
  }
  Names(model, sheet, at);
  rc = cel_sheet_update_references(&info, locale);
  // The sheet leaves the list whatever the pass did: formulas may already point past it.
  const bool was_active = model->active == cel_sheet_cast(sheet);
  if (was_active) model->active = nullptr;
  xls_array_remove(&model->sheets, at);
  if (model->first_sheet != 0 && model->first_sheet >= at) --model->first_sheet;
  cel_sheet_cache_free(cel_sheet_cast(sheet));
  if (was_active) {
    const BrmResult activated = cel_set_active_sheet(xlx, NextActive(wb, at));
    if (rc == NO_ERROR) rc = activated;
  }
  const BrmResult rebuilt = cel_wb_rebuild_dependencies(wb, locale);
  return rc != NO_ERROR ? rc : rebuilt;
}
