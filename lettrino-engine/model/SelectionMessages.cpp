/*
 * Appends ranges to a selection message, enlarging its storage in steps.
 */
#include "lettrino-engine/model/SelectionMessages.h"

namespace lettrino {

BrmResult DSelectionChangeMessage::AddRange(DRange range, uint32_t limit) {
  if (count == room) {
    // With limit 25, room goes 10, 20, 25, and the 26th range fails.
    uint32_t grown = room + 10 < limit ? room + 10 : limit;
    if (grown <= room) return wdmErrMemoryError;
    auto* larger = static_cast<DRange*>(std::realloc(ranges, sizeof(DRange) * grown));
    if (larger == nullptr) return wdmErrMemoryError;
    ranges = larger;
    room = grown;
  }
  ranges[count++] = range;
  return NO_ERROR;
}

}  // namespace lettrino
