// The end-of-paragraph and end-of-cell marks as text.
#pragma once

#include "platform/core/VString.h"

namespace lettrino {

// Character 13, as CP1252 text or (wide) UTF-16LE; a null string is left alone.
void GetEop(VString* text, bool wide);
// Character 7 at depth 1; nested cells end with a paragraph mark.
void GetEoc(VString* text, int depth, bool wide);
bool IsEop(const VString* text);

}  // namespace lettrino
