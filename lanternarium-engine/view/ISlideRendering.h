// How the slide view has a slide drawn: bound to one slide and the view's canvas manager, then aimed
// at an offscreen canvas of the slide's pixel size and run. The slide view renders only when its
// slide, the slide's data or the slide size change.
#pragma once

#include "platform/canvas/ICanvas.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DCanvasManager;
class IDataProvider;
class ISlide;

class ISlideRendering {
 public:
  virtual ~ISlideRendering() = default;
  // No references are taken: the slide view holds the provider and the slide while it is bound.
  virtual BrmResult Init(DCanvasManager* canvas, IDataProvider* provider, ISlide* slide) = 0;
  // The canvas (no reference taken) and the slide's size on it in pixels.
  virtual BrmResult SetTarget(ICanvas* canvas, int width, int height) = 0;
  // Draws the whole bound slide onto the target.
  virtual BrmResult RenderSlideThruTransitions() = 0;
};

// Makes a slide rendering; a test may give its own.
using SlideRenderingMaker = BrmResult (*)(ISlideRendering** out);

// A new slide rendering through the current maker (the engine's own unless a test set one).
BrmResult CreateSlideRendering(ISlideRendering** out);
// Replaces the maker; null restores the engine's own. Gives the previous one.
SlideRenderingMaker SetSlideRenderingMaker(SlideRenderingMaker maker);

}  // namespace lanternarium
