// A canvas with an image of its own that draws the bitmaps metafiles embed (type 2, a DIB) through
// the DIB entry point, as the canvas's picture dispatch will.
#pragma once

#include "platform/canvas/DCanvasOrlaCairo.h"
#include "platform/pictures/GraphicEntryPoints.h"

namespace officina::metafiletest {

class PictureCanvas : public DCanvasOrlaCairo {
 public:
  BrmResult RenderGraphic(DGraphicParams* params) override {
    if (params != nullptr && params->type == kGraphicDIB) return RenderDIBGraphic(params, this);
    return DCanvasOrlaCairo::RenderGraphic(params);
  }
};

}  // namespace officina::metafiletest
