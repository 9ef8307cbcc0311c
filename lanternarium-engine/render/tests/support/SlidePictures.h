// Test support: a slide of an opened .ppt drawn through the slide renderer into a picture, and the
// rectangles of the shapes the renderer leaves undrawn, for the pixel and LibreOffice comparisons.
#pragma once

#include <cstdint>
#include <vector>

#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "platform/fonts/IBrmFontManager.h"
#include "testsupport/ImageCompare.h"

namespace lanternarium::test {

// Draws the displayable slide of that index width pixels wide (height by the slide's aspect) on a
// cairo canvas; undrawn, when given, receives the pixel rectangles of shapes of types not drawn.
BrmResult DrawPresentationSlide(OpenedPresentation& presentation, IBrmFontManager* fonts, uint16_t index, int width, officina::test::RgbImage* out,
                                std::vector<officina::test::PixelRect>* undrawn);

}  // namespace lanternarium::test
