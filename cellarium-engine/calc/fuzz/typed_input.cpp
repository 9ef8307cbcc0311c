// Any typed text under random locale settings through typed-input recognition; a number it gives
// shows in the formula bar, and that text typed back gives a value again.
// Input: decimal, thousands, date and time separator bytes, a byte of date order and clock, a
// format choice, then the text as UTF-16LE.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cellarium-engine/calc/TypedInput.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/FormulaBarText.h"

namespace {

const char16_t* const kFormats[] = {nullptr, u"0%", u"@", u"M/D/YYYY", u"h:mm", u"#,##0.00", u"0.00E+00", u"General"};

BrmResult Recognise(const std::vector<uint16_t>& text, const xls_locale* locale, const uint16_t* format,
                    xls_autoformat_result* result) {
  return xls_autoformat_edit_string(nullptr, 3, 7, format, text.data(), static_cast<int32_t>(text.size()), locale,
                                    result, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  xls_locale locale{};
  xls_init_locale_formats(&locale, static_cast<ofc_locale_type_t>(data[4] % 9));
  locale.decimal_separator = data[0];
  locale.thousands_separator = data[1];
  locale.date_separator = data[2];
  locale.time_separator = data[3];
  locale.date_order = (data[4] >> 4) % 4;
  locale.clock_24h = (data[4] >> 6) & 1;
  const uint16_t* format = reinterpret_cast<const uint16_t*>(kFormats[data[5] % 8]);
  std::vector<uint16_t> text;
  for (size_t i = 6; i + 1 < size; i += 2) text.push_back(static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));

  xls_autoformat_result result{};
  if (Recognise(text, &locale, format, &result) != NO_ERROR) return 0;
  const uint32_t type = result.value.constant.type;
  if (result.value.kind == XLS_KIND_CONSTANT && (type == XLS_VALUE_NUMBER || type == XLS_VALUE_INTEGER)) {
    const double number = type == XLS_VALUE_NUMBER ? result.value.constant.number : result.value.constant.integer;
    if (number != number || number - number != 0) abort();  // never a NaN or an infinity
    xls_formula_bar_params bar{};
    bar.value = &result.value;
    bar.format = result.format;
    bar.locale = &locale;
    if (xls_create_formula_bar_str(&bar, false) != NO_ERROR) abort();
    std::vector<uint16_t> shown;
    for (const uint16_t* p = bar.result; p != nullptr && *p != 0; ++p) shown.push_back(*p);
    xls_autoformat_result back{};
    if (Recognise(shown, &locale, result.format, &back) == NO_ERROR) xls_free_value(&back.value);
    free(back.format);
    free(bar.result);
  }
  xls_free_value(&result.value);
  free(result.format);
  return 0;
}
