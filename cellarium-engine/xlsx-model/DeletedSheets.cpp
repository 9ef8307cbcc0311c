#include "cellarium-engine/xlsx-model/DeletedSheets.h"

#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/WbCache.h"

xls_sheet_t* cel_deleted_sheet_stand_in(const cel_deleted_sheet_t* deleted) {
  return deleted == nullptr ? nullptr : reinterpret_cast<xls_sheet_t*>(&deleted->sheets[deleted->sheet_count]);
}

BrmResult cel_wb_remember_deleted_sheet(xls_file* wb, xls_sheet_t* sheet, const uint16_t* read_name,
                                        xls_sheet_t* const* sheets, uint32_t count) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || sheet == nullptr || sheets == nullptr) return generalErrNULLPointer;
  cel_deleted_sheet_t deleted{};
  deleted.sheets = static_cast<xls_sheet_t**>(std::calloc(size_t{count} + 1, sizeof(xls_sheet_t*)));
  if (deleted.sheets == nullptr) return generalErrMemoryError;
  deleted.sheet_count = count;
  if (read_name != nullptr && ucs2_len(read_name) <= kSheetNameMax) ucs2_cpy(deleted.read_name, read_name);
  xls_sheet_t* stand_in = cel_deleted_sheet_stand_in(&deleted);
  // Deleting B from A, B, C stores A, S, C, where S is the address of slot 3.
  for (uint32_t k = 0; k < count; ++k) deleted.sheets[k] = sheets[k] == sheet ? stand_in : sheets[k];
  // Inserted before an earlier list is touched, so a failure has only the new array to free.
  const BrmResult rc = xls_array_insert(&model->deleted_sheets, model->deleted_sheets.count, &deleted);
  if (rc != NO_ERROR) {
    std::free(deleted.sheets);
    return rc;
  }
  // Stops short of the record just added. If C goes after B, the first list A, S1, C becomes A,
  // S1, S2.
  for (uint32_t d = 0; d + 1 < model->deleted_sheets.count; ++d) {
    auto* earlier = static_cast<cel_deleted_sheet_t*>(xls_array_slot(&model->deleted_sheets, d));
    for (uint32_t k = 0; k < earlier->sheet_count; ++k) {
      if (earlier->sheets[k] == sheet) earlier->sheets[k] = stand_in;
    }
  }
  return NO_ERROR;
}

uint32_t cel_wb_deleted_sheet_count(xls_file* wb) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  return model == nullptr ? 0 : model->deleted_sheets.count;
}

const cel_deleted_sheet_t* cel_wb_deleted_sheet(xls_file* wb, uint32_t index) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || index >= model->deleted_sheets.count) return nullptr;
  return static_cast<const cel_deleted_sheet_t*>(xls_array_slot(&model->deleted_sheets, index));
}

void cel_wb_forget_deleted_sheets(xls_file* wb) {
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr) return;
  for (uint32_t d = 0; d < model->deleted_sheets.count; ++d) {
    std::free(static_cast<cel_deleted_sheet_t*>(xls_array_slot(&model->deleted_sheets, d))->sheets);
  }
  xls_array_free(&model->deleted_sheets);
}
