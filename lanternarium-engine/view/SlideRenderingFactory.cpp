// The engine's slide rendering: until the models draw their shapes it paints the slide white.
#include <new>

#include "lanternarium-engine/view/ISlideRendering.h"

namespace lanternarium {

namespace {

class DBlankSlideRendering final : public ISlideRendering {
 public:
  BrmResult Init(DCanvasManager*, IDataProvider*, ISlide*) override { return NO_ERROR; }
  BrmResult SetTarget(ICanvas* canvas, int width, int height) override {
    if (canvas == nullptr || width <= 0 || height <= 0) return generalErrInvalidParameter;
    target = canvas;
    size = DRect{0, 0, width, height};
    return NO_ERROR;
  }
  BrmResult RenderSlideThruTransitions() override {
    if (target == nullptr) return generalErrInvalidParameter;
    DRGBValue white{0, 255, 255, 255};
    const BrmResult result = target->SetForegroundColor(&white);
    return result != NO_ERROR ? result : target->FillRect(&size, 0);
  }

 private:
  ICanvas* target = nullptr;
  DRect size{0, 0, 0, 0};
};

BrmResult MakeBlankSlideRendering(ISlideRendering** out) {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = new (std::nothrow) DBlankSlideRendering();
  return *out != nullptr ? NO_ERROR : generalErrMemoryError;
}

SlideRenderingMaker currentMaker = MakeBlankSlideRendering;

}  // namespace

BrmResult CreateSlideRendering(ISlideRendering** out) { return currentMaker(out); }

SlideRenderingMaker SetSlideRenderingMaker(SlideRenderingMaker maker) {
  const SlideRenderingMaker previous = currentMaker;
  currentMaker = maker != nullptr ? maker : MakeBlankSlideRendering;
  return previous;
}

}  // namespace lanternarium
