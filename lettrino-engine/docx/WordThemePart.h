// The theme fonts of a word-processing package, read straight from its theme part while the model
// loads: the latin typefaces of the major (headings) and minor (body) fonts, which the font table's
// theme references resolve to.
#pragma once

#include "package/xml/DXMLTokenizer.h"
#include "package/zip/Unzip.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Reads the theme part of that entry name. Both names start null and become malloc'd texts (the
// caller frees them with free) when the font scheme gives a latin typeface; an empty typeface gives
// none. A null or empty name, or an entry the package lacks, is no error. A tokenizer or zip error is
// returned, and without memory 0x073703FD; the end of the data is success. The names found before an
// error stay set.
BrmResult ParseThemePart(BrmZip::unzFile zip, const char* entry, char** majorFont, char** minorFont);

// Reads the font element (a:majorFont, a:minorFont) named element, whose start tag was read last, up to
// its end tag: *name is freed and becomes the typeface of its a:latin, null without one. The end of the
// data is success.
BrmResult ParseThemeFont(DXMLTokenizer* tokenizer, const char* element, char** name);

}  // namespace lettrino
