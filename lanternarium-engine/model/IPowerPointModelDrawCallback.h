// The renderer's side of a slide's drawing walk: each decoded shape is handed over, a placeholder or a
// shape carrying outline text to DrawContentForPlaceholder, any other to DrawShape. Parent is the
// enclosing group's data, null at the top level. The slide does not look at the results.
#pragma once

#include "platform/core/ResultCodes.h"

namespace lanternarium {

class ISlide;
struct ShapeRenderData;

class IPowerPointModelDrawCallback {
 public:
  virtual BrmResult DrawShape(ISlide* slide, const ShapeRenderData* parent, ShapeRenderData* shape) = 0;
  virtual BrmResult DrawContentForPlaceholder(ISlide* slide, const ShapeRenderData* parent,
                                              ShapeRenderData* shape) = 0;

 protected:
  ~IPowerPointModelDrawCallback() = default;
};

}  // namespace lanternarium
