/*
 * Answers for a group by asking its direct shape containers; groups nested in it are not searched.
 * The picture questions share FirstPicture, so the index and the rectangle come from the same
 * shape. The text box questions go over all shape containers, because they need a count or the
 * last match.
 */
#include "lettrino-engine/store/drawing/DSpgrContainer.h"

#include "lettrino-engine/store/drawing/DSpContainer.h"

namespace lettrino {

// Both pointers must be non-null; the callers see to that. Finding no picture is success with a
// null *picture, so callers must test it as well as the result.
BrmResult DSpgrContainer::FirstPicture(DSpContainer** picture, uint32_t* blipIndex) {
  *picture = nullptr;
  *blipIndex = escher::kUnset;
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    if (child == nullptr || child->GetShapeType() != escher::kSpContainer) continue;
    auto* shape = static_cast<DSpContainer*>(child);
    bool isGraphic = false;
    BrmResult result = shape->IsAPOGraphic(&isGraphic, blipIndex);
    // An unreadable shape ends the search, even if a later one shows a picture.
    if (result != NO_ERROR) return result;
    if (isGraphic) {
      *picture = shape;
      return NO_ERROR;
    }
  }
  return NO_ERROR;
}

BrmResult DSpgrContainer::IsAPOGraphic(bool* isGraphic, uint32_t* blipIndex) {
  if (isGraphic == nullptr || blipIndex == nullptr) return generalErrNULLPointer;
  DSpContainer* picture = nullptr;
  BrmResult result = FirstPicture(&picture, blipIndex);
  *isGraphic = result == NO_ERROR && picture != nullptr;
  return result;
}

BrmResult DSpgrContainer::ContainsSingleTextbox(bool* single) {
  if (single == nullptr) return generalErrNULLPointer;
  // All boxes are counted, since one match alone does not rule out a second: none or two both give
  // false.
  uint32_t boxes = 0;
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    if (child != nullptr && child->GetShapeType() == escher::kSpContainer && static_cast<DSpContainer*>(child)->IsTextbox())
      ++boxes;
  }
  *single = boxes == 1;
  return NO_ERROR;
}

BrmResult DSpgrContainer::GetTextboxId(uint32_t* id) {
  if (id == nullptr) return generalErrNULLPointer;
  *id = escher::kUnset;
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    if (child == nullptr || child->GetShapeType() != escher::kSpContainer) continue;
    auto* shape = static_cast<DSpContainer*>(child);
    if (!shape->IsTextbox()) continue;
    BrmResult result = shape->GetTextboxId(id);
    // Success does not end the loop, so each further text box overwrites *id and the last one
    // stands.
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DSpgrContainer::GetAPOGraphicDimensions(DRect* rect) {
  if (rect == nullptr) return generalErrNULLPointer;
  DSpContainer* picture = nullptr;
  uint32_t blipIndex = escher::kUnset;
  BrmResult result = FirstPicture(&picture, &blipIndex);
  if (result != NO_ERROR) return result;
  // Tells a group without a picture apart from a read error, so that DEscherLayer can fall back to
  // the anchor's rectangle.
  if (picture == nullptr) return generalErrItemNotFound;
  return picture->GetAPOGraphicDimensions(rect);
}

}  // namespace lettrino
