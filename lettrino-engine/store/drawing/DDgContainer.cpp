/*
 * Finds a shape's picture index in two steps: the inherited tree search yields the shape's
 * container, which is then asked for its picture.
 */
#include "lettrino-engine/store/drawing/DDgContainer.h"

#include "lettrino-engine/store/drawing/DCommonContainer.h"

namespace lettrino {

BrmResult DDgContainer::GetAPOGraphicIndex(uint32_t spid, uint32_t* blipIndex) {
  if (blipIndex == nullptr) return generalErrNULLPointer;
  *blipIndex = escher::kUnset;
  DContainer* container = nullptr;
  BrmResult result = GetContainerById(spid, &container);
  // A shape that is not found ends in success with *blipIndex still at kUnset.
  if (result != NO_ERROR || container == nullptr || container->AsCommon() == nullptr) return result;
  bool isGraphic = false;
  uint32_t index = escher::kUnset;
  result = container->AsCommon()->IsAPOGraphic(&isGraphic, &index);
  if (result == NO_ERROR && isGraphic) *blipIndex = index;
  return result;
}

}  // namespace lettrino
