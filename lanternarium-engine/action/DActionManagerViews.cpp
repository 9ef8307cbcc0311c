// The action manager's views: created on the caller's buffers, drawn, refreshed, moved to a slide
// and scrolled; a press pending in one view is released before anything else changes the views.
#include <new>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/action/ViewModes.h"
#include "lanternarium-engine/model/IModel.h"
#include "lanternarium-engine/view/DEngineView.h"
#include "lanternarium-engine/view/IPendingViewState.h"

namespace lanternarium {

DEngineView* DActionManager::GetView(lntr_view_mode mode) const { return IsViewMode(mode) ? views[mode] : nullptr; }

// Unlike DeactivateView, sends no release for an open press; the flag is simply cleared. Resetting
// pointers and activeView lets views be activated again afterwards.
void DActionManager::DestroyViews() {
  for (DEngineView*& view : views) {
    delete view;
    view = nullptr;
  }
  delete pendingViewState;
  pendingViewState = nullptr;
  pressPending = false;
  activeView = kNoViewMode;
}

// Takes ownership of the state and deletes the one held before; null just drops it. Without the
// first test, passing the held state again would delete it and then keep the dangling pointer.
void DActionManager::SetPendingViewState(IPendingViewState* state) {
  if (state == pendingViewState) return;
  delete pendingViewState;
  pendingViewState = state;
}

// Creates the view if the slot is empty, or initialises the existing one again, and starts it at
// the slide remembered by a pending state, otherwise at slide 0. The first activation that gets
// through also uses up the pending state.
BrmResult DActionManager::ActivateView(lntr_view_mode mode, DCanvasManager* canvas, const DRect& rect) {
  if (model == nullptr) return ssActionErrInvalidParam;
  uint32_t startSlide = 0;
  BrmResult remembered = NO_ERROR;
  if (pendingViewState != nullptr) {
    remembered = pendingViewState->GetStartSlide(&startSlide);
    if (remembered != NO_ERROR) startSlide = 0;
  }
  if (!IsViewMode(mode)) return generalErrInvalidParameter;
  if (views[mode] == nullptr) views[mode] = new (std::nothrow) DEngineView();
  if (remembered != NO_ERROR) return remembered;
  DEngineView* view = views[mode];
  if (view == nullptr) return generalErrMemoryError;
  BrmResult result = view->Init(mode, model, rect, extender, canvas, startSlide);
  // The slide view is not drawn here; the other modes get their first drawing at once.
  if (result == NO_ERROR && mode != LNTR_VIEW_SLIDE) result = view->Draw(startSlide);
  if (result != NO_ERROR) {
    // A view that failed to initialise or draw is removed, so the slot doesn't keep one that
    // others would take as ready.
    delete view;
    views[mode] = nullptr;
    return result;
  }
  if (pendingViewState == nullptr) return NO_ERROR;
  // The restored view becomes active only if it is the one the state was saved for, so keyboard
  // movement goes there without a new press.
  if (pendingViewState->GetViewMode() == static_cast<uint32_t>(mode)) activeView = mode;
  result = pendingViewState->UnsuspendView(view);
  // Deletes the state whether or not the restore worked; RedrawView draws again from here on.
  SetPendingViewState(nullptr);
  return result;
}

// Removes the view even if the release fails and then returns that failure. Deactivating an empty
// slot is harmless, since deleting null does nothing.
BrmResult DActionManager::DeactivateView(lntr_view_mode mode) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  // Comes before the delete because the view about to go may be the one owed the release.
  const BrmResult kept = EnsureProperMouseEventSequence();
  delete views[mode];
  views[mode] = nullptr;
  if (activeView == mode) activeView = kNoViewMode;
  return kept;
}

BrmResult DActionManager::RedrawView(lntr_view_mode mode) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  // While a state waits to be restored, redrawing succeeds without drawing; ActivateView does the
  // first drawing with the remembered slide.
  if (pendingViewState != nullptr) return NO_ERROR;
  DEngineView* view = views[mode];
  return HandleError(view->Draw(static_cast<uint32_t>(view->GetCurrentSlideIndex())));
}

// With no slides each index is refused. An open press is left as it is, unlike in the line, page
// and jump scrolls.
BrmResult DActionManager::GoToSlide(lntr_view_mode mode, int32_t index) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  // Has to come before the cast to 16 bits: 65536 would otherwise turn into slide 0.
  if (result == NO_ERROR && (index < 0 || index >= count)) result = ssActionErrInvalidParam;
  if (result == NO_ERROR) result = views[mode]->GoToSlide(static_cast<uint16_t>(index));
  return HandleError(result);
}

// Applies the same checks as GoToSlide and differs only in the view call it ends in.
BrmResult DActionManager::GoToSlideWithoutDrawing(lntr_view_mode mode, int32_t index) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  uint16_t count = 0;
  BrmResult result = model->GetSlideCount(&count, true);
  if (result == NO_ERROR && (index < 0 || index >= count)) result = ssActionErrInvalidParam;
  if (result == NO_ERROR) result = views[mode]->GoToSlideWithoutDrawing(static_cast<uint16_t>(index));
  return HandleError(result);
}

// An empty or negative size is an error even when the view doesn't exist, while a good size
// without a view succeeds and has no effect. The current slide is drawn again only after the view
// has taken the new place.
BrmResult DActionManager::SetScreenLocation(lntr_view_mode mode, const DRect& rect) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr) return ssActionErrInvalidParam;
  if (rect.width <= 0 || rect.height <= 0) return HandleError(ssActionErrInvalidParam);
  DEngineView* view = views[mode];
  if (view == nullptr) return NO_ERROR;
  BrmResult result = view->SetOnScreenLocation(rect);
  if (result == NO_ERROR) result = view->Draw(static_cast<uint32_t>(view->GetCurrentSlideIndex()));
  return HandleError(result);
}

