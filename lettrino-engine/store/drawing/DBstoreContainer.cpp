/*
 * Turns a blip index into the picture offset stored in the matching entry; an index without an
 * entry is not an error.
 */
#include "lettrino-engine/store/drawing/DBstoreContainer.h"

#include "lettrino-engine/store/drawing/DBSEShape.h"

namespace lettrino {

DBSEShape* DBstoreContainer::GetEntry(uint32_t blipIndex) const {
  if (blipIndex == 0) return nullptr;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    // Null children and other record types are not counted: with children FBSE, other, FBSE, index
    // 2 gives the third child.
    if (child == nullptr || child->GetShapeType() != escher::kFBSE) continue;
    if (++seen == blipIndex) return static_cast<DBSEShape*>(child);
  }
  return nullptr;
}

BrmResult DBstoreContainer::GetAPOGraphicOffset(uint32_t blipIndex, uint32_t* offset) {
  if (offset == nullptr) return generalErrNULLPointer;
  *offset = escher::kUnset;
  DBSEShape* entry = GetEntry(blipIndex);
  if (entry == nullptr) return NO_ERROR;
  wdFBSE bytes;
  BrmResult result = entry->ReadBSEData(&bytes);
  if (result == NO_ERROR) *offset = bytes.FoDelay();
  return result;
}

}  // namespace lettrino
