/*
 * Both tests ask the C library's wide-character classes through one shared locale object, created
 * on first use and never freed.
 */
#include "cellarium-engine/view/WordBreaks.h"

#include <locale.h>
#include <wctype.h>

namespace {

// Made once; "C" (ASCII classes only) when the system has no C.UTF-8.
locale_t BreakLocale() {
  static const locale_t made = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l != static_cast<locale_t>(0) ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return made;
}

}  // namespace

bool cel_is_break_space(uint16_t character) {
  const locale_t l = BreakLocale();
  return l != static_cast<locale_t>(0) ? iswspace_l(character, l) != 0 : character == ' ' || character == '\t';
}

bool cel_is_break_punctuation(uint16_t character) {
  const locale_t l = BreakLocale();
  // If even the "C" locale could not be made, no character is punctuation, though space and tab
  // still count as spaces.
  return l != static_cast<locale_t>(0) && iswpunct_l(character, l) != 0;
}
