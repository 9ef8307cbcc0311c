/*
 * Maps a presentation message type to the channel it is broadcast on, and frees the atom vector
 * that a slide reload message owns, so a sender must allocate it with new.
 */
#include "lanternarium-engine/model/PowerPointMessages.h"

namespace lanternarium {

DPowerPointSlideReloadMessage::~DPowerPointSlideReloadMessage() { delete atoms; }

uint32_t PptMessageChannel(uint32_t type) {
  switch (type) {
    case kPptDataShiftMessage:
    case kPptSlideReloadMessage:
    case kPptSlideContainerReloadMessage:
    case kPptSlideDeleteMessage:
      return kPptModelChannel;
    case kPptDataChangeMessage:
    case kPptDataRedrawMessage:
      return kPptDataChannel;
    case kPptSelectionChangeMessage:
    case kPptCursorChangeMessage:
    case kPptShowSelectionMessage:
      return kPptSelectionChannel;
    default:
      // No channel is numbered 0, so a caller can tell an unknown type.
      return 0;
  }
}

}  // namespace lanternarium
