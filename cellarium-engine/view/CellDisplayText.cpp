#include "cellarium-engine/view/CellDisplayText.h"

#include <algorithm>
#include <cstdlib>

#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/chart/FontMetrics.h"
#include "cellarium-engine/format/NumberFormatPrinter.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

struct FaceMeasure {
  uint32_t face;
  uint32_t height;
};

// Twips of a text in the cell's font, by the built-in metrics of the face that stands for it.
uint32_t MeasureTwips(void* context, const uint16_t* text, uint32_t length) {
  const auto* m = static_cast<const FaceMeasure*>(context);
  fe_info info{};
  fe_font_info(m->face, &info);
  return static_cast<uint32_t>(uint64_t{m->height} * fe_string_width(m->face, text, length) / info.em);
}

const xls_basic_value_t* Shown(const xls_basic_value_t* value) {
  if (value->type != XLS_VALUE_ARRAY) return value;
  const auto& a = value->array;
  return a.rows > 0 && a.columns > 0 && a.elements != nullptr ? &a.elements[0] : nullptr;
}

}  // namespace

BrmResult cel_view_display_text(xls_file* wb, const xls_basic_value_t* value, const uint16_t* format,
                                uint32_t room_twips, const xls_font_t* font, const xls_locale* locale,
                                cel_display_text* out) {
  if (value == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = cel_display_text{};
  const xls_basic_value_t* shown = Shown(value);
  if (shown == nullptr || shown->type == XLS_VALUE_EMPTY) return NO_ERROR;
  if (shown->type != XLS_VALUE_INTEGER && shown->type != XLS_VALUE_NUMBER) {
    out->text = xls_basic_value_tostring(shown, locale);
    return out->text != nullptr ? NO_ERROR : generalErrMemoryError;
  }
  const double number = shown->type == XLS_VALUE_INTEGER ? shown->integer : shown->number;
  FaceMeasure measure{kFeDefaultFace, 200};
  if (font != nullptr) {
    biff_font match{font->name, font->weight, font->options, font->family};
    fe_match(&match, &measure.face, kFeDefaultFace);
    measure.height = font->height;
  }
  const xls_text_measure by_font{&measure, MeasureTwips};
  uint16_t buffer[kXlsFormattedNumberUnits];
  DRGBValue colour{0, 0, 0, 0};
  static const uint16_t kGeneral[] = {'G', 'e', 'n', 'e', 'r', 'a', 'l', 0};
  xls_print_formatted_number(number, wb != nullptr && xls_1904_dates(wb), room_twips, &by_font, locale,
                             format != nullptr ? format : kGeneral, buffer, &colour);
  // A number wider than its room shows as number signs filling the room.
  if (room_twips != 0 && MeasureTwips(&measure, buffer, ucs2_len(buffer)) > room_twips) {
    static const uint16_t kSign[] = {'#'};
    const uint32_t sign = std::max<uint32_t>(MeasureTwips(&measure, kSign, 1), 1);
    const uint32_t count = std::min<uint32_t>(room_twips / sign, kXlsFormattedNumberMax);
    for (uint32_t k = 0; k < count; ++k) buffer[k] = '#';
    buffer[count] = 0;
  }
  out->text = ucs2_dup(buffer);
  if (out->text == nullptr) return generalErrMemoryError;
  // The printer leaves the colour all zero when the format names none.
  out->has_colour = colour.red != 0 || colour.green != 0 || colour.blue != 0 || colour.flag != 0;
  out->colour = colour;
  return NO_ERROR;
}
