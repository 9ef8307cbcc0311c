/*
 * Renders one slide of an opened presentation into a picture in memory and, on request, lists
 * where the shapes of undrawn types lie. The slide goes from the model through the renderer onto a
 * cairo canvas, whose rows are then copied out. The list comes from a second walk over the same
 * slide with a callback that paints nothing.
 */
#include "lanternarium-engine/render/tests/support/SlidePictures.h"

#include <cstring>
#include <set>

#include "lanternarium-engine/model/IPowerPointModelDrawCallback.h"
#include "lanternarium-engine/render/DPowerPointSlideRendering.h"
#include "lanternarium-engine/render/SlideShapeGeometry.h"
#include "platform/canvas/DCanvasOrlaCairo.h"

namespace lanternarium::test {

namespace {

// The rectangles (pixels) of the shapes the renderer leaves undrawn, collected on a walk of its own.
class UndrawnShapes final : public IPowerPointModelDrawCallback {
 public:
  explicit UndrawnShapes(DRatio scale) : scale(scale) {}
  BrmResult DrawShape(ISlide*, const ShapeRenderData* parent, ShapeRenderData* shape) override {
    static const std::set<uint16_t> drawn = {0, 1, 2, 20, 75, 109, 202};
    if (drawn.count(shape->shapeType) != 0 || (shape->contentFlags & kShapeHasAnchor) == 0) return NO_ERROR;
    // The anchor adjustment writes into the record it is given, so it gets a copy and the slide's
    // own shape keeps its anchor.
    ShapeRenderData copy = *shape;
    AdjustGroupAndShapeAnchors(parent, &copy);
    const DRect r = ShapePixelRect(copy.anchor, scale, true);
    rects.push_back(officina::test::PixelRect{r.x, r.y, r.width, r.height});
    return NO_ERROR;
  }
  BrmResult DrawContentForPlaceholder(ISlide*, const ShapeRenderData*, ShapeRenderData*) override {
    return NO_ERROR;
  }
  std::vector<officina::test::PixelRect> rects;

 private:
  DRatio scale;
};

}  // namespace

BrmResult DrawPresentationSlide(OpenedPresentation& p, IBrmFontManager* fonts, uint16_t index, int width, officina::test::RgbImage* out,
                                std::vector<officina::test::PixelRect>* undrawn) {
  uint32_t id = 0;
  BrmResult result = p.model.GetSlideID(index, &id, true);
  ISlide* slide = nullptr;
  if (result == NO_ERROR) result = p.model.GetSlide(id, &slide);
  if (result != NO_ERROR) return result;
  uint32_t w = 0, h = 0;
  slide->GetDimensions(&w, &h);
  if (w == 0 || h == 0) {
    slide->Release();
    return generalErrInvalidParameter;
  }
  // The product is formed in 64 bits and the division rounds down: width 960 for a 5760 by 4320
  // slide gives 720.
  const int height = static_cast<int>(static_cast<uint64_t>(width) * h / w);
  auto* canvas = new DCanvasOrlaCairo();
  result = canvas->InitCanvas(kCanvasTypeImage, DRect{0, 0, width, height}, 32, fonts);
  DPowerPointSlideRendering rendering;
  if (result == NO_ERROR) result = rendering.Init(nullptr, &p.model, slide);
  if (result == NO_ERROR) result = rendering.SetTarget(canvas, width, height);
  if (result == NO_ERROR) result = rendering.RenderSlideThruTransitions();
  if (undrawn != nullptr) {
    // The scale is picture pixels over slide units, the same width the canvas has. This walk does
    // not depend on the result of the rendering.
    UndrawnShapes shapes(DRatio{width, static_cast<int32_t>(w)});
    slide->RenderSlideObjects(&shapes, false);
    *undrawn = shapes.rects;
  }
  unsigned char* data = nullptr;
  unsigned stride = 0;
  if (result == NO_ERROR && canvas->GetImageData(&data, &stride) == NO_ERROR && data != nullptr) {
    out->width = width;
    out->height = height;
    out->data.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      // Copied row by row because the canvas may pad its rows, while the output rows lie packed at
      // width * 4 bytes.
      std::memcpy(&out->data[static_cast<size_t>(y) * width], data + static_cast<size_t>(y) * stride,
                  static_cast<size_t>(width) * 4);
    }
  }
  canvas->ReleaseCanvas();
  slide->Release();
  return result;
}

}  // namespace lanternarium::test
