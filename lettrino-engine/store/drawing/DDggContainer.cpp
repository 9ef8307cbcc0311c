/*
 * Forwards a picture lookup to the first blip store child; without one the answer is kUnset and
 * success, not an error.
 */
#include "lettrino-engine/store/drawing/DDggContainer.h"

#include "lettrino-engine/store/drawing/DBstoreContainer.h"

namespace lettrino {

BrmResult DDggContainer::GetAPOGraphicOffset(uint32_t blipIndex, uint32_t* offset) {
  if (offset == nullptr) return generalErrNULLPointer;
  *offset = escher::kUnset;
  DShape* store = FindChild(escher::kBstoreContainer);
  if (store == nullptr) return NO_ERROR;
  return static_cast<DBstoreContainer*>(store)->GetAPOGraphicOffset(blipIndex, offset);
}

}  // namespace lettrino
