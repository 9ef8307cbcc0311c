/*
 * Puts a bracket around the operations of one view and sorts the model's messages to it. Init
 * makes the view, registers a message queue on the channel that belongs to the view's type, and
 * registers this object for selection and data messages. From then on, work enters either through
 * a public operation or through HandleMessage, and both run inside RunOperation, which counts the
 * nesting depth. Messages that arrive at a depth above 0 go through the queue and reach Dispatch
 * when the operation body has returned. A few queries and updates go straight to the view without
 * that bracket.
 */
#include "lanternarium-engine/view/DEngineView.h"

#include <new>

#include "lanternarium-engine/host/IPlatformExtender.h"
#include "lanternarium-engine/model/IDataProvider.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/model/PowerPointMessages.h"
#include "lanternarium-engine/view/DPresSlideView.h"
#include "package/messages/DListenerManager.h"

namespace lanternarium {

namespace {

constexpr uint32_t kSlideMode = 0;
constexpr uint32_t kOutlineMode = 1;
constexpr uint32_t kNotesMode = 2;

}  // namespace

BrmResult DEngineView::CreateView(uint32_t mode, IPresEditView** made) {
  if (made == nullptr) return generalErrInvalidParameter;
  *made = nullptr;
  // Known but unbuilt modes get a different error from unknown ones, so a caller can tell 1 and 2
  // from, say, 7.
  if (mode == kOutlineMode || mode == kNotesMode) return generalErrNotImplemented;
  if (mode != kSlideMode) return generalErrInvalidParameter;
  *made = new (std::nothrow) DPresSlideView();
  return *made != nullptr ? NO_ERROR : generalErrMemoryError;
}

// The queue has to leave the listener manager before it is deleted, or the manager would keep a
// pointer to freed memory. The manager is fetched through the extender, so the extender must still
// be alive here. A queueChannel of 0 means the queue was not registered.
DEngineView::~DEngineView() {
  DListenerManager* listeners = Listeners();
  if (queue != nullptr) {
    if (listeners != nullptr && queueChannel != 0) listeners->UnregisterListener(queueChannel, queue);
    delete queue;
  }
  if (view != nullptr) view->Release();
  if (listeners != nullptr && listening) {
    listeners->UnregisterListener(kPptSelectionChannel, this);
    listeners->UnregisterListener(kPptDataChannel, this);
  }
}

DListenerManager* DEngineView::Listeners() const {
  return extender != nullptr ? extender->GetListenerManager() : nullptr;
}

// Chooses the channel by what the view reports as its type, not by the mode passed to Init. It
// needs an existing view and leaves the output untouched for an unknown type.
BrmResult DEngineView::QueueChannel(uint32_t* channel) const {
  switch (view->GetViewType()) {
    case kSlideMode: *channel = kSlideQueueChannel; return NO_ERROR;
    case kOutlineMode: *channel = kOutlineQueueChannel; return NO_ERROR;
    case kNotesMode: *channel = kNotesQueueChannel; return NO_ERROR;
    default: return generalErrIndexOutOfRange;
  }
}

BrmResult DEngineView::Init(uint32_t mode, IDataProvider* newProvider, const DRect& location,
                            IPlatformExtender* newExtender, DCanvasManager* canvas, uint32_t initialSlide) {
  // One object serves one view. Once a view has been made, even by an Init that failed at a later
  // step, another Init is refused.
  if (view != nullptr) return generalErrInvalidParameter;
  // Provider and extender are kept as plain pointers without taking a reference here, so the
  // caller must keep both alive as long as this object.
  provider = newProvider;
  extender = newExtender;
  BrmResult result = viewMaker(mode, &view);
  if (result == NO_ERROR && view == nullptr) result = generalErrMemoryError;
  if (result != NO_ERROR) return result;
  result = view->Init(newProvider, location, newExtender, canvas, initialSlide);
  if (result != NO_ERROR) return result;
  if (queue == nullptr) {
    queue = new (std::nothrow) DMessageQueue();
    if (queue == nullptr) return ssViewErrMemoryError;
  }
  DListenerManager* listeners = Listeners();
  if (listeners == nullptr) return generalErrNULLPointer;
  result = QueueChannel(&queueChannel);
  if (result == NO_ERROR) result = listeners->RegisterListener(queueChannel, queue);
  if (result != NO_ERROR) {
    // Back to 0, so that the destructor does not unregister a queue that was not registered.
    queueChannel = 0;
    return result;
  }
  result = listeners->RegisterListener(kPptSelectionChannel, this);
  if (result != NO_ERROR) return result;
  result = listeners->RegisterListener(kPptDataChannel, this);
  if (result != NO_ERROR) {
    // The two registrations hold together or not at all: listening stays false on this path, so
    // the destructor would not undo the first one.
    listeners->UnregisterListener(kPptSelectionChannel, this);
    return result;
  }
  listening = true;
  return NO_ERROR;
}

// Runs one operation and then the messages it caused. The depth stays raised while the queue is
// drained, so a message sent by a handler is queued as well and picked up by the same loop. The
// queue is handled even when the operation failed, but the operation's own error is the one
// returned. For example, an operation with an error and a clean queue returns the error, and a
// good operation with a failing handler returns the handler's.
template <typename Operation>
BrmResult DEngineView::RunOperation(Operation operation) {
  if (view == nullptr) return generalErrNULLPointer;
  // Cleared only at the outermost level; a nested operation would otherwise throw away messages
  // its caller still has to handle.
  if (depth == 0 && queue != nullptr) queue->Clear();
  ++depth;
  const BrmResult result = operation();
  const BrmResult handled = HandleQueue();
  --depth;
  return result != NO_ERROR ? result : handled;
}

// Drains the queue from the front until it is empty or a handler fails. After a failure the
// remaining messages stay queued, and the next outermost operation discards them.
BrmResult DEngineView::HandleQueue() {
  if (queue == nullptr) return NO_ERROR;
  while (!queue->IsEmpty()) {
    uint32_t channel = 0;
    IMessage* message = nullptr;
    if (queue->PopFront(&channel, &message) != NO_ERROR || message == nullptr) return NO_ERROR;
    const BrmResult result = Dispatch(channel, message, true);
    // Released before the result is looked at, so the reference is given up on the failing path
    // too.
    message->Release();
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

// At depth 0 the message is handled at once as an operation of its own, which raises the depth for
// whatever the view triggers meanwhile. At a higher depth it is sent on to the queue channel,
// where the registered queue takes it up until the running operation ends.
BrmResult DEngineView::HandleMessage(uint32_t channel, IMessage* message) {
  if (message == nullptr) return generalErrInvalidParameter;
  if (depth > 0) {
    DListenerManager* listeners = Listeners();
    return listeners != nullptr ? listeners->BroadcastMessage(queueChannel, message) : generalErrNULLPointer;
  }
  return RunOperation([&] { return Dispatch(channel, message, false); });
}

// Queued messages: only the selection family is handled; data changes and redraws that came during
// an operation are the operation's own business.
BrmResult DEngineView::Dispatch(uint32_t channel, IMessage* message, bool queued) {
  const uint32_t type = message->GetType();
  const bool notesView = view->GetViewType() == kNotesMode;
  const bool slideView = view->GetViewType() == kSlideMode;
  if (type == kPptSelectionChangeMessage) return HandleSelectionChange(message);
  if (type == kPptCursorChangeMessage) return HandleCursorChange(message);
  if (type == kPptShowSelectionMessage) return HandleShowSelection(message);
  // The selection family above is handled from the queue and from any channel; from here on only
  // direct messages of the data channel count.
  if (queued || channel != kPptDataChannel) return NO_ERROR;
  if (type == kPptDataChangeMessage) {
    auto* change = static_cast<DPowerPointDataChangeMessage*>(message);
    const bool aboutNotes = change->block == kNotesTextBlock;
    // The cached lines are dropped only in the view whose text changed: a notes change in the
    // notes view, or any other change in the outline view. The slide view meets neither case, and
    // a notes change seen by the outline view is dealt with in UpdateAfterDataChange.
    if (aboutNotes == notesView && (aboutNotes || view->GetViewType() == kOutlineMode)) {
      const BrmResult cleared = view->ClearRenderEngineFullLineCache();
      if (cleared != NO_ERROR) return cleared;
    }
    return UpdateAfterDataChange(message);
  }
  if (type == kPptDataRedrawMessage) {
    // A redraw names no block, so both text views drop their lines without asking what changed.
    if (!slideView) {
      const BrmResult cleared = view->ClearRenderEngineFullLineCache();
      if (cleared != NO_ERROR) return cleared;
    }
    return view->RedrawDocumentAfterDataChange();
  }
  return NO_ERROR;
}

// Passes a change to the view it concerns: notes changes to the notes view, all others to the
// outline and slide views. The outline view also gets a substitute when a notes change carries the
// whole-slide flag, because the slide itself is then affected and not just its notes text.
BrmResult DEngineView::UpdateAfterDataChange(IMessage* message) {
  auto* change = static_cast<DPowerPointDataChangeMessage*>(message);
  if (change == nullptr) return ssViewErrInvalidParam;
  const uint8_t wholeSlide = change->info.wholeSlide;
  // The view sees the flag as 0 in the normal pass. It is put back before returning, since the
  // message belongs to the sender and may go to further listeners; an early return in between
  // would lose it.
  change->info.wholeSlide = 0;
  const bool aboutNotes = change->block == kNotesTextBlock;
  const uint32_t type = view->GetViewType();
  BrmResult result = NO_ERROR;
  if (aboutNotes == (type == kNotesMode)) result = view->UpdateAfterDataChange(change);
  if (result == NO_ERROR && type == kOutlineMode && aboutNotes && wholeSlide != 0) {
    result = view->ClearRenderEngineFullLineCache();
    auto* substitute = new (std::nothrow) DPowerPointDataChangeMessage();
    if (result == NO_ERROR && substitute == nullptr) result = ssViewErrMemoryError;
    if (result == NO_ERROR) {
      substitute->slide = change->slide;
      substitute->value = change->value;
      // The substitute names no block and no range ends and has a delta of 0, which leaves the
      // slide and the whole-slide flag as its content. It is a separate message so that the
      // sender's block and range stay as they are.
      substitute->block = kNoChangePosition;
      substitute->info = change->info;
      for (uint32_t& end : substitute->info.range) end = kNoChangePosition;
      substitute->info.delta = 0;
      substitute->info.wholeSlide = 1;
      result = view->UpdateAfterDataChange(substitute);
    }
    if (substitute != nullptr) substitute->Release();
  }
  change->info.wholeSlide = wholeSlide;
  return result;
}

// The block of the selection's start decides between notes and outline, so the slide view ignores
// selection messages. The range is checked only after that: a malformed range meant for another
// view is no error here, while the concerned view refuses a selection across two slides or blocks,
// or one from offset 9 to 4.
BrmResult DEngineView::HandleSelectionChange(IMessage* message) {
  auto* change = static_cast<DSelectionChangeMessage*>(message);
  const PptSelection& range = change->range;
  const uint32_t concerned = range.start.block == kNotesTextBlock ? kNotesMode : kOutlineMode;
  if (view->GetViewType() != concerned) return NO_ERROR;
  if (range.start.slide != range.end.slide || range.start.block != range.end.block ||
      range.end.offset < range.start.offset) {
    return ssViewErrInvalidParam;
  }
  return view->UpdateAfterSelectionChange(change);
}

// A hidden insertion point would disable the view's caret; no view has one yet.
BrmResult DEngineView::HandleCursorChange(IMessage* message) {
  auto* change = static_cast<DCursorChangeMessage*>(message);
  if (!change->shown) return NO_ERROR;
  const uint32_t concerned = change->place.block == kNotesTextBlock ? kNotesMode : kOutlineMode;
  if (view->GetViewType() != concerned) return NO_ERROR;
  return view->UpdateAfterCursorChange(change->place);
}

// Placement by kind: 1 and 3 (0, 2), 2 (0, 0), 4 and 5 (2, 2); other kinds, which this engine does
// not send, as 2.
BrmResult DEngineView::HandleShowSelection(IMessage* message) {
  if (provider == nullptr) return NO_ERROR;
  PptSelection selection{};
  // The message holds only the kind of placement; the selection is read from the provider at this
  // moment, so a queued message shows the selection as it is when handled.
  const BrmResult result = provider->GetSelection(&selection);
  if (result != NO_ERROR) return result;
  const uint32_t concerned = selection.start.block == kNotesTextBlock ? kNotesMode : kOutlineMode;
  if (view->GetViewType() != concerned) return NO_ERROR;
  const uint32_t kind = static_cast<DShowSelectionMessage*>(message)->showType;
  ShowSelectionParams params{0, 0};
  if (kind == 1 || kind == 3) params = ShowSelectionParams{0, 2};
  if (kind == 4 || kind == 5) params = ShowSelectionParams{2, 2};
  return view->ShowSelection(params);
}

BrmResult DEngineView::Draw(uint32_t slideIndex) {
  return RunOperation([&] { return view->Draw(slideIndex); });
}

BrmResult DEngineView::GoToSlide(uint16_t index) {
  return RunOperation([&] { return view->GoToSlide(index); });
}

BrmResult DEngineView::GoToSlideWithoutDrawing(uint16_t index) {
  return RunOperation([&] {
    // The cast relies on the view type: a view maker whose view reports the slide mode has to make
    // a DPresSlideView. Setting the index there renders nothing.
    if (view->GetViewType() != kSlideMode) return view->GoToSlide(index);
    static_cast<DPresSlideView*>(view)->SetCurrentSlideIndex(index);
    return NO_ERROR;
  });
}

BrmResult DEngineView::SetOnScreenLocation(const DRect& location) {
  return RunOperation([&] { return view->SetOnScreenLocation(location); });
}

// The bracket's result is dropped, so without a view the answer is simply false.
bool DEngineView::CanScroll(uint32_t direction) {
  bool can = false;
  RunOperation([&] {
    can = view->CanScroll(direction);
    return NO_ERROR;
  });
  return can;
}

BrmResult DEngineView::PixelScroll(uint32_t direction, int32_t pixels, uint32_t scrollbar, int32_t* scrolled) {
  return RunOperation([&] { return view->PixelScroll(direction, pixels, scrollbar, scrolled); });
}

BrmResult DEngineView::LineScroll(uint32_t direction, uint32_t scrollbar) {
  return RunOperation([&] { return view->LineScroll(direction, scrollbar); });
}

BrmResult DEngineView::PageScroll(uint32_t direction, uint32_t scrollbar) {
  return RunOperation([&] { return view->PageScroll(direction, scrollbar); });
}

BrmResult DEngineView::JumpScroll(uint32_t position, uint32_t scrollbar) {
  return RunOperation([&] { return view->JumpScroll(position, scrollbar); });
}

BrmResult DEngineView::MouseDown(uint32_t button, uint32_t kind, uint32_t modifiers, const DPoint& point,
                                 bool* redraw) {
  return RunOperation([&] { return view->MouseDown(button, kind, modifiers, point, redraw); });
}

BrmResult DEngineView::MouseUp(uint32_t button, uint32_t kind, uint32_t modifiers, const DPoint& point, bool* redraw) {
  return RunOperation([&] { return view->MouseUp(button, kind, modifiers, point, redraw); });
}

BrmResult DEngineView::MouseMove(uint32_t button, uint32_t kind, uint32_t modifiers, const DPoint& point,
                                 bool* redraw) {
  return RunOperation([&] { return view->MouseMove(button, kind, modifiers, point, redraw); });
}

BrmResult DEngineView::MouseOver(const DPoint& point) {
  return RunOperation([&] { return view->MouseOver(point); });
}

BrmResult DEngineView::RunPageDownTest(bool* atEnd) {
  return RunOperation([&] { return view->RunPageDownTest(atEnd); });
}

BrmResult DEngineView::RunScrollTest() {
  return RunOperation([&] { return view->RunScrollTest(); });
}

BrmResult DEngineView::MoveInsertionPoint(uint32_t direction, uint32_t flags) {
  return RunOperation([&] { return view->MoveInsertionPoint(direction, flags); });
}

BrmResult DEngineView::GetViewCharacterRange(uint32_t* first, uint32_t* last) {
  return RunOperation([&] { return view->GetViewCharacterRange(first, last); });
}

// The view scrolls first and is asked for the region afterwards, since the rectangles depend on
// where the scrolling left the text. If showing fails, the region is not requested.
BrmResult DEngineView::ScrollToSelection(DRect** region, uint32_t* count) {
  return RunOperation([&] {
    const BrmResult shown = view->ShowSelection(ShowSelectionParams{0, 0});
    return shown != NO_ERROR ? shown : view->GetSelectionRegion(region, count);
  });
}

BrmResult DEngineView::ScrollToCharOffsetSelection(PptCharOffsetSelection selection, DRect** region,
                                                   uint32_t* count) {
  // Same order as ScrollToSelection, but for a selection the caller gives as character offsets
  // instead of the model's current one.
  return RunOperation([&] {
    const BrmResult shown = view->ShowCharOffsetSelection(selection, ShowSelectionParams{0, 0});
    return shown != NO_ERROR ? shown : view->GetCharOffsetSelectionRegion(selection, region, count);
  });
}

BrmResult DEngineView::UnsuspendView(DPresViewState* state) {
  return RunOperation([&] { return view->UnsuspendView(state); });
}

BrmResult DEngineView::SuspendView(DPresViewState* state) {
  // Not run through RunOperation, so saving the state neither clears nor handles queued messages.
  if (state == nullptr || view == nullptr) return generalErrInvalidParameter;
  return view->SuspendView(state);
}

BrmResult DEngineView::GetSelectionRegion(DRect** region, uint32_t* count) {
  return view != nullptr ? view->GetSelectionRegion(region, count) : generalErrNULLPointer;
}

BrmResult DEngineView::GetCharOffsetSelectionRegion(PptCharOffsetSelection selection, DRect** region,
                                                    uint32_t* count) {
  return view != nullptr ? view->GetCharOffsetSelectionRegion(selection, region, count) : generalErrNULLPointer;
}

BrmResult DEngineView::UpdateAfterCursorChange(PptOffset place) {
  return view != nullptr ? view->UpdateAfterCursorChange(place) : generalErrNULLPointer;
}

BrmResult DEngineView::Update(const DRect* area) {
  return view != nullptr ? view->Update(area) : generalErrNULLPointer;
}

DCursor* DEngineView::GetCursor() { return view != nullptr ? view->GetCursor() : nullptr; }

int64_t DEngineView::GetCurrentSlideIndex() {
  return view != nullptr ? static_cast<int64_t>(view->GetCurrentSlideIndex()) : -1;
}

}  // namespace lanternarium
