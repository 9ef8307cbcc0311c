// The element tree of lntr_get_slide_outline, built from a slide's flat list of paragraphs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/ModelRecords.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

// The C library's allocator, or the tests' failing one.
struct OutlineAllocator {
  void* (*allocate)(size_t bytes);
  void* (*reallocate)(void* block, size_t bytes);
};
OutlineAllocator DefaultOutlineAllocator();

// The first item is the top element; the items after an item become its children while their depth
// is greater and, below the top, they lie in the same text block; the first item that does not fit
// is tried against the parent, and what is left when the top's children end is dropped. No stack
// frame per depth level. An allocation failure gives 0x07370001 with what was built in *out, which
// FreeOutlineTree frees. count 0 gives a null tree.
BrmResult BuildOutlineTree(const SlideOutlineData* items, int32_t count, lntr_outline_element** out,
                           const OutlineAllocator& allocator);
// Frees every text, every child array and the top array; sets *tree to null.
void FreeOutlineTree(lntr_outline_element** tree);

}  // namespace lanternarium
