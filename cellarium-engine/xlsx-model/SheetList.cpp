/*
 * Answers lookups over the ordered sheet list of a cached workbook, and changes that list by
 * renaming and inserting. A lookup is a linear walk that yields a position, from which the handle
 * is taken, so "not found" travels as -1 and ends as null. Both edits finish the steps that can
 * fail before they touch a name or the list. An insertion then has to move along the other state
 * that stores sheet positions: the first sheet and the owners of local names.
 */
#include "cellarium-engine/xlsx-model/SheetList.h"

#include <cstdlib>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetChecks.h"
#include "cellarium-engine/model/XlsSheets.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/CacheCharts.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

namespace {

constexpr uint8_t kChartSheet = 2;

// A negative length means the name runs to its terminator; otherwise the caller's count is used as
// given and the name needs no terminator.
uint32_t NameLength(const uint16_t* name, int32_t length) {
  return length < 0 ? ucs2_len(name) : static_cast<uint32_t>(length);
}

// The zero test keeps the walk from running past the end of a shorter sheet name, and the last
// line rejects a longer one: "Sheet" with length 5 does not match "Sheet1", whose unit 5 is '1'.
bool SameName(const uint16_t* sheet_name, const uint16_t* name, uint32_t length) {
  for (uint32_t k = 0; k < length; ++k) {
    if (sheet_name[k] != name[k] || sheet_name[k] == 0) return false;
  }
  return sheet_name[length] == 0;
}

const uint16_t kSheetBase[] = {'S', 'h', 'e', 'e', 't', 0};
const uint16_t kChartBase[] = {'C', 'h', 'a', 'r', 't', 0};

}  // namespace

// Negative positions become null, so the -1 of a failed lookup can be passed straight in.
xls_sheet_t* cel_sheet_handle(xls_file* wb, int32_t index) {
  return index < 0 ? nullptr : cel_sheet_handle_of(cel_wb_sheet(wb, static_cast<uint32_t>(index)));
}

// Asked for every cell of a range while dependencies are collected: one walk over the list.
int32_t cel_sheet_index(xls_file* wb, const xls_sheet_t* sheet) {
  if (sheet == nullptr) return -1;
  const cel_wb_cache_t* model = cel_cache_get(wb);
  // Without a model the answer is 0, which equals the count of an empty list, and not the -1 kept
  // for a null sheet.
  if (model == nullptr) return 0;
  const uint32_t count = model->sheets.count;
  for (uint32_t k = 0; k < count; ++k) {
    if (cel_sheet_handle_of(*cel_at<cel_sheet_cache_t*>(&model->sheets, k)) == sheet) return static_cast<int32_t>(k);
  }
  return static_cast<int32_t>(count);
}

xls_sheet_t* cel_sheet_find_by_name(xls_file* wb, const uint16_t* name, int32_t length) {
  const int32_t index = cel_sheet_index(wb, name, length);
  return cel_sheet_handle(wb, index);
}

// The first match in list order wins. A length of 0 matches just a sheet whose name is empty.
int32_t cel_sheet_index(xls_file* wb, const uint16_t* name, int32_t length) {
  if (name == nullptr) return -1;
  const uint32_t units = NameLength(name, length);
  const uint32_t count = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < count; ++k) {
    if (SameName(cel_wb_sheet(wb, k)->name, name, units)) return static_cast<int32_t>(k);
  }
  return -1;
}

xls_sheet_t* cel_sheet_find_by_ident(xls_file* wb, const void* ident) {
  const cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr || ident == nullptr) return nullptr;
  for (uint32_t k = 0; k < model->sheets.count; ++k) {
    cel_sheet_cache_t* sheet = *cel_at<cel_sheet_cache_t*>(&model->sheets, k);
    // Idents are opaque here, so the workbook's driver compares them; sheets that have none are
    // passed over.
    if (sheet->ident != nullptr && model->workbook_driver.ident_equal(sheet->ident, ident)) {
      return cel_sheet_handle_of(sheet);
    }
  }
  return nullptr;
}

const uint16_t* cel_sheet_name(xls_sheet_t* sheet) { return sheet != nullptr ? cel_sheet_cast(sheet)->name : nullptr; }

xls_file* cel_wb_from_sheet(xls_sheet_t* sheet) { return sheet != nullptr ? cel_sheet_cast(sheet)->workbook : nullptr; }

