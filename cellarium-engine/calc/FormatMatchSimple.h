// Recognition of the simplest typed texts: the boolean words, the error words and plain numbers.
// The formula parser uses it for its TRUE and FALSE names.
#pragma once

#include "cellarium-engine/calc/CellValue.h"

struct xls_locale;

// 1 with value set when text is a boolean word, an error word, an integer or a number (followed
// only by spaces); else 0 and value untouched. Numbers use the locale's decimal separator.
int xls_format_match_simple(const unsigned short* text, const xls_locale* locale, xls_value_t* value);

// A typed number in plain decimal form between begin and end: blanks, an optional sign, digits with
// at most one decimal separator (the locale's; '.' without one), an optional exponent, blanks.
// Hexadecimal, "inf", "nan", a foreign separator and a value beyond the range of a double (1e400)
// are no numbers. true with value set; has_point tells whether the separator was typed.
bool xls_read_typed_number(const unsigned short* begin, const unsigned short* end, const xls_locale* locale,
                           double* value, bool* has_point);
