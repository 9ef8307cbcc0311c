// Choice of path (General, picture or sections) and the '#' fill for values that cannot be shown.
#include "cellarium-engine/format/NumberFormatPrinter.h"

#include <cmath>

#include "cellarium-engine/format/FormatPrinting.h"

namespace {

// Writes 252 '#' units and a terminator, so out must hold kXlsFormattedNumberUnits units. It
// starts again at out[0] and so covers whatever a half-finished print left there.
uint32_t Fill(uint16_t* out) {
  for (uint32_t i = 0; i < kXlsFormattedNumberMax; ++i) out[i] = '#';
  out[kXlsFormattedNumberMax] = 0;
  return kXlsFormattedNumberMax;
}

// A null format counts as General. A lone "@" does too, so a number under the text format prints
// as General.
bool IsGeneral(const uint16_t* format) {
  if (format == nullptr) return true;
  const FormatSpan span{format, FormatLength(format, 8)};
  return FormatEqualsAscii(span, "General") || (span.length == 1 && format[0] == '@');
}

bool IsTextSection(const FormatSection& s) { return s.length == 1 && s.text[0] == '@'; }

uint32_t PrintWithSections(double value, bool is_1904, const xls_locale* locale, const uint16_t* format,
                           uint16_t* out, DRGBValue* colour) {
  FormatSections sections;
  // A failed parse still has to be released, and it is the one path here that returns 0 with an
  // empty string instead of the '#' fill.
  if (!ParseSections(format, &sections)) {
    FreeSections(&sections);
    out[0] = 0;
    return 0;
  }
  const bool negative = value < 0;
  // With "0;(0)" the value -5 takes the second section and prints as (5): that section shows the
  // negative itself, so no minus is added. With "0" alone, or "0;@", it takes the first section
  // and gets a minus.
  const bool second = negative && sections.count > 1 && !IsTextSection(sections.part[1]);
  const FormatSection& section = sections.part[second ? 1 : 0];
  // Set before printing, so a value that ends as '#' still carries its section's colour.
  if (colour != nullptr && section.has_colour) *colour = section.colour;
  FormatWriter w(out, kXlsFormattedNumberUnits);
  bool ok = !(section.has_date && negative);
  if (ok) {
    const bool sign = negative && !second;
    ok = PrintSection(&w, section, std::fabs(value), sign, is_1904, locale);
  }
  // section refers into sections, so the release has to come after its last use.
  FreeSections(&sections);
  if (!ok || w.overflow()) return Fill(out);
  return w.length();
}

}  // namespace

uint32_t xls_print_formatted_number(double value, bool is_1904, uint32_t width, const xls_text_measure* font,
                                    const xls_locale* locale, const uint16_t* format, uint16_t* out,
                                    DRGBValue* colour) {
  // Cleared before the first return, so the caller gets a defined colour on each path.
  if (colour != nullptr) *colour = DRGBValue{0, 0, 0, 0};
  if (out == nullptr) return 0;
  if (!std::isfinite(value)) return Fill(out);
  if (IsGeneral(format)) {
    FormatWriter w(out, kXlsFormattedNumberUnits);
    PrintGeneral(&w, value, width, font, locale);
    return w.overflow() ? Fill(out) : w.length();
  }
  // Tried after General and before the sections. A format that fails the picture test, such as
  // "0.00", goes on to PrintWithSections.
  if (IsPictureFormat(format)) {
    FormatWriter w(out, kXlsFormattedNumberUnits);
    const bool ok = PrintPicture(&w, format, value);
    return (!ok || w.overflow()) ? Fill(out) : w.length();
  }
  return PrintWithSections(value, is_1904, locale, format, out, colour);
}

uint32_t xls_print_formatted_number(double value, bool is_1904, const xls_locale* locale, const uint16_t* format,
                                    uint16_t* out, DRGBValue* colour) {
  return xls_print_formatted_number(value, is_1904, 0, nullptr, locale, format, out, colour);
}

uint32_t xls_print_formatted_text(const uint16_t* text, uint32_t length, uint32_t /*width*/,
                                  const xls_text_measure* /*font*/, const uint16_t* /*format*/, uint16_t* out,
                                  uint32_t capacity, DRGBValue* colour) {
  if (colour != nullptr) *colour = DRGBValue{0, 0, 0, 0};
  if (out == nullptr || capacity == 0) return 0;
  uint32_t n = 0;
  // n + 1 < capacity keeps one unit for the terminator, so a capacity of 1 yields an empty string.
  // A zero unit in the text ends the copy before length does.
  while (text != nullptr && n < length && n + 1 < capacity && text[n] != 0) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
  return n;
}
