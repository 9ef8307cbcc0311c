// The engine's slide rendering: the presentation slide renderer, which both presentation models draw
// through.
#include <new>

#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "lanternarium-engine/view/ISlideRendering.h"

namespace lanternarium {

namespace {

BrmResult MakePowerPointSlideRendering(ISlideRendering** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = new (std::nothrow) DPowerPointSlideRendering();
  return *out != nullptr ? NO_ERROR : generalErrMemoryError;
}

SlideRenderingMaker currentMaker = MakePowerPointSlideRendering;

}  // namespace

BrmResult CreateSlideRendering(ISlideRendering** out) { return currentMaker(out); }

SlideRenderingMaker SetSlideRenderingMaker(SlideRenderingMaker maker) {
  const SlideRenderingMaker previous = currentMaker;
  currentMaker = maker != nullptr ? maker : MakePowerPointSlideRendering;
  return previous;
}

}  // namespace lanternarium
