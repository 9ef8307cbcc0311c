// What shape and group containers answer about the shape they hold: whether it shows a picture of the
// blip store, whether it holds exactly one text box, the text box's id and the picture's rectangle.
#pragma once

#include "lettrino-engine/store/drawing/DContainer.h"
#include "platform/core/Rect.h"

namespace lettrino {

class DCommonContainer : public DContainer {
 public:
  DCommonContainer* AsCommon() override { return this; }

  // A picture: true and its blip index (counting from 1); otherwise false and escher::kUnset.
  virtual BrmResult IsAPOGraphic(bool* isGraphic, uint32_t* blipIndex) = 0;
  virtual BrmResult ContainsSingleTextbox(bool* single) = 0;
  // The shape id of the text box; escher::kUnset when there is none.
  virtual BrmResult GetTextboxId(uint32_t* id) = 0;
  // The picture's rectangle from its child anchor; generalErrItemNotFound when there is none.
  virtual BrmResult GetAPOGraphicDimensions(DRect* rect) = 0;
};

}  // namespace lettrino
