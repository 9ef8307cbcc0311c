// The dispatcher of one view mode: it creates the view, forwards every view operation to it and
// listens to the model's messages (2001 data, 2002 selection). A message that arrives while one of
// its own operations runs is not handled at once but passed to the view's queue channel and handled
// when the operation has finished, so a view is never re-entered while it works.
#pragma once

#include <cstdint>

#include "lanternarium-engine/view/IPresEditView.h"
#include "package/messages/DMessageQueue.h"
#include "package/messages/IListener.h"

class DListenerManager;

namespace lanternarium {

// The queue channels of the outline, slide and notes dispatchers.
constexpr uint32_t kOutlineQueueChannel = 2004;
constexpr uint32_t kSlideQueueChannel = 2005;
constexpr uint32_t kNotesQueueChannel = 2006;

// Makes the view of a mode; the tests give their own. Unknown modes: 0x07370004.
using EditViewMaker = BrmResult (*)(uint32_t mode, IPresEditView** view);

class DEngineView final : public IListener {
 public:
  DEngineView() = default;
  DEngineView(const DEngineView&) = delete;
  DEngineView& operator=(const DEngineView&) = delete;
  // Unregisters the queue and frees it, releases the view, unregisters itself.
  ~DEngineView() override;

  // The engine's view of each mode: the slide view; the outline and notes views are not built yet
  // (0x073700FE).
  static BrmResult CreateView(uint32_t mode, IPresEditView** view);
  void SetViewMaker(EditViewMaker maker) { viewMaker = maker; }

  BrmResult Init(uint32_t mode, IDataProvider* provider, const DRect& location, IPlatformExtender* extender,
                 DCanvasManager* canvas, uint32_t initialSlide);
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;

  // One operation each.
  BrmResult Draw(uint32_t slideIndex);
  BrmResult GoToSlide(uint16_t index);
  // The slide view only sets its current slide; the text views go to the slide.
  BrmResult GoToSlideWithoutDrawing(uint16_t index);
  BrmResult SetOnScreenLocation(const DRect& location);
  bool CanScroll(uint32_t direction);
  BrmResult PixelScroll(uint32_t direction, int32_t pixels, uint32_t scrollbar, int32_t* scrolled);
  BrmResult LineScroll(uint32_t direction, uint32_t scrollbar);
  BrmResult PageScroll(uint32_t direction, uint32_t scrollbar);
  BrmResult JumpScroll(uint32_t position, uint32_t scrollbar);
  BrmResult MouseDown(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point, bool* redraw);
  BrmResult MouseUp(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point, bool* redraw);
  BrmResult MouseMove(uint32_t button, uint32_t clickKind, uint32_t modifiers, const DPoint& point, bool* redraw);
  BrmResult MouseOver(const DPoint& point);
  BrmResult RunPageDownTest(bool* atEnd);
  BrmResult RunScrollTest();
  BrmResult MoveInsertionPoint(uint32_t direction, uint32_t flags);
  BrmResult GetViewCharacterRange(uint32_t* first, uint32_t* last);
  BrmResult ScrollToSelection(DRect** region, uint32_t* count);
  BrmResult ScrollToCharOffsetSelection(PptCharOffsetSelection selection, DRect** region, uint32_t* count);
  // The view takes its part of a saved view state (the caller checks the record against the model
  // first).
  BrmResult UnsuspendView(DPresViewState* state);

  // Forwarded without the operation bracket.
  // The view's part of the view state; a null state or no view: 0x07370004.
  BrmResult SuspendView(DPresViewState* state);
  BrmResult GetSelectionRegion(DRect** region, uint32_t* count);
  BrmResult GetCharOffsetSelectionRegion(PptCharOffsetSelection selection, DRect** region, uint32_t* count);
  BrmResult UpdateAfterCursorChange(PptOffset place);
  BrmResult Update(const DRect* area);
  DCursor* GetCursor();
  // No view: -1.
  int64_t GetCurrentSlideIndex();
  IPresEditView* GetView() const { return view; }
  int GetProcessingDepth() const { return depth; }

 private:
  // The bracket of one operation: begin discards what an idle time left queued and counts the depth;
  // end handles the queue and restores the depth on every path.
  template <typename Operation>
  BrmResult RunOperation(Operation operation);
  BrmResult HandleQueue();
  BrmResult Dispatch(uint32_t channel, IMessage* message, bool queued);
  BrmResult UpdateAfterDataChange(IMessage* message);
  BrmResult HandleSelectionChange(IMessage* message);
  BrmResult HandleCursorChange(IMessage* message);
  BrmResult HandleShowSelection(IMessage* message);
  BrmResult QueueChannel(uint32_t* channel) const;
  DListenerManager* Listeners() const;

  IPlatformExtender* extender = nullptr;
  IDataProvider* provider = nullptr;
  IPresEditView* view = nullptr;  // one reference
  DMessageQueue* queue = nullptr;  // owned
  int depth = 0;
  uint32_t queueChannel = 0;
  bool listening = false;
  EditViewMaker viewMaker = CreateView;
};

}  // namespace lanternarium
