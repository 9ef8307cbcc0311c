// The outline of one slide as the outline view shows it, shared by both presentation models: the
// slide's entries in the outline flattener (its title or the placeholder of a missing one, then its
// body blocks), one element per paragraph with its text, indent level and column.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/ModelRecords.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

class ISlide;
class DOutlineViewFlattener;

// A missing title, and the first entry when its text is empty, give an element of empty text at level
// -1. Title paragraphs are one level above their indent. Any error ends the work and is returned; the
// array may then be partly filled and is still released with CommonReleaseSlideOutline. No memory:
// generalErrMemoryError.
BrmResult CommonGetSlideOutline(ISlide* slide, uint16_t slideIndex, DOutlineViewFlattener* flattener,
                                SlideOutlineData** outline, int32_t* count);
// Destroys the texts in reverse order and the array, and sets *outline to null; a null array does
// nothing. The array ends at its first element without text (the one allocated past the last).
void CommonReleaseSlideOutline(SlideOutlineData** outline);

}  // namespace lanternarium