BrmResult DActionManager::RefreshArea(lntr_view_mode mode, const DRect& rect) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr) return ssActionErrInvalidParam;
  // Without a view there is nothing to repaint, so this counts as success.
  if (views[mode] == nullptr) return NO_ERROR;
  return HandleError(views[mode]->Update(&rect));
}

BrmResult DActionManager::GetCurrentSlideIndex(lntr_view_mode mode, uint32_t* index) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (index == nullptr || model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  *index = static_cast<uint32_t>(views[mode]->GetCurrentSlideIndex());
  return NO_ERROR;
}

BrmResult DActionManager::RunPageDownTest(lntr_view_mode mode, bool* atEnd) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  return views[mode]->RunPageDownTest(atEnd);
}

// Doesn't end an open press, so a drag can go on while the view moves by pixels.
BrmResult DActionManager::PixelScroll(lntr_view_mode mode, uint32_t direction, int32_t pixels, uint32_t scrollbar,
                                      int32_t* scrolled) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  return HandleError(views[mode]->PixelScroll(direction, pixels, scrollbar, scrolled));
}

BrmResult DActionManager::LineScroll(lntr_view_mode mode, uint32_t direction, uint32_t scrollbar) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  // The release uses the last pointer position, so it has to reach the view before scrolling puts
  // other content under that point. If it fails, the view isn't scrolled.
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = views[mode]->LineScroll(direction, scrollbar);
  return HandleError(result);
}

BrmResult DActionManager::PageScroll(lntr_view_mode mode, uint32_t direction, uint32_t scrollbar) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR) result = views[mode]->PageScroll(direction, scrollbar);
  return HandleError(result);
}

BrmResult DActionManager::JumpScroll(lntr_view_mode mode, uint32_t scrollbar, uint32_t position) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  BrmResult result = EnsureProperMouseEventSequence();
  // The view takes the position first and the scrollbar second, the reverse of this method's
  // parameters. Both are plain 32-bit numbers, so the compiler wouldn't notice a swap.
  if (result == NO_ERROR) result = views[mode]->JumpScroll(position, scrollbar);
  return HandleError(result);
}

BrmResult DActionManager::ScrollToSelection(lntr_view_mode mode, DRect** rects, uint32_t* count) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (mode == LNTR_VIEW_SLIDE || model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  return views[mode]->ScrollToSelection(rects, count);
}

BrmResult DActionManager::ScrollToCharacterRange(lntr_view_mode mode, uint32_t first, uint32_t end, DRect** rects,
                                                 uint32_t* count) {
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (mode == LNTR_VIEW_SLIDE || model == nullptr || views[mode] == nullptr) return ssActionErrInvalidParam;
  uint32_t characters = 0;
  const BrmResult result = GetViewCharacterCount(mode, &characters);
  if (result != NO_ERROR) return result;
  // The count itself is allowed, so a range can end right after the last character: with 20
  // characters, 20 passes and 21 doesn't.
  if (first > characters || end > characters) return ssViewErrIndexOutOfRange;
  return views[mode]->ScrollToCharOffsetSelection(PptCharOffsetSelection{first, end}, rects, count);
}

BrmResult DActionManager::GetViewCharacterRange(lntr_view_mode mode, uint32_t* first, uint32_t* last) {
  if (mode == LNTR_VIEW_SLIDE) return ssActionErrInvalidParam;
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  // Set beforehand so that a missing model or view reads as the range 0 to 0 with success.
  if (first != nullptr) *first = 0;
  if (last != nullptr) *last = 0;
  if (model == nullptr || views[mode] == nullptr) return NO_ERROR;
  return views[mode]->GetViewCharacterRange(first, last);
}

// Asks the model, not the view, so it works before a view is activated. A mode that is none of the
// three succeeds without writing count, so callers should set it to 0 first, as the two range
// methods do.
BrmResult DActionManager::GetViewCharacterCount(lntr_view_mode mode, uint32_t* count) {
  if (model == nullptr) return ssActionErrInvalidParam;
  uint32_t value = 0;
  BrmResult result = NO_ERROR;
  if (mode == LNTR_VIEW_OUTLINE) {
    result = model->GetOutlineCharacterCount(&value);
  } else if (mode == LNTR_VIEW_NOTES) {
    result = model->GetNoteCharacterCount(&value);
  } else if (mode == LNTR_VIEW_SLIDE) {
    return ssActionErrInvalidParam;
  } else {
    return NO_ERROR;
  }
  if (result == NO_ERROR && count != nullptr) *count = value;
  return result;
}

BrmResult DActionManager::GetSlideCharacterRange(lntr_view_mode mode, int32_t slide, uint32_t* first, uint32_t* end) {
  if (mode == LNTR_VIEW_SLIDE) return ssActionErrInvalidParam;
  if (!IsViewMode(mode)) return ssViewErrIndexOutOfRange;
  if (model == nullptr) return ssActionErrInvalidParam;
  // The model fills locals, so the caller's values stay untouched on failure and either pointer
  // may be null.
  uint32_t a = 0;
  uint32_t b = 0;
  BrmResult result = model->GetSlideCharacterRange(mode, slide, &a, &b);
  if (result != NO_ERROR) return result;
  if (first != nullptr) *first = a;
  if (end != nullptr) *end = b;
  return NO_ERROR;
}

}  // namespace lanternarium
