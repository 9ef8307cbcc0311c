// A group container: the group's own shape container first, then the shape and group containers of
// its members.
#pragma once

#include "lettrino-engine/store/drawing/DCommonContainer.h"

namespace lettrino {

class DSpContainer;

class DSpgrContainer : public DCommonContainer {
 public:
  // The first shape-container child that is a picture.
  BrmResult IsAPOGraphic(bool* isGraphic, uint32_t* blipIndex) override;
  // Exactly one shape-container child is a text box.
  BrmResult ContainsSingleTextbox(bool* single) override;
  // The shape id of a shape-container child that is a text box (with several, the last).
  BrmResult GetTextboxId(uint32_t* id) override;
  // The rectangle of the first shape-container child that is a picture.
  BrmResult GetAPOGraphicDimensions(DRect* rect) override;

 private:
  // The first shape-container child that is a picture, or null.
  BrmResult FirstPicture(DSpContainer** picture, uint32_t* blipIndex);
};

}  // namespace lettrino
