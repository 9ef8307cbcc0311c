// The action manager's pass-throughs to the view's paginations.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/view/DLTNView.h"

namespace lettrino {

// Passes pagination, measuring and hit-testing calls on to the view, which has to exist first.
// Creation, settings, canvas and chunk calls return the view's result unchanged, so a failure
// there leaves the document open. The queries about points, click regions and character ranges
// send failures to HandleError, which may destroy the view and model. The click-region queries
// share AskClickRegion, which also checks the pointer sequence.
BrmResult DActionManager::CreateWordWrapPagination(DCanvasManager* canvas, const ltn_pagination_settings& settings,
                                                   uint32_t chunk, void* id, DPagination** out) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->CreateWordWrapPagination(canvas, settings, chunk, id, out);
}

BrmResult DActionManager::ReleasePagination(DPagination** pagination) {
  if (view == nullptr) {
    // With no view there is nothing to release, so the caller's pointer is cleared and the call
    // succeeds. This lets a caller release its paginations after the document has been closed.
    if (pagination != nullptr) *pagination = nullptr;
    return NO_ERROR;
  }
  return view->ReleasePagination(pagination);
}

BrmResult DActionManager::GetNumPaginations(uint32_t* count) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->GetNumPaginations(count);
}

BrmResult DActionManager::GetPagination(uint32_t index, DPagination** out) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->GetPagination(index, out);
}

BrmResult DActionManager::SetPaginationId(DPagination* pagination, void* id) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->SetPaginationId(pagination, id);
}

BrmResult DActionManager::GetPaginationSettings(DPagination* pagination, ltn_pagination_settings* settings) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->GetPaginationSettings(pagination, settings);
}

BrmResult DActionManager::GetCanvasManager(DPagination* pagination, DCanvasManager** canvas) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->GetCanvasManager(pagination, canvas);
}

BrmResult DActionManager::SetCanvasManager(DPagination* pagination, DCanvasManager* canvas) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->SetCanvasManager(pagination, canvas);
}

BrmResult DActionManager::PaginateChunk(DPagination* pagination, uint32_t* progress) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->PaginateChunk(pagination, progress);
}

BrmResult DActionManager::GetViewHeight(DPagination* pagination, ltn_view_mode viewMode, int32_t* height) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->GetViewHeight(pagination, viewMode, height);
}

BrmResult DActionManager::SetRenderSelections(bool render) {
  // Without a view this succeeds, but the value is not stored here, so a view made later does not
  // learn of it.
  return view != nullptr ? view->SetRenderSelections(render) : NO_ERROR;
}

BrmResult DActionManager::GetCursorLocation(DPagination* pagination, ltn_view_mode* viewMode, ofc_rect* rect) {
  if (view == nullptr) return wpActionErrInvalidParam;
  return view->GetCursorLocation(pagination, viewMode, rect);
}

BrmResult DActionManager::GetCharOffsetAtPoint(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                               uint32_t* offset) {
  if (view == nullptr) return wpActionErrInvalidParam;
  const BrmResult result = view->GetCharOffsetAtPoint(pagination, viewMode, x, y, offset);
  // After a failure the view may be gone, and the next call then returns wpActionErrInvalidParam.
  return result == NO_ERROR ? result : HandleError(result);
}

BrmResult DActionManager::GetClickInfo(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                       ltn_click_info* info) {
  if (view == nullptr) return wpActionErrInvalidParam;
  const BrmResult result = view->GetClickInfo(pagination, viewMode, x, y, info);
  return result == NO_ERROR ? result : HandleError(result);
}

// The query is a pointer to a member function of the view, so the three public methods differ only
// in the one they name.
BrmResult DActionManager::AskClickRegion(ClickRegionQuery query, DPagination* pagination, ltn_view_mode viewMode,
                                         int32_t x, int32_t y, ltn_click_region* region) {
  if (region == nullptr) return generalErrInvalidParameter;
  // The pointer is tested before the document, so during a press the sequence error is reported
  // even if the view is missing.
  BrmResult result = EnsureProperMouseEventSequence();
  if (result == NO_ERROR && (model == nullptr || view == nullptr)) result = wpActionErrInvalidParam;
  if (result == NO_ERROR) result = (view->*query)(pagination, viewMode, x, y, region);
  // Finding no region is an ordinary answer to these queries, so it skips HandleError and the
  // document stays open.
  return result == NO_ERROR || result == wpViewErrItemNotFound ? result : HandleError(result);
}

BrmResult DActionManager::GetCurrentClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                                ltn_click_region* region) {
  return AskClickRegion(&DLTNView::GetCurrentClickRegion, pagination, viewMode, x, y, region);
}

BrmResult DActionManager::GetNextClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x, int32_t y,
                                             ltn_click_region* region) {
  return AskClickRegion(&DLTNView::GetNextClickRegion, pagination, viewMode, x, y, region);
}

BrmResult DActionManager::GetPreviousClickRegion(DPagination* pagination, ltn_view_mode viewMode, int32_t x,
                                                 int32_t y, ltn_click_region* region) {
  return AskClickRegion(&DLTNView::GetPreviousClickRegion, pagination, viewMode, x, y, region);
}

BrmResult DActionManager::LocateCharacterRange(DPagination* pagination, ltn_view_mode viewMode, uint32_t start,
                                               uint32_t end, ofc_rect* rects, uint32_t* count) {
  if (view == nullptr) return wpActionErrInvalidParam;
  const BrmResult result = view->LocateCharacterRange(pagination, viewMode, start, end, rects, count);
  // A failed lookup is not just a missing answer: HandleError may close the document for it.
  return result == NO_ERROR ? result : HandleError(result);
}

BrmResult DActionManager::MoveInsertionPoint(DPagination* pagination, uint32_t direction, uint32_t flags) {
  if (view == nullptr) return wpActionErrInvalidParam;
  // Without an app state this assumes normal mode, while EditMode() assumes kEditModeStarting. The
  // caret can therefore be moved where the editing commands do nothing.
  const DAppState::AppEditMode mode = appState != nullptr ? appState->GetAppEditMode() : DAppState::kEditModeNormal;
  // Moving the caret changes no text, so caret-only mode is allowed as well. In other modes the
  // call returns NO_ERROR and the caret stays where it is.
  if (mode != DAppState::kEditModeCaretOnly && mode != DAppState::kEditModeNormal) return NO_ERROR;
  // The view's result is returned directly, so a move that fails does not close the document.
  return view->MoveInsertionPoint(pagination, direction, flags);
}

}  // namespace lettrino
