// A shape container: one shape with its FSP (the shape id), its property tables, its client text box
// when it shows text, and its child anchor when it lies in a group.
#pragma once

#include "lettrino-engine/store/drawing/DCommonContainer.h"

namespace lettrino {

class DSpContainer : public DCommonContainer {
 public:
  BrmResult IsAPOGraphic(bool* isGraphic, uint32_t* blipIndex) override;
  // The same as IsTextbox.
  BrmResult ContainsSingleTextbox(bool* single) override;
  // Its own shape id.
  BrmResult GetTextboxId(uint32_t* id) override;
  // The rectangle of its child anchor (with several, the last).
  BrmResult GetAPOGraphicDimensions(DRect* rect) override;
  // The first FSP child's shape id, read once; generalErrItemNotFound without an FSP.
  virtual BrmResult GetSpid(uint32_t* spid);

  // Whether a client text box record is among its children.
  bool IsTextbox() const;

 private:
  uint32_t cachedSpid = escher::kUnset;
  bool spidRead = false;
};

}  // namespace lettrino
