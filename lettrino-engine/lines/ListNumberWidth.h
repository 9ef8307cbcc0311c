// The width a paragraph's list number reserves before its text, measured in the number's font.
#pragma once

#include <cstdint>

#include "lettrino-engine/canvas/DCanvasManager.h"

namespace lettrino {

// style: the list's number format code (23 bullet, -1 the number text as it stands); levelTemplate:
// the level's text, whose characters below U+0009 stand for level numbers. The font must be set.
BrmResult ReservedNumberWidth(DCanvasManager* canvas, int8_t style, VString* levelTemplate, VString* numberText,
                              int* reserved, int* measured);

}  // namespace lettrino
