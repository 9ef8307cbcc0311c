/*
 * Supplies the parser's callbacks for an open workbook, with the xls_file passed as their context.
 * Sheets are found by a linear search over their names. Defined names and sheet references take
 * separate ways for workbooks of the cached model and for the others.
 */
#include "cellarium-engine/calc/ParserWorkbookModel.h"

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/WbCache.h"

namespace {

bool SameName(const uint16_t* stored, const uint16_t* name, uint32_t length) {
  if (stored == nullptr) return false;
  for (uint32_t i = 0; i < length; ++i) {
    // Testing for the terminator first keeps the loop from reading past a shorter stored name.
    if (stored[i] == 0 || ucs2_toupper(stored[i]) != ucs2_toupper(name[i])) return false;
  }
  // Rejects longer names: "Sheet1" has length 6, and "Sheet10" still has '0' at index 6.
  return stored[length] == 0;
}

int32_t SheetIndex(void* context, const uint16_t* name, uint32_t length) {
  auto* wb = static_cast<xls_file*>(context);
  const uint32_t count = xls_sheet_count(wb);
  for (uint32_t i = 0; i < count; ++i) {
    if (SameName(xls_sheet_name(wb, i), name, length)) return static_cast<int32_t>(i);
  }
  return -1;
}

xls_sheet_t* SheetAt(void* context, int32_t index) {
  return xls_sheet_handle(static_cast<xls_file*>(context), index);
}

xls_expr_named_t* FindName(void* context, xls_sheet_t* sheet, const uint16_t* text, uint16_t* index) {
  auto* wb = static_cast<xls_file*>(context);
  if (xls_is_xlx(wb)) return cel_get_named_expr_by_name(wb, sheet, text, false, index);
  // The sheet's own name before the workbook's; names of other sheets are not seen.
  int64_t found = -1;
  // Stopping below 0xFFFF keeps the 1-based index within uint16_t.
  for (uint32_t i = 0; i < wb->name_info.count && i < 0xFFFF; ++i) {
    const xls_expr_named_t& named = wb->names[i].named;
    if (named.text == nullptr || (named.sheet != nullptr && named.sheet != sheet)) continue;
    if (ucs2_cmpi(named.text, text) != 0) continue;
    // A workbook name is taken only if none was found before, while the sheet's own name replaces
    // it and ends the search. With a workbook match at 2 and the sheet's at 5, the index given is
    // 6.
    if (found < 0 || named.sheet != nullptr) found = i;
    if (named.sheet != nullptr) break;
  }
  if (found < 0) return nullptr;
  *index = static_cast<uint16_t>(found + 1);
  return &wb->names[found].named;
}

BrmResult AddSheetRef(void* context, xls_sheet_t* first, xls_sheet_t* last) {
  // The cached model keeps sheet references in the formulas themselves.
  if (xls_is_xlx(static_cast<xls_file*>(context))) return NO_ERROR;
  return xls_file_add_sheet_ref(static_cast<xls_file*>(context), first, last);
}

}  // namespace

xls_parser_workbook xls_parser_workbook_of(xls_file* wb) {
  if (wb == nullptr) return xls_parser_workbook{nullptr, nullptr, nullptr, nullptr, nullptr};
  return xls_parser_workbook{wb, SheetIndex, SheetAt, AddSheetRef, FindName};
}
