// Arbitrary typed formulas through the parser. Input: a mode byte (bit 0: the text is UTF-16LE
// pairs, else one unit per byte; bit 1: a locale with ',' as decimal separator), then the text.
// A parse either gives a tree and no error, or an error with a span inside the text and no tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

char g_sheets[2][8];

int32_t SheetIndex(void*, const uint16_t* name, uint32_t length) {
  if (length == 6 && name[0] == 'S' && name[5] >= '1' && name[5] <= '2') return name[5] - '1';
  return -1;
}

xls_sheet_t* SheetAt(void*, int32_t index) { return reinterpret_cast<xls_sheet_t*>(g_sheets[index & 1]); }

BrmResult AddRef(void*, xls_sheet_t*, xls_sheet_t*) { return 0; }

xls_expr_named_t g_rate{};

xls_expr_named_t* FindName(void*, xls_sheet_t*, const uint16_t* text, uint16_t* index) {
  static const uint16_t kRate[] = {'R', 'a', 't', 'e', 0};
  if (ucs2_cmpi(text, kRate) != 0) return nullptr;
  *index = 1;
  return &g_rate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static xls_locale* comma = [] {
    auto* locale = new xls_locale{};
    xls_init_locale_formats(locale, ofc_locale_germany);
    return locale;
  }();
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<uint16_t> text;
  if (mode & 1) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));
  } else {
    for (size_t i = 1; i < size; ++i) text.push_back(data[i]);
  }
  text.push_back(0);
  const uint32_t length = ucs2_len(text.data());
  const xls_parser_workbook book{nullptr, SheetIndex, SheetAt, AddRef, FindName};
  xls_parser_error_t error{};
  xls_packed_expr_t packed{};
  const BrmResult rc = xls_parser(text.data(), (mode & 2) ? comma : nullptr, &book, nullptr, 3, 7, &error, &packed);
  if (rc != 0) {
    if (packed.count != 0) abort();
    return 0;
  }
  if (error.code == 0) {
    if (packed.count == 0 || expr_root_expr(&packed) == nullptr) abort();
  } else {
    if (packed.count != 0 || error.code > XLS_PARSE_GENERAL_ERROR) abort();
    if (error.start < 0 || error.end < error.start || static_cast<uint32_t>(error.end) > length + 1) abort();
  }
  expr_free(&packed, 1);
  return 0;
}
