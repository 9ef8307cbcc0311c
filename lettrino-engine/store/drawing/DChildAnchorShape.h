// A shape's child anchor: its rectangle inside its group, four s32 edges (left, top, right, bottom).
#pragma once

#include "lettrino-engine/store/drawing/DShape.h"
#include "platform/core/Rect.h"

namespace lettrino {

class DChildAnchorShape : public DShape {
 public:
  // {left, top, right - left, bottom - top}.
  BrmResult ReadDimensions(DRect* rect);
};

}  // namespace lettrino
