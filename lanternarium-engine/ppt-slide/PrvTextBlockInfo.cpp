/*
 * Grows and frees the two arrays a text block owns, one element at a time on the C heap.
 */
#include "lanternarium-engine/ppt-slide/PrvTextBlockInfo.h"

#include <cstdlib>

namespace lanternarium {

namespace {

template <class T>
BrmResult Grow(T** items, uint32_t count, const T& item) {
  // Keeps the byte count below from wrapping round.
  if (count >= UINT32_MAX / sizeof(T) - 1) return ssdmErrMemoryError;
  // The result goes to a local first, because a failed realloc leaves the old array valid and
  // still owned by the block.
  void* grown = std::realloc(*items, (static_cast<size_t>(count) + 1) * sizeof(T));
  if (grown == nullptr) return ssdmErrMemoryError;
  *items = static_cast<T*>(grown);
  (*items)[count] = item;
  return NO_ERROR;
}

}  // namespace

BrmResult AppendSlideNumber(PrvTextBlockInfo* block, uint32_t position) {
  const BrmResult rc = Grow(&block->slideNumbers, block->slideNumberCount, position);
  if (rc == NO_ERROR) ++block->slideNumberCount;
  return rc;
}

BrmResult AppendInteractive(PrvTextBlockInfo* block, uint32_t position) {
  const BrmResult rc = Grow(&block->interactive, block->interactiveCount, PrvInteractivePair{position, 0});
  if (rc == NO_ERROR) ++block->interactiveCount;
  return rc;
}

// Pointers and counts are cleared together, so the block can be appended to or freed again.
void FreeBlockArrays(PrvTextBlockInfo* block) {
  std::free(block->slideNumbers);
  std::free(block->interactive);
  block->slideNumbers = nullptr;
  block->interactive = nullptr;
  block->slideNumberCount = 0;
  block->interactiveCount = 0;
}

}  // namespace lanternarium
