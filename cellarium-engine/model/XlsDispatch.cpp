/*
 * Routes the public workbook calls by the first machine word behind the handle. A non-zero word
 * makes the pointer a cel_xlx_file_t, and the call is passed on with its arguments; a zero word
 * leaves it an xls_file, served here or by the binary model and save code. Null has to be sorted
 * out before the routing, because xls_is_xlx answers false for it and the binary branch would then
 * dereference it.
 */
#include "cellarium-engine/model/XlsDispatch.h"

#include "cellarium-engine/model/XlsSheets.h"
#include "cellarium-engine/save/XlsSave.h"

namespace {

cel_xlx_file_t* Xlx(xls_file* wb) { return reinterpret_cast<cel_xlx_file_t*>(wb); }

}  // namespace

void cel_cache_xlx_wb_set(cel_xlx_file_t* wb, cel_wb_cache_t* cache) { wb->cache = cache; }
cel_wb_cache_t* cel_cache_xlx_wb_get(cel_xlx_file_t* wb) { return wb->cache; }

// Reads one uintptr_t before the real type is known, so a binary workbook must keep zero in its
// first word.
bool xls_is_xlx(const void* handle) {
  return handle != nullptr && *static_cast<const uintptr_t*>(handle) != 0;
}

uint32_t xls_sheet_count(xls_file* wb) {
  if (wb == nullptr) return 0;
  if (xls_is_xlx(wb)) return cel_sheet_count(Xlx(wb));
  return wb->sheet_info.count;
}

const uint16_t* xls_sheet_name(xls_file* wb, uint32_t index) {
  if (wb == nullptr) return nullptr;
  if (xls_is_xlx(wb)) return cel_sheet_name(Xlx(wb), index);
  // The answer is the sheet's own text, not a copy; it ends with the sheet.
  return index < wb->sheet_info.count ? wb->sheets[index]->name : nullptr;
}

BrmResult xls_sheet_insertnew(xls_file* wb, xls_sheet_t* before, xls_sheet_t** out, uint8_t type,
                              const xls_locale* locale) {
  if (wb == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(wb)) return cel_sheet_insertnew(Xlx(wb), before, out, type, locale);
  return xls_binary_sheet_insertnew(wb, before, out, type, locale);
}

BrmResult xls_sheet_insertnew(xls_file* wb, xls_sheet_t* before, xls_sheet_t** out, const xls_locale* locale) {
  return xls_sheet_insertnew(wb, before, out, kSheetKindWorksheet, locale);
}

xls_sheet_t* xls_get_active_sheet(xls_file* wb) {
  if (wb == nullptr) return nullptr;
  if (xls_is_xlx(wb)) return cel_get_active_sheet(Xlx(wb));
  return xls_binary_get_active_sheet(wb);
}

BrmResult xls_set_active_sheet(xls_file* wb, xls_sheet_t* sheet) {
  if (wb == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(wb)) return cel_set_active_sheet(Xlx(wb), sheet);
  return xls_binary_set_active_sheet(wb, sheet);
}

BrmResult xls_save_as(xls_file* wb, const brm_io* target, bool switch_to_target) {
  if (wb == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(wb)) return cel_save_as(Xlx(wb), target, switch_to_target);
  return xls_save_binary(wb, target, switch_to_target);
}

BrmResult xls_close(xls_file** wb) {
  if (wb == nullptr || *wb == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(*wb)) {
    // The result is kept so that the handle is nulled even when the close fails.
    const BrmResult rc = cel_xlx_close(Xlx(*wb));
    *wb = nullptr;
    return rc;
  }
  // A hook that serves another workbook's master stays in place.
  if (memory_event_global() != nullptr && memory_event_global()->master == (*wb)->cell_master) {
    memory_event_global_set(nullptr);
  }
  xls_file_destroy(wb);
  return NO_ERROR;
}

void cel_cache_wb_set(xls_file* wb, cel_wb_cache_t* cache) {
  if (xls_is_xlx(wb)) cel_cache_xlx_wb_set(Xlx(wb), cache);
}

cel_wb_cache_t* cel_cache_wb_get(xls_file* wb) { return xls_is_xlx(wb) ? cel_cache_xlx_wb_get(Xlx(wb)) : nullptr; }
