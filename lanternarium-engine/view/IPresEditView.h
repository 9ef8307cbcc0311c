// The engine's view interface: the slide view (mode 0), the outline view (1) and the notes view (2)
// each implement it; DEngineView creates one and forwards to it. Directions: 0 up, 1 down, 2 left,
// 3 right. A scroll-bar id of 0x7FFF7FFF means the call comes from the C interface.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/PptSelection.h"
#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

class DCanvasManager;
class DCursor;
class DPresViewState;
class DPowerPointDataChangeMessage;
class DSelectionChangeMessage;
class IDataProvider;
class IPlatformExtender;

// A scroll-bar id that names no scroll bar: the call came through the C interface.
constexpr uint32_t kInterfaceScrollbar = 0x7FFF7FFF;

// Where the window places a shown selection: two placement values.
struct ShowSelectionParams {
  uint32_t horizontal;
  uint32_t vertical;
};

// A selection of a text view as two flat offsets, anchor and active end.
struct PptCharOffsetSelection {
  uint32_t anchor;
  uint32_t active;
};

class IPresEditView {
 public:
  virtual int AddRef() = 0;
  // Deletes the view with its last reference.
  virtual int Release() = 0;
  virtual BrmResult Init(IDataProvider* provider, const DRect& location, IPlatformExtender* extender,
                         DCanvasManager* canvas, uint32_t initialSlide) = 0;
  virtual DCursor* GetCursor() = 0;
  virtual BrmResult ClearRenderEngineFullLineCache() = 0;
  virtual BrmResult SetOnScreenLocation(const DRect& location) = 0;
  virtual BrmResult SetHideToolbarButtonLocation(const DRect& location) = 0;
  virtual BrmResult SuspendView(DPresViewState* state) = 0;
  virtual BrmResult UnsuspendView(DPresViewState* state) = 0;
  virtual uint32_t GetViewType() = 0;
  virtual uint32_t GetCurrentSlideIndex() = 0;
  virtual bool CanScroll(uint32_t direction) = 0;
  virtual BrmResult GoToSlide(uint16_t index) = 0;
  virtual BrmResult Draw(uint32_t slideIndex) = 0;
  virtual BrmResult Update(const DRect* area) = 0;
  virtual BrmResult PixelScroll(uint32_t direction, int32_t pixels, uint32_t scrollbar, int32_t* scrolled) = 0;
  virtual BrmResult LineScroll(uint32_t direction, uint32_t scrollbar) = 0;
  virtual BrmResult PageScroll(uint32_t direction, uint32_t scrollbar) = 0;
  virtual BrmResult JumpScroll(uint32_t position, uint32_t scrollbar) = 0;
  virtual BrmResult MouseDown(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point,
                              bool* redraw) = 0;
  virtual BrmResult MouseUp(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point,
                            bool* redraw) = 0;
  virtual BrmResult MouseMove(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point,
                              bool* redraw) = 0;
  virtual BrmResult MouseOver(const DPoint& point) = 0;
  virtual BrmResult RunPageDownTest(bool* atEnd) = 0;
  virtual BrmResult RunScrollTest() = 0;
  virtual BrmResult MoveInsertionPoint(uint32_t direction, uint32_t flags) = 0;
  virtual BrmResult ShowSelection(ShowSelectionParams params) = 0;
  virtual BrmResult ShowCharOffsetSelection(PptCharOffsetSelection selection, ShowSelectionParams params) = 0;
  // Regions are DRect arrays allocated with new[]; the last receiver frees them with delete[].
  virtual BrmResult GetSelectionRegion(DRect** region, uint32_t* count) = 0;
  virtual BrmResult GetCharOffsetSelectionRegion(PptCharOffsetSelection selection, DRect** region,
                                                 uint32_t* count) = 0;
  virtual BrmResult RedrawDocumentAfterDataChange() = 0;
  virtual BrmResult UpdateAfterDataChange(DPowerPointDataChangeMessage* message) = 0;
  virtual BrmResult UpdateAfterSelectionChange(DSelectionChangeMessage* message) = 0;
  virtual BrmResult UpdateAfterCursorChange(PptOffset place) = 0;
  virtual BrmResult GetViewCharacterRange(uint32_t* first, uint32_t* last) = 0;

 protected:
  virtual ~IPresEditView() = default;
};

}  // namespace lanternarium
