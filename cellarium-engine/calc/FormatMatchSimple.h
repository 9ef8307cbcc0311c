// Recognition of the simplest typed texts: the boolean words, the error words and plain numbers.
// The formula parser uses it for its TRUE and FALSE names.
#pragma once

#include "cellarium-engine/calc/CellValue.h"

struct xls_locale;

// 1 with value set when text is a boolean word, an error word, an integer or a number (followed
// only by spaces); else 0 and value untouched. Numbers use the locale's decimal separator.
int xls_format_match_simple(const unsigned short* text, const xls_locale* locale, xls_value_t* value);
