#include "lettrino-engine/layout/DLineManager.h"
#include "lettrino-engine/layout/DPagination.h"
#include "lettrino-engine/view/ViewUtilities.h"

namespace lettrino {

namespace pagination_render {

// Puts the canvas manager's clipping region back and unbinds the drawing engine when a render ends.
struct RenderHold {
  RenderHold(DCanvasManager* canvas, DRenderEngine* engine) : canvas(canvas), engine(engine) {
    saved = canvas->GetClippingRegion(&clip) == NO_ERROR;
    engine->SetCanvasManager(canvas);
  }
  ~RenderHold() {
    if (saved) canvas->SetClippingRegion(clip);
    engine->SetCanvasManager(nullptr);
  }
  DCanvasManager* canvas;
  DRenderEngine* engine;
  DRect clip{0, 0, 0, 0};
  bool saved = false;
};

}  // namespace pagination_render

BrmResult DPagination::Render(uint32_t viewMode, int32_t x, int32_t y, const DRect& rect) {
  if (canvasManager == nullptr || drawEngine == nullptr) return wpViewErrPaginationNotInitialized;
  BrmResult result = IsViewValid(viewMode);
  if (result != NO_ERROR) return result;
  DLineManager* lines = Lines(viewMode);
  if (lines == nullptr) return wpViewErrInvalidParam;
  pagination_render::RenderHold hold(canvasManager, drawEngine);
  DRect clip = rect;
  result = canvasManager->SetClippingRegion(clip);
  if (result == NO_ERROR) result = canvasManager->EraseRect(clip);
  if (result != NO_ERROR) return result;
  const auto story = static_cast<DomainType>(MapViewModeToDomain(viewMode));
  const int64_t left = int64_t{x} + clip.x;
  int64_t docY = int64_t{y} + clip.y;
  int64_t top = 0;
  const uint32_t count = lines->GetNumLines();
  for (uint32_t index = 0; index < count && clip.height >= 1; ++index) {
    DLineInfo line;
    result = lines->GetLineInfoByIdx(index, &line);
    if (result != NO_ERROR) return result;
    if (line.height <= 0) continue;
    const int64_t lineTop = top;
    top += line.height;
    if (top <= docY) continue;
    uint32_t start = 0, end = 0;
    result = dataProvider->GetVisibleParagraphBounds(story, line.start, &start, &end);
    if (result == NO_ERROR) {
      result = InitRenderParams(&renderSettings, story, false, line.start, end > line.start ? end : line.end,
                                settings.textWidth);
    }
    if (result != NO_ERROR) return result;
    DRenderEngine::DrawSettings draw;
    draw.target = clip;
    draw.xOffset = static_cast<int32_t>(left);
    draw.yOffset = static_cast<int32_t>(docY - lineTop);
    draw.markSelection = true;
    uint32_t next = 0;
    int32_t height = 0;
    result = drawEngine->RenderLineOfText(renderSettings, draw, &next, &height);
    if (result != NO_ERROR) return result;
    const int32_t visible = line.height - draw.yOffset;
    clip.y += visible;
    clip.height -= visible;
    docY = top;
  }
  return NO_ERROR;
}

}  // namespace lettrino
