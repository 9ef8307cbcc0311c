// Number-format strings from files through the classifier, the rebuilder and the printer.
// Input: 8 bytes of a double, a flag byte (bit 0: 1904 system, bit 1: a German locale), then the
// format as UTF-16LE pairs. Printing must stay inside its buffer and end in a terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/format/NumberFormatPrinter.h"

namespace {

uint32_t Pitch(void*, const uint16_t*, uint32_t length) { return length * 90; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static xls_locale* german = [] {
    auto* locale = new xls_locale{};
    xls_init_locale_formats(locale, ofc_locale_germany);
    return locale;
  }();
  if (size < 9) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const uint8_t flags = data[8];
  std::vector<uint16_t> format;
  for (size_t i = 9; i + 1 < size; i += 2) format.push_back(static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));
  format.push_back(0);
  const xls_locale* locale = (flags & 2) ? german : nullptr;

  std::vector<uint16_t> out(kXlsFormattedNumberUnits + 1, 0xFFFF);
  DRGBValue colour{};
  const xls_text_measure measure{nullptr, Pitch};
  const uint32_t n = xls_print_formatted_number(value, (flags & 1) != 0, (flags & 4) ? 900 : 0, &measure, locale,
                                                format.data(), out.data(), &colour);
  if (n > kXlsFormattedNumberMax || out[n] != 0 || out[kXlsFormattedNumberUnits] != 0xFFFF) abort();

  xls_nf_parser parser;
  parser.init(format.data(), locale);
  xls_nf_parser::inf changed = parser.current();
  changed.decimal_places = (changed.decimal_places + 1) % 31;
  parser.make_changes(&changed, locale);
  const uint16_t* current = parser.get_current_number_format(nullptr);
  if (current == nullptr) abort();
  xls_nf_parser::format_family(current);
  return 0;
}
