// The two character classes that decide where words begin and end: word characters (whole-word
// find, spell checking, bookmark names) and word enders (the word-boundary searches).
#pragma once

namespace lettrino {

// True when c is a word character; joiner (optional) tells whether c joins the parts of a word
// (apostrophes, hyphens, soft hyphens) rather than being a letter or digit.
bool IsValidWordCharacter(char16_t c, bool* joiner);
// True for every character except letters and digits of ASCII, U+0080..U+009A, U+00A1..U+00A5,
// the apostrophes U+0027 and U+2019, U+001F and the joiners U+200C and U+200D.
bool IsWordEnder(char16_t c);

}  // namespace lettrino
