/*
 * Answers questions about one shape by looking through its child records. The casts rely on the
 * record type deciding which class a node has. The shape id comes from the FSP child and is kept
 * after the first successful read; the other answers are looked up on every call.
 */
#include "lettrino-engine/store/drawing/DSpContainer.h"

#include "lettrino-engine/store/drawing/DChildAnchorShape.h"
#include "lettrino-engine/store/drawing/DOPTShape.h"
#include "lettrino-engine/store/drawing/DSpShape.h"

namespace lettrino {

BrmResult DSpContainer::IsAPOGraphic(bool* isGraphic, uint32_t* blipIndex) {
  if (isGraphic == nullptr || blipIndex == nullptr) return generalErrNULLPointer;
  *isGraphic = false;
  *blipIndex = escher::kUnset;
  // A shape may have several property tables; the first that names a picture decides, and a read
  // error ends the search.
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    if (child == nullptr || child->GetShapeType() != escher::kFOPT) continue;
    BrmResult result = static_cast<DOPTShape*>(child)->IsAPOGraphic(isGraphic, blipIndex);
    if (result != NO_ERROR || *isGraphic) return result;
  }
  return NO_ERROR;
}

bool DSpContainer::IsTextbox() const { return FindChild(escher::kClientTextbox) != nullptr; }

BrmResult DSpContainer::ContainsSingleTextbox(bool* single) {
  if (single == nullptr) return generalErrNULLPointer;
  *single = IsTextbox();
  return NO_ERROR;
}

BrmResult DSpContainer::GetTextboxId(uint32_t* id) {
  if (id == nullptr) return generalErrNULLPointer;
  *id = escher::kUnset;
  // A text box shape without an FSP gives kUnset and success; other errors are passed on.
  BrmResult result = GetSpid(id);
  return result == generalErrItemNotFound ? NO_ERROR : result;
}

BrmResult DSpContainer::GetAPOGraphicDimensions(DRect* rect) {
  if (rect == nullptr) return generalErrNULLPointer;
  DShape* anchor = nullptr;
  for (uint32_t i = 0; i < GetChildCount(); ++i) {
    DShape* child = GetChild(i);
    // The loop does not stop at a match, so the last child anchor wins.
    if (child != nullptr && child->GetShapeType() == escher::kChildAnchor) anchor = child;
  }
  // DEscherLayer takes this result as a sign to keep the anchor's own rectangle.
  if (anchor == nullptr) return generalErrItemNotFound;
  return static_cast<DChildAnchorShape*>(anchor)->ReadDimensions(rect);
}

BrmResult DSpContainer::GetSpid(uint32_t* spid) {
  if (spid == nullptr) return generalErrNULLPointer;
  if (!spidRead) {
    DShape* fsp = FindChild(escher::kFSP);
    if (fsp == nullptr) return generalErrItemNotFound;
    BrmResult result = static_cast<DSpShape*>(fsp)->GetSpid(&cachedSpid);
    if (result != NO_ERROR) return result;
    // Set only after a good read, so a failed one is tried again on the next call.
    spidRead = true;
  }
  *spid = cachedSpid;
  return NO_ERROR;
}

}  // namespace lettrino
