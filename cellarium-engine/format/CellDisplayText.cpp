// Display text of a cell. A number or word wider than its column becomes a row of '#' as wide as
// the column allows; a text is never cut here (it may flow into its neighbours).
#include "cellarium-engine/format/CellDisplayText.h"

#include <cstdlib>

#include "cellarium-engine/format/NumberFormatPrinter.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint32_t kDefaultHeight = 200;  // twips: 10 points
// Room for any formatted number; the printer writes at most kXlsFormattedNumberUnits of it.
constexpr uint32_t kDisplayUnits = 511;

// What MeasureText needs to scale a width; it travels through the printer as the untyped context
// pointer.
struct FaceMeasure {
  uint32_t face;
  uint32_t height;
  uint32_t em;
};

uint32_t MeasureText(void* context, const uint16_t* text, uint32_t length) {
  const FaceMeasure* m = static_cast<const FaceMeasure*>(context);
  if (m->em == 0) return 0;
  // Font units to twips: 1000 units at height 200 with an em of 2000 give 100. The product is
  // taken in 64 bits before the division. An em of 0 measures as 0 above, so such text fits any
  // width.
  return static_cast<uint32_t>(uint64_t{fe_string_width(m->face, text, length)} * m->height / m->em);
}

FaceMeasure FaceOf(const xls_format_cell_params& p) {
  FaceMeasure m{kFeDefaultFace, p.font_height != 0 ? p.font_height : kDefaultHeight, 0};
  // The match has to come before the font info is read, since the em must belong to the face
  // finally chosen.
  if (p.font != nullptr) fe_match(p.font, &m.face, kFeDefaultFace);
  fe_info info{};
  fe_font_info(m.face, &info);
  m.em = info.em;
  return m;
}

// The text itself when it fits the width, else as many '#' as fit (possibly none).
BrmResult Fitted(uint16_t* text, const xls_format_cell_params& p, const FaceMeasure& m, uint16_t** out) {
  // Takes over text: it is either handed on through out or freed here, so callers must not free it
  // afterwards.
  const uint32_t length = ucs2_len(text);
  if (p.width == 0 || MeasureText(const_cast<FaceMeasure*>(&m), text, length) <= p.width) {
    *out = text;
    return NO_ERROR;
  }
  static const uint16_t kHash[] = {'#', 0};
  const uint32_t one = MeasureText(const_cast<FaceMeasure*>(&m), kHash, 1);
  // Rounds down: width 960 with a '#' of 111 gives 8. A column narrower than one '#' gives an
  // empty text.
  uint32_t count = one != 0 ? p.width / one : 0;
  if (count > kDisplayUnits) count = kDisplayUnits;
  std::free(text);
  *out = static_cast<uint16_t*>(std::malloc((count + 1) * sizeof(uint16_t)));
  if (*out == nullptr) return generalErrMemoryError;
  for (uint32_t i = 0; i < count; ++i) (*out)[i] = '#';
  (*out)[count] = 0;
  return NO_ERROR;
}

BrmResult Number(xls_format_cell_params* p, double value, const FaceMeasure& m, uint16_t** out) {
  uint16_t* text = static_cast<uint16_t*>(std::malloc(kDisplayUnits * sizeof(uint16_t)));
  if (text == nullptr) return generalErrMemoryError;
  const xls_text_measure measure{const_cast<FaceMeasure*>(&m), MeasureText};
  DRGBValue colour{};
  xls_print_formatted_number(value, (p->flags & XLS_FORMAT_CELL_1904) != 0, p->width, &measure, p->locale, p->format,
                             text, &colour);
  // Only red, green and blue are looked at, so black leaves the flag clear.
  if (colour.red != 0 || colour.green != 0 || colour.blue != 0) {
    p->result_flags |= XLS_FORMAT_CELL_HAS_COLOUR;
    p->colour = colour;
  }
  return Fitted(text, *p, m, out);
}

// An array is shown by its first element; an empty one gives null, which the caller displays as an
// empty value.
const xls_basic_value_t* Shown(const xls_basic_value_t* basic) {
  if (basic->type != XLS_VALUE_ARRAY) return basic;
  if (basic->array->rows <= 0 || basic->array->columns == 0 || basic->array->elements == nullptr) return nullptr;
  return basic->array->elements;
}

}  // namespace

BrmResult xls_format_cell(xls_format_cell_params* p) {
  if (p == nullptr || p->value == nullptr) return generalErrNULLPointer;
  // The outputs are reset before anything can fail, so an error leaves no stale result to free.
  p->result = nullptr;
  p->result_flags = 0;
  p->colour = DRGBValue{};
  xls_value_t shown{};
  if (p->value->kind == XLS_KIND_RANGE) {
    xls_value_error(&shown, BIFF_ERR_VALUE);
  } else {
    const xls_basic_value_t* basic = nullptr;
    xls_basic_value(p->value, &basic);
    basic = basic != nullptr ? Shown(basic) : nullptr;
    // An array inside an array is not followed; shown then keeps its zeroed state.
    if (basic != nullptr && basic->type != XLS_VALUE_ARRAY) shown.constant = *basic;
  }
  const xls_basic_value_t& basic = shown.constant;
  // Returns before any font lookup: text is neither measured nor replaced by '#'.
  if (basic.type == XLS_VALUE_TEXT) {
    p->result = xls_value_tostring(&shown, p->locale);
    return p->result != nullptr ? NO_ERROR : generalErrMemoryError;
  }
  const FaceMeasure m = FaceOf(*p);
  if (basic.type == XLS_VALUE_INTEGER) return Number(p, basic.integer, m, &p->result);
  if (basic.type == XLS_VALUE_NUMBER) return Number(p, basic.number, m, &p->result);
  // What remains, such as booleans and errors, ignores the number format but is still fitted to
  // the width.
  uint16_t* word = xls_value_tostring(&shown, p->locale);
  if (word == nullptr) return generalErrMemoryError;
  return Fitted(word, *p, m, &p->result);
}
