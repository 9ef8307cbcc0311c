// The view-properties part of a package ("ppt/viewProps.xml" in most), read only as far as the slides
// the outline view shows collapsed: a deleted slide's entry there is removed in place, journalled.
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"

namespace lanternarium {

class DXmlPresentationPart;
class DXmlRelationshipPart;

class DXmlViewPropsPart : public DXmlDataObject {
 public:
  static constexpr uint32_t kNone = 0x7FFE7FFE;

  // Keeps the relationships and the presentation part (borrowed), loads the part and reads it.
  BrmResult Load(XmlDataLoadParams* params, DXmlRelationshipPart* relationships, DXmlPresentationPart* presentation);
  using DXmlDataObject::Load;
  // A part without p:viewPr, or not well formed before it, keeps no slide list and reads as 0.
  BrmResult ParseViewProps();
  // Removes the collapsed-slide entry of the slide at the index (still in the presentation's list); a
  // slide not listed changes nothing.
  BrmResult RemoveSlideEntry(uint32_t slideIndex);

  BrmResult UpdateCachedOffsets(uint32_t position, int32_t delta);
  BrmResult ApplyUndoRedoShift(uint32_t position, int32_t delta) override {
    return UpdateCachedOffsets(position, delta);
  }
  BrmResult Flush() override;
  uint32_t GetSlideListOffset() const { return slideListOffset; }

 private:
  DXmlRelationshipPart* relationships = nullptr;
  DXmlPresentationPart* presentation = nullptr;
  uint32_t slideListOffset = kNone;
};

}  // namespace lanternarium
