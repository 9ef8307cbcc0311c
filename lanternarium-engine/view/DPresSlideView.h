// The slide view (view mode 0): one slide at a time, rendered whole into an offscreen canvas of the
// slide's pixel size and composed, centred or panned, into the caller's buffer with background
// bands around it. It renders only when the slide, its data or the slide size change; Update,
// scrolling within a slide and panning only copy from the slide canvas and fill the bands. It has no
// caret, no text selection and no text regions.
#pragma once

#include "lanternarium-engine/view/IPresEditView.h"
#include "lanternarium-engine/view/ISlideRendering.h"
#include "platform/canvas/ICanvas.h"
#include "platform/fonts/IBrmFontManager.h"

namespace lanternarium {

class ISlide;

// The colour around a slide smaller than the view.
constexpr DRGBValue kSlideViewBackground{0, 155, 154, 179};

class DPresSlideView final : public IPresEditView {
 public:
  DPresSlideView() = default;
  DPresSlideView(const DPresSlideView&) = delete;
  DPresSlideView& operator=(const DPresSlideView&) = delete;

  int AddRef() override { return ++references; }
  int Release() override;
  BrmResult Init(IDataProvider* provider, const DRect& location, IPlatformExtender* extender, DCanvasManager* canvas,
                 uint32_t initialSlide) override;
  DCursor* GetCursor() override { return nullptr; }
  BrmResult ClearRenderEngineFullLineCache() override { return NO_ERROR; }
  BrmResult SetOnScreenLocation(const DRect& location) override;
  BrmResult SetHideToolbarButtonLocation(const DRect&) override { return NO_ERROR; }
  // The saved view-state record belongs to the documents' side: not stored here yet.
  BrmResult SuspendView(DPresViewState* state) override;
  BrmResult UnsuspendView(DPresViewState* state) override;
  uint32_t GetViewType() override { return 0; }
  uint32_t GetCurrentSlideIndex() override { return currentSlide; }
  bool CanScroll(uint32_t direction) override;
  BrmResult GoToSlide(uint16_t index) override { return Draw(index); }
  BrmResult Draw(uint32_t slideIndex) override;
  BrmResult Update(const DRect* area) override;
  BrmResult PixelScroll(uint32_t direction, int32_t, uint32_t scrollbar, int32_t*) override {
    return PageScroll(direction, scrollbar);
  }
  BrmResult LineScroll(uint32_t direction, uint32_t scrollbar) override { return PageScroll(direction, scrollbar); }
  BrmResult PageScroll(uint32_t direction, uint32_t scrollbar) override;
  BrmResult JumpScroll(uint32_t, uint32_t) override { return generalErrNotImplemented; }
  BrmResult MouseDown(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point,
                      bool* redraw) override;
  BrmResult MouseUp(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point,
                    bool* redraw) override;
  BrmResult MouseMove(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point,
                      bool* redraw) override;
  BrmResult MouseOver(const DPoint&) override { return NO_ERROR; }
  BrmResult RunPageDownTest(bool* atEnd) override;
  BrmResult RunScrollTest() override { return generalErrNotImplemented; }
  BrmResult MoveInsertionPoint(uint32_t direction, uint32_t flags) override;
  BrmResult ShowSelection(ShowSelectionParams) override { return NO_ERROR; }
  BrmResult ShowCharOffsetSelection(PptCharOffsetSelection, ShowSelectionParams) override { return NO_ERROR; }
  BrmResult GetSelectionRegion(DRect**, uint32_t*) override { return generalErrNotImplemented; }
  BrmResult GetCharOffsetSelectionRegion(PptCharOffsetSelection, DRect**, uint32_t*) override {
    return generalErrNotImplemented;
  }
  BrmResult RedrawDocumentAfterDataChange() override;
  BrmResult UpdateAfterDataChange(DPowerPointDataChangeMessage*) override { return RedrawDocumentAfterDataChange(); }
  BrmResult UpdateAfterSelectionChange(DSelectionChangeMessage*) override { return NO_ERROR; }
  BrmResult UpdateAfterCursorChange(PptOffset) override { return NO_ERROR; }
  BrmResult GetViewCharacterRange(uint32_t*, uint32_t*) override { return generalErrNotImplemented; }

  // Without rendering (GoToSlideWithoutDrawing of the dispatcher).
  void SetCurrentSlideIndex(uint32_t index) { currentSlide = index; }
  const DPoint& GetPanLocation() const { return pan; }
  // A resumed view state's pan: negative values become 0, the right and bottom edges are clamped
  // when the view is next composed.
  void SetPanLocation(const DPoint& location) {
    pan = DPoint{location.x > 0 ? location.x : 0, location.y > 0 ? location.y : 0};
  }
  bool IsRendered() const { return rendered; }

 private:
  ~DPresSlideView() override;
  // Binds the slide rendering to the slide with the id (steps of Draw).
  BrmResult BindSlide(uint32_t id, uint32_t slideIndex);
  BrmResult RenderSlide();
  // Where the slide canvas goes: the source rectangle and the destination point (only when rendered).
  BrmResult GetSlideLocation(DRect* source, DPoint* destination);
  BrmResult FillBackgroundBands(const DRect& slide);
  BrmResult EnsureOutputCanvas();
  // Pans by the pointer's movement (dx, dy), only when rendered.
  BrmResult Pan(int dx, int dy);
  void SetRedraw(const DPoint& point, bool* redraw) const;
  uint16_t SlideCount();

  int references = 1;
  IDataProvider* provider = nullptr;       // one reference
  IBrmFontManager* fontManager = nullptr;  // one reference
  DCanvasManager* canvasManager = nullptr;
  IPlatformExtender* extender = nullptr;
  DRect location{0, 0, 0, 0};
  uint32_t currentSlide = 0;
  uint32_t renderedSlideId = 0;
  ISlide* slide = nullptr;  // one reference
  bool rendered = false;
  ISlideRendering* rendering = nullptr;  // owned
  ICanvas* outputCanvas = nullptr;       // one reference
  ICanvas* slideCanvas = nullptr;        // one reference
  DPoint pan{0, 0};
  DPoint lastPointer{-1, -1};
  int slideWidth = 0;
  int slideHeight = 0;
};

}  // namespace lanternarium