// A null sheet gives 0, which is also the type of a worksheet, so callers that must tell them
// apart test the handle first.
uint32_t cel_sheet_type(xls_sheet_t* sheet) { return sheet != nullptr ? cel_sheet_cast(sheet)->type : 0; }

uint32_t cel_sheet_get_state(xls_sheet_t* sheet) { return sheet != nullptr ? cel_sheet_cast(sheet)->state : 0; }

BrmResult cel_sheet_setname(xls_sheet_t* handle, const uint16_t* name) {
  cel_sheet_cache_t* sheet = cel_sheet_cast(handle);
  const cel_wb_cache_t* model = cel_sheet_model(sheet);
  if (model == nullptr) return generalErrNULLPointer;
  if (model->unsupported.count != 0) return kCellErrUnsupportedCells;
  if (name == nullptr || name[0] == 0) return sdmErrSheetNameMustNotBeBlank;
  if (ucs2_len(name) > kSheetNameMax) return sdmErrSheetNameLongerThan31Chars;
  BrmResult rc = xls_check_sheet_name(name, -1);
  if (rc != NO_ERROR) return rc;
  // Finding the sheet itself is no clash: setting the name it already has succeeds.
  xls_sheet_t* other = cel_sheet_find_by_name(sheet->workbook, name, -1);
  if (other != nullptr && other != handle) return sdmErrSheetNameAlreadyExists;
  // Chart parts name sheets in their series: parsed before the name changes, they follow it.
  if ((rc = cel_cache_parse_all_charts(sheet->workbook)) != NO_ERROR) return rc;
  cel_sheet_cache_set_name(sheet, name);
  return NO_ERROR;
}

BrmResult cel_sheet_insertnew(cel_xlx_file_t* xlx, xls_sheet_t* before, xls_sheet_t** out, uint8_t type,
                              const xls_locale*) {
  auto* wb = reinterpret_cast<xls_file*>(xlx);
  cel_wb_cache_t* model = cel_cache_get(wb);
  if (model == nullptr) return generalErrNULLPointer;
  // Cleared before the steps that can fail, so from here on an error leaves the caller with null.
  if (out != nullptr) *out = nullptr;
  if (model->sheets.count == 0) return generalErrUnknownError;
  uint16_t* name = nullptr;
  BrmResult rc = xls_autogen_name(wb, &name, type == kChartSheet ? kChartBase : kSheetBase);
  if (rc != NO_ERROR) return rc;
  auto* sheet = static_cast<cel_sheet_cache_t*>(model->pool.mem.alloc(model->pool.mem.context, sizeof(cel_sheet_cache_t)));
  if (sheet == nullptr) {
    std::free(name);
    return generalErrMemoryError;
  }
  rc = cel_sheet_cache_init(&model->pool, wb, sheet, type == kChartSheet ? kChartSheet : 0, name, nullptr,
                            &model->sheet_driver);
  std::free(name);
  if (rc == NO_ERROR) rc = cel_sheet_cache_load(model, wb, sheet);
  // Null appends, and so does a sheet that is not in the list, because its index is then the
  // count.
  int32_t position = before != nullptr ? cel_sheet_index(wb, before) : static_cast<int32_t>(model->sheets.count);
  if (rc == NO_ERROR) rc = xls_array_insert(&model->sheets, static_cast<uint32_t>(position), &sheet);
  // Until the list has taken the sheet it belongs to this function, which must free it on failure.
  if (rc != NO_ERROR) {
    cel_sheet_cache_free(sheet);
    return rc;
  }
  const auto at = static_cast<uint32_t>(position);
  // A first sheet at or after the new one moves along: with the new sheet at 1, 2 becomes 3. A
  // value of 0 stays 0 even when the sheet goes to the front.
  if (model->first_sheet != 0 && model->first_sheet >= at) ++model->first_sheet;
  for (uint32_t k = 0; k < model->defined_names.count; ++k) {
    cel_cache_named_t* named = cel_at<cel_cache_named_t>(&model->defined_names, k);
    // Local names store their sheet's position plus one, and 0 for none, which this test never
    // reaches. With the new sheet at 1, a name of the sheet at 1 goes from 2 to 3, while one of
    // the sheet at 0 keeps its 1.
    if (named->local_sheet >= at + 1) ++named->local_sheet;
  }
  if (out != nullptr) *out = cel_sheet_handle_of(sheet);
  return NO_ERROR;
}
