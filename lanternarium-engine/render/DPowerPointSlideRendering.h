// Draws one slide of a presentation onto a canvas: the slide model walks its drawing and hands each
// decoded shape back through the draw callback; this class turns it into canvas operations
// (rectangles, lines with arrowheads, gradients, pictures, table cells, backgrounds and text), draws
// the master behind the slide and keeps the master's pixels in the background cache per size.
#pragma once

#include <cstdint>
#include <vector>

#include "lanternarium-engine/model/IPowerPointModelDrawCallback.h"
#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/model/ShapeRenderData.h"
#include "lanternarium-engine/view/ISlideRendering.h"
#include "platform/canvas/ICanvas.h"

namespace lanternarium {

class DPowerPointSlideRenderingCache;
class FindResultListMgr;

class DPowerPointSlideRendering final : public ISlideRendering, public IPowerPointModelDrawCallback {
 public:
  DPowerPointSlideRendering() = default;
  ~DPowerPointSlideRendering() override;
  DPowerPointSlideRendering(const DPowerPointSlideRendering&) = delete;
  DPowerPointSlideRendering& operator=(const DPowerPointSlideRendering&) = delete;

  // ISlideRendering. Init keeps the background cache bound before, or makes one of its own.
  BrmResult Init(DCanvasManager* canvas, IDataProvider* provider, ISlide* slide) override;
  BrmResult SetTarget(ICanvas* canvas, int width, int height) override;
  BrmResult RenderSlideThruTransitions() override;

  // Shares a background cache (one count taken); null drops the one held.
  void SetBackgroundCache(DPowerPointSlideRenderingCache* cache);
  DPowerPointSlideRenderingCache* GetBackgroundCache() const { return backgroundCache; }

  BrmResult RenderSlideDrawing(ISlide* slide);

  // The find hits to highlight (not owned; null for none): their characters are painted in the canvas
  // manager's selection colour and their rectangles reported back, one per line.
  void SetFindHits(FindResultListMgr* hits) { findHits = hits; }

  // IPowerPointModelDrawCallback.
  BrmResult DrawShape(ISlide* slide, const ShapeRenderData* parent, ShapeRenderData* shape) override;
  BrmResult DrawContentForPlaceholder(ISlide* slide, const ShapeRenderData* parent, ShapeRenderData* shape) override;

  // Measures a text block without drawing: its height in slide units.
  BrmResult PreRenderTextblock(ISlide& slide, ShapeRenderData* shape, uint32_t block, uint32_t& height);

  // A colour reference resolved against the slide, derived colours through the shape's properties.
  BrmResult GetColor(const ShapeRenderData* shape, uint32_t colour, int propertyId, DRGBValue* out);

  const DRatio& GetScale() const { return scale; }
  uint32_t GetBackgroundMarker() const { return backgroundDrawn; }

 private:
  friend class SlideTextLayout;

  // Whether the slide's master background comes whole from the cache at this size.
  bool MasterBackgroundCached(ISlide* slide);
  BrmResult DrawRectangle(const ShapeRenderData& shape);
  BrmResult DrawGradient(const ShapeRenderData& shape);
  BrmResult DrawLine(ShapeRenderData& shape);
  BrmResult DrawArrowHead(const ShapeRenderData& shape, bool isStart);
  BrmResult DrawPicture(const ShapeRenderData& shape);
  BrmResult DrawTableCell(const ShapeRenderData& shape);
  BrmResult DrawBackground(ISlide* slide, ShapeRenderData& shape);
  BrmResult DrawTextBlock(ISlide* slide, uint32_t block, const ShapeRenderData& shape);
  BrmResult FillShape(const ShapeRenderData& shape, DRect rect);
  BrmResult SetForegroundFrom(const ShapeRenderData* shape, uint32_t colour, int propertyId);
  BrmResult ResolveColor(const ShapeRenderData* shape, uint32_t colour, int propertyId, DRGBValue* out, int depth);
  void ReleaseBindings();

  DCanvasManager* canvasManager = nullptr;
  IDataProvider* model = nullptr;
  ISlide* slide = nullptr;
  ICanvas* canvas = nullptr;
  DPowerPointSlideRenderingCache* backgroundCache = nullptr;
  uint16_t targetWidth = 640;
  uint16_t targetHeight = 480;
  DRatio scale{1, 1};
  uint32_t backgroundDrawn = 0;
  ISlide* currentSlide = nullptr;  // the slide whose walk is under way, for colour lookups
  FindResultListMgr* findHits = nullptr;
};

}  // namespace lanternarium
