// The title of a slide as its slide part writes it: the text of the first shape whose placeholder is a
// title ("title" or "ctrTitle"), its paragraphs ended by U+000D (the last one's mark dropped) and its line
// breaks U+000B. The model answers slide titles with it until slides are read as objects.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/ResultCodes.h"

class IBrmStream;

namespace lanternarium {

// *title: the title's UTF-16 text, empty when the slide has no title placeholder or an empty one. A part
// that ends or fails before its title is read gives the reader's code.
BrmResult ReadSlideTitle(IBrmStream* slidePart, std::vector<uint16_t>* title);

}  // namespace lanternarium
