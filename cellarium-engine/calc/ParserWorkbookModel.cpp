#include "cellarium-engine/calc/ParserWorkbookModel.h"

#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

bool SameName(const uint16_t* stored, const uint16_t* name, uint32_t length) {
  if (stored == nullptr) return false;
  for (uint32_t i = 0; i < length; ++i) {
    if (stored[i] == 0 || ucs2_toupper(stored[i]) != ucs2_toupper(name[i])) return false;
  }
  return stored[length] == 0;
}

int32_t SheetIndex(void* context, const uint16_t* name, uint32_t length) {
  const auto* wb = static_cast<const xls_file*>(context);
  for (uint32_t i = 0; i < wb->sheet_info.count; ++i) {
    if (wb->sheets[i] != nullptr && SameName(wb->sheets[i]->name, name, length)) return static_cast<int32_t>(i);
  }
  return -1;
}

xls_sheet_t* SheetAt(void* context, int32_t index) {
  const auto* wb = static_cast<const xls_file*>(context);
  if (index < 0 || static_cast<uint32_t>(index) >= wb->sheet_info.count) return nullptr;
  return wb->sheets[index];
}

xls_expr_named_t* FindName(void* context, const uint16_t* text, uint16_t* index) {
  auto* wb = static_cast<xls_file*>(context);
  for (uint32_t i = 0; i < wb->name_info.count && i < 0xFFFF; ++i) {
    xls_expr_named_t& named = wb->names[i].named;
    if (named.text != nullptr && ucs2_cmpi(named.text, text) == 0) {
      *index = static_cast<uint16_t>(i + 1);
      return &named;
    }
  }
  return nullptr;
}

BrmResult AddSheetRef(void* context, xls_sheet_t* first, xls_sheet_t* last) {
  return xls_file_add_sheet_ref(static_cast<xls_file*>(context), first, last);
}

}  // namespace

xls_parser_workbook xls_parser_workbook_of(xls_file* wb) {
  if (wb == nullptr) return xls_parser_workbook{nullptr, nullptr, nullptr, nullptr, nullptr};
  return xls_parser_workbook{wb, SheetIndex, SheetAt, AddSheetRef, FindName};
}
